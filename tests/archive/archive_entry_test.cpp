// Entries read through the archive-aware file set: every coding round trip, read and seek
// semantics, and searching inside an archive.
#include <gtest/gtest.h>

#include "archive/archive_stream.h"
#include "tests/archive/archive_fixture.h"

namespace {

using ArchiveEntries = ScratchDirTest;

// Gives each coding a lower-case name, used as the top directory of that coding's entries; any
// value outside the four cases falls through to "?".
const char* CodingName(EntryCoding c) {
  switch (c) {
    case EntryCoding::Raw: return "raw";
    case EntryCoding::Lz: return "lz";
    case EntryCoding::Huffman: return "huffman";
    case EntryCoding::HuffmanLz: return "huffman-lz";
  }
  return "?";
}

// Each variant writes one archive holding every coding at every size plus a 2600-byte noise entry
// per coding, then reads each entry back through the file set and compares it with data
// regenerated from its name.
TEST_F(ArchiveEntries, EveryCodingRoundTrips) {
  const EntryCoding codings[] = {EntryCoding::Raw, EntryCoding::Lz, EntryCoding::Huffman, EntryCoding::HuffmanLz};
  const size_t sizes[] = {0, 1, 17, 8195, 8196, 70000};
  struct Variant {
    uint8_t k;
    bool scramble;
    bool directoryRaw;
  };
  // Fields are, in order, the Huffman span in KiB, whether the stored data is scrambled, and
  // whether the directory is stored uncoded.
  const Variant variants[] = {{255, true, false}, {1, true, false}, {1, false, true}, {4, true, true}};
  int archiveNumber = 0;
  for (const Variant& v : variants) {
    ArchiveWriter writer;
    for (EntryCoding c : codings) {
      for (size_t size : sizes) {
        // The seed is size + 5, so the check below can rebuild the data from the name alone:
        // "lz/s17.bin" gives base "s17.bin", size 17, seed 22.
        writer.AddFile(std::string(CodingName(c)) + "/s" + std::to_string(size) + ".bin",
                       SampleData(size, uint32_t(size) + 5), c);
      }
      // K = 1 with L between 2 KiB and 3 KiB: the tail overlaps its old place when moved.
      std::vector<uint8_t> noise(2600);
      // A fixed seed gives the same 2600 bytes for every coding and every variant; each byte is
      // the low 8 bits of one draw.
      std::mt19937 rng(7);
      for (auto& b : noise) b = uint8_t(rng());
      writer.AddFile(std::string(CodingName(c)) + "/overlap.bin", noise, c);
    }
    // Pack0 to Pack3, one per variant, so each read goes to the archive just written, as
    // "Pack0/lz/s17.bin".
    std::string name = "Pack" + std::to_string(archiveNumber++);
    ArchiveWriterOptions options;
    options.huffmanKiB = v.k;
    options.scramble = v.scramble;
    options.directoryRaw = v.directoryRaw;
    ASSERT_TRUE(writer.WriteTo(dir_ + "/" + name + ".dat", options));
    for (const auto& file : writer.LastLayout().files) {
      SCOPED_TRACE(testing::Message() << "K " << int(v.k) << " scramble " << v.scramble << " " << file.path);
      std::vector<uint8_t> out;
      ASSERT_TRUE(ReadThroughVfs(name + "/" + file.path, out));
      // Drops the coding directory, leaving "s17.bin" or "overlap.bin".
      std::string base = file.path.substr(file.path.find('/') + 1);
      if (base == "overlap.bin") {
        EXPECT_EQ(out.size(), 2600u);
        // A size of all ones marks a stage that was not applied; the length fed to the Huffman
        // stage is the LZ output if there was one, else the raw 2600 bytes.
        if (v.k == 1 && file.huffmanSize != ~uint64_t(0)) {
          uint64_t L = file.lzSize != ~uint64_t(0) ? file.lzSize : 2600;
          EXPECT_GT(L, 2048u);
          EXPECT_LT(L, 3072u);
        }
      } else {
        size_t size = std::stoul(base.substr(1));
        EXPECT_EQ(out, SampleData(size, uint32_t(size) + 5));
      }
    }
  }
}

TEST_F(ArchiveEntries, ReadAndSeekAtTheEnd) {
  ArchiveWriter writer;
  std::vector<uint8_t> sixty = SampleData(60, 3);
  writer.AddFile("raw60.bin", sixty, EntryCoding::Raw);
  writer.AddFile("lz60.bin", sixty, EntryCoding::Lz);
  writer.AddFile("empty.bin", {}, EntryCoding::Raw);
  ASSERT_TRUE(writer.WriteTo(dir_ + "/P.dat"));
  const StreamReadOps& ops = GetFileReadOps();
  for (const char* name : {"P/raw60.bin", "P/lz60.bin"}) {
    SCOPED_TRACE(name);
    VfsHandle h = VfsOpen(Kit::Utf8ToUtf16(name).c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(VfsIsArchive(h), 1);
    std::vector<uint8_t> buffer(100);
    // Asking for 100 bytes of a 60-byte entry returns the 60; the end flag is set only by the
    // following read that finds nothing, and a seek clears it.
    EXPECT_EQ(ops.Read(buffer.data(), 1, 100, h), 60);
    EXPECT_EQ(ops.Eof(h), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 60), sixty);
    EXPECT_EQ(ops.Read(buffer.data(), 1, 100, h), 0);
    EXPECT_EQ(ops.Eof(h), -1);
    EXPECT_EQ(ops.Seek(h, 0, 0), 0);
    EXPECT_EQ(ops.Eof(h), 0);
    // Elements: the bytes up to the end are copied, whole elements counted.
    EXPECT_EQ(ops.Seek(h, 50, 0), 0);
    std::fill(buffer.begin(), buffer.end(), 0);
    // From 50 with 4-byte elements, 10 bytes remain: all 10 are copied but only 2 whole elements
    // are counted.
    EXPECT_EQ(ops.Read(buffer.data(), 4, 3, h), 2);
    EXPECT_EQ(ops.Eof(h), 0);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10),
              std::vector<uint8_t>(sixty.begin() + 50, sixty.end()));
    // Less than one element left: bytes copied, 0 counted.
    EXPECT_EQ(ops.Seek(h, 58, 0), 0);
    // From 58 only 2 bytes remain, so nothing is counted, yet byte 59 still lands at buffer[1]; an
    // element size of 0 also counts 0.
    EXPECT_EQ(ops.Read(buffer.data(), 4, 1, h), 0);
    EXPECT_EQ(buffer[1], sixty[59]);
    EXPECT_EQ(ops.Read(buffer.data(), 0, 5, h), 0);
    // Clamped seeks.
    EXPECT_EQ(ops.Seek(h, -5, 0), 0);
    EXPECT_EQ(ops.Tell(h), 0);
    EXPECT_EQ(ops.Seek(h, 10, 2), 0);
    EXPECT_EQ(ops.Tell(h), 60);
    EXPECT_EQ(ops.Seek(h, -20, 1), 0);
    EXPECT_EQ(ops.Tell(h), 40);
    // Two halves give the bytes of one whole read (the key position follows the position).
    EXPECT_EQ(ops.Seek(h, 0, 0), 0);
    std::vector<uint8_t> halves(60);
    EXPECT_EQ(ops.Read(halves.data(), 1, 23, h), 23);
    EXPECT_EQ(ops.Read(halves.data() + 23, 1, 37, h), 37);
    EXPECT_EQ(halves, sixty);
    EXPECT_EQ(ops.Close(h), 0);
  }
  // An empty entry opens, and its first read both returns 0 and sets the end flag.
  VfsHandle h = VfsOpen(u"P/empty.bin");
  ASSERT_NE(h, 0u);
  uint8_t b[4];
  EXPECT_EQ(ops.Read(b, 1, 4, h), 0);
  EXPECT_EQ(ops.Eof(h), -1);
  EXPECT_EQ(ops.Close(h), 0);
}

TEST_F(ArchiveEntries, WildcardRules) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  };
  const Case cases[] = {
      {"LOGO.PNG", "*.PNG", true},   {"A.B.PNG", "*.PNG", false},  // the star stops at the first "."
      {".", "*.PNG", false},         {"..", "*.PNG", false},
      {"LOGO.PNG", "*", true},       {"", "*", true},
      {"LOGO.PNG", "L?GO.*", true},  {"LOGO.PNG", "L??GO.*", false},
      {"AB", "A**B", true},          {"LOGO.PNG", "LOGO.PNG", true},
      {"LOGO.PN", "LOGO.PNG", false}, {"\x83\x61.X", "?.X", true},  // a double-byte character is one
  };
  for (const Case& c : cases) {
    // A return of 0 means a match; code page 932 makes 0x83 a lead byte, so "\x83\x61" counts as
    // one character against "?".
    EXPECT_EQ(MatchArchiveWildcard(c.name, c.pattern, 932) == 0, c.match) << c.name << " ~ " << c.pattern;
  }
}

TEST_F(ArchiveEntries, SearchingInsideAnArchive) {
  ArchiveWriter writer;
  writer.AddFile("img/Logo.png", Bytes("1"));
  writer.AddFile("img/title.png", Bytes("22"));
  writer.AddFile("img/note.txt", Bytes("333"));
  writer.AddDirectory("img/sub.png");
  ASSERT_TRUE(writer.WriteTo(dir_ + "/P.dat"));
  FindInfo info;
  int64_t search = VfsFindFirst(u"P/img/*.png", &info);
  ASSERT_GE(search, 0);
  std::vector<std::string> found;
  do {
    // Each result is recorded as name, "/" for a directory, then its size, so "Logo.png1" is a
    // one-byte file and "sub.png/0" a directory of size 0.
    found.push_back(Kit::Utf16ToUtf8(info.name) + (info.isDirectory ? "/" : "") + std::to_string(info.size));
  } while (VfsFindNext(search, &info) == 0);
  EXPECT_EQ(found, (std::vector<std::string>{"Logo.png1", "title.png2", "sub.png/0"}));
  // The failed find-next leaves info holding the last result, the directory.
  EXPECT_EQ(info.isDirectory, 1);
  EXPECT_EQ(VfsFindClose(search), 0);
  // The first close frees the search handle, so a second close of it fails.
  EXPECT_EQ(VfsFindClose(search), -1);
  // "*" also lists "." and "..", below the root.
  search = VfsFindFirst(u"P/img/*", &info);
  ASSERT_GE(search, 0);
  found.clear();
  do found.push_back(Kit::Utf16ToUtf8(info.name)); while (VfsFindNext(search, &info) == 0);
  EXPECT_EQ(found, (std::vector<std::string>{"Logo.png", "title.png", "note.txt", "sub.png", ".", ".."}));
  EXPECT_EQ(VfsFindClose(search), 0);
  // With nothing matching, find-first returns -1 and no handle to close.
  EXPECT_EQ(VfsFindFirst(u"P/img/*.bmp", &info), -1);
  // With every search closed, no hold on the cached archive remains.
  EXPECT_EQ(GetCachedArchiveRefCount(Candidate("P")), 0);
}

}  // namespace
