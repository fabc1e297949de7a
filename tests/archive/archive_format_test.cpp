#include "archive/archive_format.h"

#include <gtest/gtest.h>

#include "archive/archive_stream.h"
#include "tests/archive/archive_fixture.h"
#include "tests/support/allocation_faults.h"

namespace {

class ArchiveFormat : public ScratchDirTest {
 protected:
  // Writes the archive and opens it directly (no resolver).
  bool Open(ArchiveWriter& writer, const ArchiveWriterOptions& options = {}) {
    if (!writer.WriteTo(dir_ + "/t.dat", options)) return false;
    ReleaseArchive(archive_);
    return OpenArchiveFile(archive_, Kit::Utf8ToUtf16(dir_ + "/t.dat")) == 0;
  }
  bool Find(const std::string& path, ArchiveFileEntry* entry = nullptr) {
    ArchiveFileEntry e;
    bool found = FindArchiveFileEntry(archive_, path, e);
    if (entry) *entry = e;
    return found;
  }
  std::vector<uint8_t> ReadEntry(const std::string& path) {
    ArchiveStream stream;
    if (OpenArchiveStream(stream, archive_, path) != 0) return Bytes("<no entry>");
    std::vector<uint8_t> out(stream.entry.size);
    out.resize(ReadArchiveStream(stream, out.data(), out.size()));
    CloseArchiveStream(stream);
    return out;
  }
  void TearDown() override {
    ReleaseArchive(archive_);
    ScratchDirTest::TearDown();
  }
  Archive archive_;
};

TEST_F(ArchiveFormat, HeaderChecks) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("a"));
  struct Case {
    const char* name;
    uint16_t magic, version;
    bool opens;
  };
  const Case cases[] = {
      {"version 8", 0x5844, 8, true},
      {"version 7", 0x5844, 7, false},
      {"version 9", 0x5844, 9, false},
      {"wrong magic", 0x4458, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ArchiveWriterOptions options;
    options.magic = c.magic;
    options.version = c.version;
    EXPECT_EQ(Open(writer, options), c.opens);
    EXPECT_EQ(archive_.file != 0, c.opens);  // nothing kept on failure
  }
  // A file too short for a header, and a missing file.
  ASSERT_TRUE(WriteBytes("short.dat", Bytes("DX")));
  Archive other;
  EXPECT_EQ(OpenArchiveFile(other, Kit::Utf8ToUtf16(dir_ + "/short.dat")), -1);
  EXPECT_EQ(OpenArchiveFile(other, Kit::Utf8ToUtf16(dir_ + "/none.dat")), -1);
  // An archive record that is already open is refused.
  ASSERT_TRUE(Open(writer));
  EXPECT_EQ(OpenArchiveFile(archive_, Kit::Utf8ToUtf16(dir_ + "/t.dat")), -1);
}

TEST_F(ArchiveFormat, EveryDirectoryCodingOpens) {
  ArchiveWriter writer;
  writer.AddFile("img/system/logo.png", SampleData(3000, 1), EntryCoding::HuffmanLz);
  writer.AddFile("readme.txt", Bytes("hello"));
  for (bool scramble : {true, false}) {
    for (bool directoryRaw : {true, false}) {
      SCOPED_TRACE(testing::Message() << "scramble " << scramble << " raw " << directoryRaw);
      ArchiveWriterOptions options;
      options.scramble = scramble;
      options.directoryRaw = directoryRaw;
      ASSERT_TRUE(Open(writer, options));
      EXPECT_EQ(archive_.directoryBlock, writer.LastLayout().directoryBlock);
      EXPECT_EQ(ReadEntry("IMG\\SYSTEM\\LOGO.PNG"), SampleData(3000, 1));
      EXPECT_EQ(ReadEntry("readme.txt"), Bytes("hello"));
    }
  }
  // A different key string on the writer's side makes a scrambled directory unreadable.
  ArchiveWriterOptions otherKey;
  otherKey.keyString = "SOMETHINGELSE";
  EXPECT_FALSE(Open(writer, otherKey));
}

// A coded directory that claims more than the stored bytes can decode to is damage: the
// archive is refused before a block of the claimed size is allocated, from a file or an image.
TEST_F(ArchiveFormat, DirectorySizeBeyondWhatTheArchiveHoldsIsRefusedBeforeAllocating) {
  ArchiveWriter writer;
  writer.AddFile("a.txt", Bytes("a"));
  for (uint32_t claimed : {0xFFFFFF00u, 0x80000001u, 64u << 20}) {
    SCOPED_TRACE(claimed);
    ArchiveWriterOptions options;
    options.claimedDirectorySize = claimed;
    std::vector<uint8_t> image = writer.Build(options);
    ASSERT_TRUE(WriteBytes("huge.dat", image));
    AllocationFaults::Cap cap(16u << 20);
    Archive archive;
    EXPECT_EQ(OpenArchiveFile(archive, Kit::Utf8ToUtf16(dir_ + "/huge.dat")), -1);
    EXPECT_EQ(OpenArchiveInMemory(archive, image.data(), image.size(), 0, 0), -1);
    EXPECT_EQ(cap.Refused(), 0u) << "asked for " << cap.Largest() << " bytes";
  }
  EXPECT_NE(ReadLog().find("its directory block is damaged"), std::string::npos);
}

TEST_F(ArchiveFormat, NameKeys) {
  struct Case {
    const char* text;
    int codePage;
    std::string name;  // upper-case bytes written
    uint16_t unitCount;
    size_t stop;
  };
  const Case cases[] = {
      {"abc", 932, "ABC", 1, 3},
      {"abcd", 932, "ABCD", 2, 4},  // four bytes: four NULs of padding
      {"Logo.png/rest", 932, "LOGO.PNG", 3, 8},
      {"\x83\x61z", 932, "\x83\x61Z", 1, 3},  // a trail byte in a..z stays
      {"\x83\x61z", 1252, "\x83\x41Z", 1, 3},  // single-byte code page: it is a letter
      {"\x81\\a\\b", 932, "\x81\\A", 1, 3},    // 0x5C as a trail byte is no separator
      {"", 932, "", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ArchiveNameKey key;
    size_t stop = 0;
    ASSERT_TRUE(MakeArchiveNameKey(c.codePage, reinterpret_cast<const uint8_t*>(c.text), strlen(c.text), key, &stop));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(key.name), key.length), c.name);
    EXPECT_EQ(key.unitCount, c.unitCount);
    EXPECT_EQ(stop, c.stop);
    uint16_t sum = 0;
    for (unsigned char ch : c.name) sum = uint16_t(sum + ch);
    EXPECT_EQ(key.byteSum, sum);
    for (size_t i = key.length; i < size_t(key.unitCount) * 4; ++i) EXPECT_EQ(key.name[i], 0);
  }
  ArchiveNameKey key;
  std::string tooLong(1021, 'a');
  EXPECT_FALSE(MakeArchiveNameKey(932, reinterpret_cast<const uint8_t*>(tooLong.data()), tooLong.size(), key));
}

TEST_F(ArchiveFormat, LookupsWalkDirectoriesCaseBlind) {
  ArchiveWriter writer;
  writer.AddFile("IMG/SYSTEM/LOGO.png", Bytes("logo"));
  writer.AddFile("IMG/title.png", Bytes("title"));
  writer.AddFile("\x83\x61.txt", Bytes("kana"));  // a code page 932 name
  writer.AddFile("sub/sub/x", Bytes("x"));
  writer.AddDirectory("empty");
  ASSERT_TRUE(Open(writer));
  struct Case {
    const char* path;
    const char* data;  // null: not found
  };
  const Case cases[] = {
      {"IMG\\SYSTEM\\LOGO.PNG", "logo"},
      {"img/system/logo.PNG", "logo"},
      {"IMG/SYSTEM", nullptr},        // a directory is not a file
      {"IMG/SYSTEM/", nullptr},
      {"IMG", nullptr},
      {"empty", nullptr},
      {"IMG/title.png", "title"},
      {"title.png", nullptr},         // not in the root
      {"\\IMG\\title.png", "title"},  // a leading separator starts at the root
      {"IMG//title.png", nullptr},    // so does an empty component: back at the root
      {"IMG//IMG/title.png", "title"},
      {"IMG/./title.png", nullptr},   // "." inside a path is looked up as a name
      {"\x83\x61.TXT", "kana"},
      {"\x83\x41.TXT", nullptr},      // the trail byte is not folded
      {"SUB/SUB/X", "x"},
      {"IMG/title.png/more", nullptr},  // a file is not a directory
      {"NOPE/title.png", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ArchiveFileEntry entry;
    bool found = Find(c.path, &entry);
    EXPECT_EQ(found, c.data != nullptr);
    if (found && c.data) {
      EXPECT_EQ(ReadEntry(c.path), Bytes(c.data));
    }
  }
  // Code page 437 in the header is compared as 932.
  ArchiveWriterOptions options;
  options.codePage = 437;
  ASSERT_TRUE(Open(writer, options));
  EXPECT_EQ(archive_.codePage, 932);
  EXPECT_TRUE(Find("\x83\x61.txt"));
  EXPECT_FALSE(Find("\x83\x41.txt"));
}

TEST_F(ArchiveFormat, WalkingWholePathForms) {
  ArchiveWriter writer;
  writer.AddFile("IMG/SYSTEM/LOGO.PNG", Bytes("logo"));
  ASSERT_TRUE(Open(writer));
  uint64_t cursor = 0;
  EXPECT_EQ(WalkArchivePath(archive_, cursor, "..", true), -1);  // at the root
  EXPECT_EQ(cursor, 0u);
  ASSERT_EQ(WalkArchivePath(archive_, cursor, "IMG/SYSTEM", true), 0);
  uint64_t system = cursor;
  EXPECT_NE(system, 0u);
  EXPECT_EQ(WalkArchivePath(archive_, cursor, ".", true), 0);
  EXPECT_EQ(cursor, system);
  ASSERT_EQ(WalkArchivePath(archive_, cursor, "..", true), 0);
  uint64_t img = cursor;
  EXPECT_NE(img, system);
  EXPECT_EQ(WalkArchivePath(archive_, cursor, "\\", true), 0);
  EXPECT_EQ(cursor, 0u);
  // Failure restores or keeps the directory reached.
  cursor = 0;
  ArchiveNameKey last;
  EXPECT_EQ(WalkArchivePath(archive_, cursor, "IMG/NOPE/X", true, &last), -1);
  EXPECT_EQ(cursor, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last.name)), "NOPE");
  EXPECT_EQ(WalkArchivePath(archive_, cursor, "IMG/NOPE/X", false), -1);
  EXPECT_EQ(cursor, img);
}

TEST_F(ArchiveFormat, FileKeyStringsNameTheEnclosingDirectories) {
  ArchiveWriter writer;
  writer.AddFile("img/system/logo.png", Bytes("logo"));
  writer.AddFile("root.bin", Bytes("r"));
  ASSERT_TRUE(Open(writer));
  struct Case {
    const char* path;
    const char* keyString;
  };
  for (const Case& c : {Case{"img/system/logo.png", "KQWZTNLPLOGO.PNGSYSTEMIMG"}, Case{"root.bin", "KQWZTNLPROOT.BIN"}}) {
    ArchiveFileEntry entry;
    ArchiveDirectoryRecord dir;
    ASSERT_TRUE(FindArchiveFileEntry(archive_, c.path, entry, &dir));
    std::string keyString;
    ASSERT_TRUE(BuildFileKeyString(archive_, dir, entry, keyString));
    EXPECT_EQ(keyString, c.keyString);
  }
}

TEST_F(ArchiveFormat, RawEntryScramblingStartsAtItsSize) {
  // A raw entry of size 10: stored byte 0 is XORed with key byte 10 mod 7 = 3.
  ArchiveWriter writer;
  std::vector<uint8_t> data = Bytes("0123456789");
  writer.AddFile("a.bin", data);
  std::vector<uint8_t> file = writer.Build();
  const auto* info = writer.FindLayout("a.bin");
  ASSERT_NE(info, nullptr);
  ArchiveKey key = MakeKeyFromString("KQWZTNLPA.BIN");
  EXPECT_EQ(file[info->storedStart], uint8_t('0' ^ key.bytes[3]));
  ASSERT_TRUE(WriteBytes("t.dat", file));
  ASSERT_EQ(OpenArchiveFile(archive_, Kit::Utf8ToUtf16(dir_ + "/t.dat")), 0);
  EXPECT_EQ(ReadEntry("A.BIN"), data);
}

TEST_F(ArchiveFormat, HeadAndTailHuffmanSplit) {
  // K = 4: L = 8192 is Huffman-coded whole; 8193 leaves one raw middle byte. K = 1 with
  // L = 2500 moves a tail that overlaps where it came from.
  struct Case {
    uint8_t k;
    size_t size;
    uint64_t middle;
  };
  const Case cases[] = {{4, 8192, 0}, {4, 8193, 1}, {1, 2500, 2500 - 2048}, {1, 3072, 1024}, {1, 2048, 0},
                        {255, 70000, 0}, {0, 100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "K " << int(c.k) << " size " << c.size);
    ArchiveWriter writer;
    std::vector<uint8_t> data = SampleData(c.size, uint32_t(c.size));
    writer.AddFile("h.bin", data, EntryCoding::Huffman);
    ArchiveWriterOptions options;
    options.huffmanKiB = c.k;
    ASSERT_TRUE(Open(writer, options));
    const auto* info = writer.FindLayout("h.bin");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->storedLength - info->huffmanSize, c.middle);
    EXPECT_EQ(ReadEntry("h.bin"), data);
  }
}

}  // namespace
