// Archives held in memory: unscrambled in place and restored, copied, or kept encoded.
#include <gtest/gtest.h>

#include "archive/archive_stream.h"
#include "tests/archive/archive_fixture.h"

namespace {

using ArchiveImages = ScratchDirTest;

ArchiveWriter SampleArchive() {
  ArchiveWriter writer;
  writer.AddFile("img/raw.bin", SampleData(5000, 1), EntryCoding::Raw);
  writer.AddFile("img/lz.bin", SampleData(5000, 2), EntryCoding::Lz);
  writer.AddFile("snd/h.bin", SampleData(9000, 3), EntryCoding::Huffman);
  writer.AddFile("snd/hl.bin", SampleData(9000, 4), EntryCoding::HuffmanLz);
  writer.AddFile("empty.bin", {}, EntryCoding::Raw);
  return writer;
}

// Looks entries up by upper-case, backslash-separated names although SampleArchive added them
// lower-case with slashes; the assert on OpenArchiveStream requires both forms to match. The data
// seeds must stay in step with SampleArchive.
void ExpectEntries(const Archive& archive) {
  struct Expect {
    const char* path;
    std::vector<uint8_t> data;
  };
  const Expect expects[] = {{"IMG\\RAW.BIN", SampleData(5000, 1)}, {"IMG\\LZ.BIN", SampleData(5000, 2)},
                            {"SND\\H.BIN", SampleData(9000, 3)},   {"SND\\HL.BIN", SampleData(9000, 4)},
                            {"EMPTY.BIN", {}}};
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.path);
    ArchiveStream stream;
    ASSERT_EQ(OpenArchiveStream(stream, archive, e.path), 0);
    // The 10 spare bytes make an over-long read show up after the resize; for a 5000-byte entry
    // the buffer is 5010, the first read takes 777 and the second asks for 4233 but must return
    // 4223.
    std::vector<uint8_t> out(e.data.size() + 10);
    // Two reads: the key position follows the read position.
    size_t first = ReadArchiveStream(stream, out.data(), 777);
    size_t second = ReadArchiveStream(stream, out.data() + first, out.size() - first);
    out.resize(first + second);
    EXPECT_EQ(out, e.data);
    CloseArchiveStream(stream);
  }
}

TEST_F(ArchiveImages, EveryImageModeReadsTheSameEntries) {
  ArchiveWriter writer = SampleArchive();
  ArchiveWriterOptions options;
  options.huffmanKiB = 2;
  const std::vector<uint8_t> original = writer.Build(options);
  struct Mode {
    const char* name;
    int copy, keepEncoded;
    bool callerBytesChangeWhileOpen;
  };
  // Only the in-place mode leaves the caller's buffer changed while the archive is open; with copy
  // set, keepEncoded is expected to make no difference to the caller's bytes.
  const Mode modes[] = {
      {"in place", 0, 0, true}, {"copied", 1, 0, false}, {"kept encoded", 0, 1, false}, {"copied, keep ignored", 1, 1, false}};
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    std::vector<uint8_t> image = original;
    Archive archive;
    ASSERT_EQ(OpenArchiveInMemory(archive, image.data(), image.size(), m.copy, m.keepEncoded), 0);
    // In place, the caller's image is unscrambled directly, so it must differ from the original
    // until ReleaseArchive.
    EXPECT_EQ(image != original, m.callerBytesChangeWhileOpen);
    ExpectEntries(archive);
    // A raw entry of an unscrambled image lies in it as plain bytes.
    uint64_t position = 0, size = 0;
    ASSERT_EQ(LocateFileInArchiveImage(archive, u"img/raw.bin", position, size), 0);
    EXPECT_EQ(size, 5000u);
    const uint8_t* at = WaitArchiveImage(archive) + position;
    bool plain = std::equal(at, at + 5000, SampleData(5000, 1).begin());
    // Raw bytes match the sample only when the image was unscrambled; a kept-encoded image still
    // holds them scrambled.
    EXPECT_EQ(plain, !archive.keptEncoded);
    EXPECT_EQ(LocateFileInArchiveImage(archive, u"img/none.bin", position, size), -1);
    ReleaseArchive(archive);
    // Holds for every mode, so releasing an in-place archive must scramble the buffer back.
    EXPECT_EQ(image, original);  // the caller gets its bytes back
  }
}

TEST_F(ArchiveImages, WholeFileLoadsAndDamagedImages) {
  ArchiveWriter writer = SampleArchive();
  ASSERT_TRUE(writer.WriteTo(dir_ + "/whole.dat"));
  Archive archive;
  ASSERT_EQ(LoadWholeArchiveFile(archive, u"whole.dat"), 0);
  EXPECT_EQ(CheckWholeArchiveLoaded(archive), 1);
  ASSERT_NE(WaitArchiveImage(archive), nullptr);
  ExpectEntries(archive);
  ReleaseArchive(archive);
  // A missing file fails with -1 and leaves nothing loaded.
  EXPECT_EQ(LoadWholeArchiveFile(archive, u"missing.dat"), -1);

  std::vector<uint8_t> image = writer.Build();
  const std::vector<uint8_t> original = image;
  EXPECT_EQ(OpenArchiveInMemory(archive, image.data(), 10, 0, 0), -1);  // shorter than a header
  std::vector<uint8_t> wrongVersion = image;
  // Overwrites the 2-byte field at offset 2 with 7, which the open must reject.
  PutLe(wrongVersion, 2, 7, 2);
  EXPECT_EQ(OpenArchiveInMemory(archive, wrongVersion.data(), wrongVersion.size(), 0, 0), -1);
  // A folder that contains itself: unscrambling visits it once and ends.
  ArchiveWriterOptions cycle;
  const uint64_t dt = writer.LastLayout().directoryTableOffset;
  cycle.editDirectoryBlock = [&](std::vector<uint8_t>& b) {
    // Copies the 8-byte field at dt + 24 into the matching field of the record at dt + 32, giving
    // img the root's entries so the walk could loop.
    PutLe(b, dt + 32 + 24, GetLe(b, dt + 24, 8), 8);  // img's entries are the root's entries
  };
  std::vector<uint8_t> looped = writer.Build(cycle);
  const std::vector<uint8_t> loopedOriginal = looped;
  // The open may succeed or fail; either way the caller's buffer must end up as it was.
  if (OpenArchiveInMemory(archive, looped.data(), looped.size(), 0, 0) == 0) ReleaseArchive(archive);
  EXPECT_EQ(looped, loopedOriginal);
  // The too-short open earlier must not have touched this buffer.
  EXPECT_EQ(image, original);
}

}  // namespace
