// Path resolution against archive files, the archive cache, the open-file table, damaged
// archives and two loader threads reading one archive.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "archive/archive_manager.h"
#include "tests/archive/archive_fixture.h"

namespace {

using ArchiveResolver = ScratchDirTest;

std::string Read(const std::string& path) {
  std::vector<uint8_t> out;
  if (!ReadThroughVfs(path, out)) return "<missing>";
  return std::string(out.begin(), out.end());
}

// Candidates tried below the scratch directory, as names relative to it.
std::vector<std::string> LocalProbes(const std::string& dir) {
  std::string upperDir = dir;
  for (char& c : upperDir) {
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  }
  std::vector<std::string> out;
  for (const std::u16string& p : TakeArchiveProbes()) {
    std::string s = Kit::Utf16ToUtf8(p);
    if (s.rfind(upperDir + "/", 0) == 0) out.push_back(s.substr(upperDir.size() + 1));
  }
  return out;
}

TEST_F(ArchiveResolver, LevelsAreTriedShallowestFirstAndTheFileNameNever) {
  ASSERT_TRUE(WriteBytes("Vyk/img/system/logo.png", Bytes("plain logo")));
  SetArchiveProbeLogging(true);
  EXPECT_EQ(Read("Vyk/img/system/logo.png"), "plain logo");
  std::vector<std::u16string> all = TakeArchiveProbes();
  // Every level from the root: the first candidate is the top directory.
  ASSERT_FALSE(all.empty());
  std::string first = Kit::Utf16ToUtf8(all.front());
  EXPECT_EQ(first.find('/', 1), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.size() - 4), ".dat");
  // Re-run to read the levels below the scratch directory.
  SetArchiveProbeLogging(true);
  EXPECT_EQ(Read("Vyk/img/system/logo.png"), "plain logo");
  EXPECT_EQ(LocalProbes(dir_), (std::vector<std::string>{"VYK.dat", "VYK/IMG.dat", "VYK/IMG/SYSTEM.dat"}));
  // A bare file name in the working directory never makes NAME.dat.dat a candidate.
  ASSERT_TRUE(WriteBytes("save.dat", Bytes("records")));
  EXPECT_EQ(Read("save.dat"), "records");
  EXPECT_TRUE(LocalProbes(dir_).empty());
}

TEST_F(ArchiveResolver, ShallowestArchiveWinsAndDeeperLevelsAreNotRetried) {
  ArchiveWriter shallow;
  shallow.AddFile("img/a.txt", Bytes("shallow a"));
  ASSERT_TRUE(shallow.WriteTo(dir_ + "/Vyk.dat"));
  ArchiveWriter deep;
  deep.AddFile("a.txt", Bytes("deep a"));
  deep.AddFile("b.txt", Bytes("deep b"));
  ASSERT_TRUE(deep.WriteTo(dir_ + "/Vyk/img.dat"));
  ASSERT_TRUE(WriteBytes("Vyk/img/b.txt", Bytes("plain b")));
  SetArchiveProbeLogging(true);
  EXPECT_EQ(Read("Vyk/img/a.txt"), "shallow a");
  EXPECT_EQ(LocalProbes(dir_), (std::vector<std::string>{"VYK.dat"}));
  // The archive lacks b.txt: the plain file opens; the deeper archive is not tried, and the
  // archive's reference count is left as it was.
  EXPECT_EQ(Read("Vyk/img/b.txt"), "plain b");
  EXPECT_TRUE(LocalProbes(dir_).empty());
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("Vyk")), 0);
  // Neither archive nor plain file: a failed open.
  EXPECT_EQ(VfsOpen(u"Vyk/img/c.txt"), 0u);
}

TEST_F(ArchiveResolver, TheLastArchiveIsRememberedForItsFolder) {
  ArchiveWriter writer;
  writer.AddFile("img/system/logo.png", Bytes("logo"));
  writer.AddFile("img/system/title.png", Bytes("title"));
  writer.AddFile("snd/a.wav", Bytes("wav"));
  ASSERT_TRUE(writer.WriteTo(dir_ + "/Vyk.dat"));
  SetArchiveProbeLogging(true);
  EXPECT_EQ(Read("Vyk/img/system/logo.png"), "logo");
  EXPECT_FALSE(TakeArchiveProbes().empty());
  // Anywhere under the same folder: no file is opened to find the archive.
  EXPECT_EQ(Read("Vyk/img/system/title.png"), "title");
  EXPECT_EQ(Read("Vyk//snd/./a.wav"), "wav");
  EXPECT_EQ(Read("vyk/SND/A.WAV"), "wav");
  EXPECT_TRUE(TakeArchiveProbes().empty());
  EXPECT_EQ(GetArchiveManagerCounts().archiveCount, 1);
  // A sibling folder whose name merely starts the same is not under it.
  ASSERT_TRUE(WriteBytes("Vyk2/x.txt", Bytes("x")));
  EXPECT_EQ(Read("Vyk2/x.txt"), "x");
  EXPECT_FALSE(LocalProbes(dir_).empty());
}

TEST_F(ArchiveResolver, ArchiveFileNamesIgnoreCaseAndTheExtensionRule) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("in arc"));
  ASSERT_TRUE(writer.WriteTo(dir_ + "/data.arc"));
  writer.WriteTo(dir_ + "/Data.DAT");
  EXPECT_EQ(Read("Data/a.txt"), "in arc");  // "DATA.dat" finds "Data.DAT"
  ShutdownArchiveManager();
  std::remove((dir_ + "/Data.DAT").c_str());
  // 64 characters is too long: the extension is cleared and "ARC" applies.
  SetArchiveFileExtension(std::string(64, 'x').c_str());
  EXPECT_EQ(Read("Data/a.txt"), "in arc");
  SetArchiveFileExtension("");
  EXPECT_EQ(Read("Data/a.txt"), "in arc");
  SetArchiveFileExtension("dat");
  EXPECT_EQ(Read("Data/a.txt"), "<missing>");
}

TEST_F(ArchiveResolver, ReferenceCountsFollowOpenAndClose) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("a"));
  writer.AddFile("b.txt", Bytes("b"));
  ASSERT_TRUE(writer.WriteTo(dir_ + "/P.dat"));
  VfsHandle a = VfsOpen(u"P/a.txt");
  VfsHandle b = VfsOpen(u"P/b.txt");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("P")), 2);
  EXPECT_EQ(GetArchiveManagerCounts().openCount, 2);
  // Archives in use survive a clean-up; unused ones are released.
  CloseUnusedArchives();
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("P")), 2);
  EXPECT_EQ(VfsClose(a), 0);
  EXPECT_EQ(VfsClose(b), 0);
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("P")), 0);
  EXPECT_EQ(GetArchiveManagerCounts().openCount, 0);
  CloseUnusedArchives();
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("P")), -1);
  // The remembered archive is opened again from its file.
  EXPECT_EQ(Read("P/a.txt"), "a");
}

TEST_F(ArchiveResolver, HandleHygiene) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("archived"));
  writer.AddDirectory("dir");
  ASSERT_TRUE(writer.WriteTo(dir_ + "/P.dat"));
  ASSERT_TRUE(WriteBytes("plain.txt", Bytes("plain")));
  std::filesystem::create_directories(dir_ + "/P/dir");
  const VfsTable& t = GetArchiveVfsTable();

  VfsHandle first = t.Open(u"P/a.txt", 0, 1, 0);
  ASSERT_NE(first, 0u);
  EXPECT_EQ(uint32_t(first) & 0xF0000000u, ARCHIVE_HANDLE_TAG);
  EXPECT_EQ(t.IsArchive(first), 1);
  // Failed opens return 0 and leave the open file alone.
  EXPECT_EQ(t.Open(u"P/none.txt", 0, 1, 0), 0u);
  EXPECT_EQ(t.Open(u"P/dir", 0, 1, 0), 0u);  // a directory is not a file, in or out of the archive
  EXPECT_EQ(t.Open(nullptr, 0, 1, 0), 0u);
  uint8_t buffer[16] = {};
  EXPECT_EQ(t.Read(buffer, 1, 16, first), 8);
  EXPECT_EQ(std::string(buffer, buffer + 8), "archived");

  VfsHandle plain = t.Open(u"plain.txt", 0, 1, 0);
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(t.IsArchive(plain), 0);
  EXPECT_EQ(t.Close(first), 0);
  EXPECT_EQ(t.Close(first), -1);  // twice

  // Zero, stale, foreign (the plain set's own) and out-of-range handles are refused.
  VfsHandle plainSetHandle = GetPlainVfsTable().Open(u"plain.txt", 0, 1, 0);
  ASSERT_NE(plainSetHandle, 0u);
  VfsHandle reused = t.Open(u"P/a.txt", 0, 1, 0);
  ASSERT_NE(reused, 0u);
  for (VfsHandle bad : {VfsHandle(0), first, plainSetHandle, VfsHandle(ARCHIVE_HANDLE_TAG | 0x0FFFFFFF),
                        VfsHandle(ARCHIVE_HANDLE_TAG)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(t.Close(bad), -1);
    EXPECT_EQ(t.Tell(bad), -1);
    EXPECT_EQ(t.Seek(bad, 0, 0), -1);
    EXPECT_EQ(t.Read(buffer, 1, 1, bad), -1);
    EXPECT_EQ(t.Eof(bad), -1);
    EXPECT_EQ(t.IdleCheck(bad), -1);
    EXPECT_EQ(t.IsArchive(bad), -1);
  }
  // The file that took the old slot is untouched by all of that.
  EXPECT_EQ(t.Tell(reused), 0);
  EXPECT_EQ(t.Read(buffer, 1, 16, reused), 8);
  EXPECT_EQ(t.Close(reused), 0);
  EXPECT_EQ(t.Close(plain), 0);
  EXPECT_EQ(GetPlainVfsTable().Close(plainSetHandle), 0);
  EXPECT_EQ(GetArchiveManagerCounts().openCount, 0);
}

// Each way of damaging an archive: the file of the same path must then come from the plain
// file, with no crash, hang or overrun.
TEST_F(ArchiveResolver, DamagedArchivesFallBackToThePlainFile) {
  ArchiveWriter writer;
  writer.AddFile("x/file.bin", SampleData(5000, 9), EntryCoding::HuffmanLz);
  writer.AddFile("x/raw.bin", SampleData(300, 9), EntryCoding::Raw);
  writer.AddFile("x/lz.bin", SampleData(3000, 9), EntryCoding::Lz);
  ASSERT_TRUE(writer.WriteTo(dir_ + "/Pack.dat"));
  const auto layout = writer.LastLayout();
  const std::vector<uint8_t> good = writer.Build();
  const uint64_t ft = layout.fileTableOffset, dt = layout.directoryTableOffset;
  auto entryAt = [&](const std::string& path) { return ft + writer.EntryOffset(path); };
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Damage {
    const char* name;
    Edit header;    // edits the archive bytes
    Edit block;     // edits the decoded directory block before it is stored
  };
  const Damage damages[] = {
      {"version 9", [](auto& f) { PutLe(f, 2, 9, 2); }, nullptr},
      {"directory size too large", [](auto& f) { PutLe(f, 4, GetLe(f, 4, 4) + 1000, 4); }, nullptr},
      {"directory size 0", [](auto& f) { PutLe(f, 4, 0, 4); }, nullptr},
      {"directory offset past the end", [](auto& f) { PutLe(f, 16, f.size() + 10, 8); }, nullptr},
      {"directory offset inside the header", [](auto& f) { PutLe(f, 16, 3, 8); }, nullptr},
      {"data offset past the end", [](auto& f) { PutLe(f, 8, ~uint64_t(0) - 5, 8); }, nullptr},
      {"file table offset huge", [](auto& f) { PutLe(f, 24, ~uint64_t(0) - 100, 8); }, nullptr},
      {"directory table offset past the block", [](auto& f) { PutLe(f, 32, 1u << 30, 8); }, nullptr},
      {"directory block cut short", [](auto& f) { f.erase(f.end() - 7, f.end()); }, nullptr},
      {"directory block scrambled wrongly", [](auto& f) { f[GetLe(f, 16, 8) + 1] ^= 0x55; }, nullptr},
      {"raw directory larger than the file",
       [](auto& f) { PutLe(f, 44, 2, 4); PutLe(f, 4, f.size(), 4); }, nullptr},
      {"name offset outside the block", nullptr,
       [&](auto& b) { PutLe(b, entryAt("x/file.bin"), b.size() - 2, 8); }},
      {"name unit count too large", nullptr,
       [&](auto& b) { PutLe(b, GetLe(b, entryAt("x/file.bin"), 8), 0xFFFF, 2); }},
      {"folder record outside the table", nullptr,
       [&](auto& b) { PutLe(b, entryAt("x") + 40, 1u << 20, 8); }},
      {"folder entry count huge (missing name)", nullptr, [&](auto& b) { PutLe(b, dt + 32 + 16, 0xFFFFFFFFu, 8); }},
      {"first entry offset wraps", nullptr, [&](auto& b) { PutLe(b, dt + 32 + 24, ~uint64_t(0) - 71, 8); }},
      {"parent chain cycle", nullptr, [&](auto& b) { PutLe(b, dt + 32 + 8, 32, 8); }},
      {"parent outside the table", nullptr, [&](auto& b) { PutLe(b, dt + 32 + 8, 1u << 20, 8); }},
      {"entry data past the end", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 40, 1u << 30, 8); }},
      {"entry data offset wraps", nullptr,
       [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 40, ~uint64_t(0) - 10, 8); }},
      {"entry size larger than decoded", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 48, 5001, 8); }},
      {"entry size smaller than decoded", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 48, 4999, 8); }},
      {"entry size absurd", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 48, ~uint64_t(0) / 2, 8); }},
      {"lz size too small", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 56, 5, 8); }},
      {"lz size one short", nullptr,
       [&](auto& b) { PutLe(b, entryAt("x/lz.bin") + 56, GetLe(b, entryAt("x/lz.bin") + 56, 8) - 1, 8); }},
      {"huffman size past the end", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 64, 1u << 28, 8); }},
      {"huffman size wraps with the middle", nullptr,
       [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 64, ~uint64_t(0) - 1, 8); }},
      {"huffman size short", nullptr, [&](auto& b) { PutLe(b, entryAt("x/file.bin") + 64, 10, 8); }},
      {"raw size past the end", nullptr, [&](auto& b) { PutLe(b, entryAt("x/raw.bin") + 48, 1u << 30, 8); }},
  };
  for (const char* path : {"x/file.bin", "x/raw.bin", "x/lz.bin", "x/none.bin"}) {
    ASSERT_TRUE(WriteBytes(std::string("Pack/") + path, Bytes("plain copy")));
  }
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.name);
    ShutdownArchiveManager();
    ArchiveWriterOptions options;
    if (d.block) options.editDirectoryBlock = d.block;
    std::vector<uint8_t> bytes = writer.Build(options);
    if (d.header) d.header(bytes);
    ASSERT_TRUE(WriteBytes("Pack.dat", bytes));
    const std::string name = d.name;
    std::string expected = name == "lz size one short"                       ? "x/lz.bin"
                           : name == "raw size past the end"                 ? "x/raw.bin"
                           : name == "folder entry count huge (missing name)" ? "x/none.bin"
                                                                             : "x/file.bin";
    EXPECT_EQ(Read("Pack/" + expected), "plain copy");
    EXPECT_EQ(GetArchiveManagerCounts().openCount, 0);
  }
  // The damage is reported in the log.
  EXPECT_NE(ReadLog().find("archive"), std::string::npos);
  // The undamaged archive still reads.
  ShutdownArchiveManager();
  ASSERT_TRUE(WriteBytes("Pack.dat", good));
  std::vector<uint8_t> out;
  ASSERT_TRUE(ReadThroughVfs("Pack/x/file.bin", out));
  EXPECT_EQ(out, SampleData(5000, 9));
}

// A damaged archive is named on standard error once, with what is wrong with it, however
// many of its entries are asked for and however often; the log keeps its line per failure.
TEST_F(ArchiveResolver, DamagedArchiveIsNamedOnceOnStandardError) {
  ArchiveWriter writer;
  writer.AddFile("x/file.bin", SampleData(5000, 9), EntryCoding::HuffmanLz);
  writer.AddFile("x/raw.bin", SampleData(300, 9), EntryCoding::Raw);
  const std::vector<uint8_t> good = writer.Build();
  const uint64_t entry = writer.LastLayout().fileTableOffset + writer.EntryOffset("x/file.bin");
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  const struct {
    const char* archive;
    Edit cut;      // edits the archive bytes
    Edit block;    // edits the decoded directory block
    const char* why;
  } cases[] = {
      {"Half", [](auto& f) { f.resize(f.size() / 2); }, nullptr, "cut short"},
      {"Header", [](auto& f) { f.resize(30); }, nullptr, "too short to hold an archive header"},
      {"Tail", [](auto& f) { f.resize(f.size() - 7); }, nullptr, "directory block is damaged"},
      {"Entry", nullptr, [&](auto& b) { PutLe(b, entry + 40, 1u << 30, 8); }, "cut short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    ArchiveWriterOptions options;
    if (c.block) options.editDirectoryBlock = c.block;
    std::vector<uint8_t> bytes = c.block ? writer.Build(options) : good;
    if (c.cut) c.cut(bytes);
    ASSERT_TRUE(WriteBytes(std::string(c.archive) + ".dat", bytes));
    testing::internal::CaptureStderr();
    for (int round = 0; round < 3; ++round) {
      ShutdownArchiveManager();  // the archive is opened afresh each round
      for (const char* path : {"/x/file.bin", "/x/raw.bin", "/x/file.bin", "/x/none.bin"}) {
        Read(c.archive + std::string(path));
      }
    }
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string name = dir_ + "/" + c.archive + ".dat";
    size_t lines = 0;
    for (size_t at = err.find('\n'), from = 0; at != std::string::npos; from = at + 1, at = err.find('\n', from)) {
      lines += 1;
      const std::string line = err.substr(from, at - from);
      EXPECT_NE(line.find(name), std::string::npos) << line;
      EXPECT_NE(line.find(c.why), std::string::npos) << line;
    }
    EXPECT_EQ(lines, 1u) << err;
  }
  // A sound archive and a missing one say nothing.
  ShutdownArchiveManager();
  ASSERT_TRUE(WriteBytes("Good.dat", good));
  testing::internal::CaptureStderr();
  EXPECT_NE(Read("Good/x/raw.bin"), "<missing>");
  EXPECT_EQ(Read("Missing/x/raw.bin"), "<missing>");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ArchiveResolver, AnArchiveThatIsNoArchiveIsAMiss) {
  ASSERT_TRUE(WriteBytes("Vyk.dat", Bytes("this is not an archive at all, just text")));
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("deeper"));
  ASSERT_TRUE(writer.WriteTo(dir_ + "/Vyk/img.dat"));
  EXPECT_EQ(Read("Vyk/img/a.txt"), "deeper");
}

TEST_F(ArchiveResolver, TwoLoaderThreadsReadOneArchiveAtOnce) {
  ArchiveWriter writer;
  const std::vector<uint8_t> coded = SampleData(300000, 21), raw = SampleData(200000, 22);
  writer.AddFile("model/a.mv1", coded, EntryCoding::HuffmanLz);
  writer.AddFile("snd/b.ogg", raw, EntryCoding::Raw);
  ArchiveWriterOptions options;
  options.huffmanKiB = 8;
  ASSERT_TRUE(writer.WriteTo(dir_ + "/Vyk.dat", options));
  std::atomic<int> failures{0};
  auto reader = [&](const char16_t* path, const std::vector<uint8_t>& expected) {
    for (int round = 0; round < 6; ++round) {
      VfsHandle h = VfsOpen(path);
      if (h == 0) {
        ++failures;
        return;
      }
      std::vector<uint8_t> got;
      uint8_t chunk[4099];
      int64_t n;
      while ((n = VfsRead(chunk, 1, sizeof chunk, h)) > 0) got.insert(got.end(), chunk, chunk + n);
      if (got != expected) ++failures;
      if (VfsClose(h) != 0) ++failures;
    }
  };
  std::thread first(reader, u"Vyk/model/a.mv1", std::cref(coded));
  std::thread second(reader, u"Vyk/snd/b.ogg", std::cref(raw));
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("Vyk")), 0);
  EXPECT_EQ(GetArchiveManagerCounts().archiveCount, 1);
}

}  // namespace
