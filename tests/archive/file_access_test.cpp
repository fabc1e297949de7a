/*
 * Exercises the file-access layer: read operations on plain files and memory streams, handle
 * checks after close, case-insensitive plain opens, path folding and splitting helpers, switching
 * the default VFS table, the kit's asset reader and plain directory search. Tests run in
 * ScratchDirTest's scratch directory, which MakeFullPath takes as its default base. Tests that
 * install a table with SetVfsTable reset it with nullptr before they end, and
 * EnableArchivesSwitchesOnlyTheDefaultTable expects the archive table to be installed when it
 * starts.
 */
#include "archive/file_access.h"

#include <gtest/gtest.h>

#include "archive/archive_manager.h"
#include "tests/archive/archive_fixture.h"

namespace {

using FileAccess = ScratchDirTest;

TEST_F(FileAccess, EndOfFileBehaviourOfPlainFilesAndMemoryStreams) {
  const std::vector<uint8_t> ten = Bytes("0123456789");
  ASSERT_TRUE(WriteBytes("ten.bin", ten));
  const StreamReadOps& fileOps = GetFileReadOps();
  const StreamReadOps& memoryOps = GetMemoryReadOps();
  VfsHandle file = VfsOpen(u"ten.bin");
  VfsHandle memory = OpenMemoryStream(ten.data(), int64_t(ten.size()));
  ASSERT_NE(file, 0u);
  ASSERT_NE(memory, 0u);
  EXPECT_EQ(VfsIsArchive(file), 0);

  // Plain file: 3 elements of 4 give 2, end flag clear; then 0 with the flag set, the last
  // 2 bytes unread.
  uint8_t buffer[12] = {};
  // Ten bytes in elements of 4 hold two whole elements; the 2-byte remainder is not counted.
  EXPECT_EQ(fileOps.Read(buffer, 4, 3, file), 2);
  EXPECT_EQ(fileOps.Eof(file), 0);
  std::fill(buffer, buffer + 12, 0);
  // Plain files copy nothing for a partial element: buffer[0] stays 0 and the position stays at 8.
  EXPECT_EQ(fileOps.Read(buffer, 4, 3, file), 0);
  EXPECT_EQ(fileOps.Eof(file), -1);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(fileOps.Tell(file), 8);

  // Memory stream: 2, then 1 with the last 2 bytes copied, then 0.
  EXPECT_EQ(memoryOps.Read(buffer, 4, 3, memory), 2);
  // A memory stream copies the 2 remaining bytes and counts them as one element, unlike a plain
  // file.
  EXPECT_EQ(memoryOps.Read(buffer, 4, 3, memory), 1);
  EXPECT_EQ(buffer[0], '8');
  EXPECT_EQ(buffer[1], '9');
  // The partial read does not set the end flag; only the following read of 0 elements does.
  EXPECT_EQ(memoryOps.Eof(memory), 0);
  EXPECT_EQ(memoryOps.Read(buffer, 4, 3, memory), 0);
  EXPECT_EQ(memoryOps.Eof(memory), -1);

  // Seek clears the flag in both; seeks are clamped; a bad origin is refused by plain files.
  for (auto [ops, h] : {std::pair{&fileOps, file}, std::pair{&memoryOps, memory}}) {
    // Origins act as set, current and end: -5 from the start clamps to 0, 100 from the end clamps
    // to the size 10, and -3 from the current position then gives 7.
    EXPECT_EQ(ops->Seek(h, -5, 0), 0);
    EXPECT_EQ(ops->Tell(h), 0);
    EXPECT_EQ(ops->Eof(h), 0);
    EXPECT_EQ(ops->Seek(h, 100, 2), 0);
    EXPECT_EQ(ops->Tell(h), 10);
    EXPECT_EQ(ops->Seek(h, -3, 1), 0);
    EXPECT_EQ(ops->Tell(h), 7);
    // A zero-count read returns 0 without error, and IdleCheck then reports 1.
    EXPECT_EQ(ops->Read(buffer, 1, 0, h), 0);
    EXPECT_EQ(ops->IdleCheck(h), 1);
  }
  // Origin 3 is refused and the position stays at 7.
  EXPECT_EQ(fileOps.Seek(file, 0, 3), -1);
  EXPECT_EQ(fileOps.Tell(file), 7);

  EXPECT_EQ(fileOps.Close(file), 0);
  EXPECT_EQ(memoryOps.Close(memory), 0);
}

TEST_F(FileAccess, HandlesAreCheckedAfterClose) {
  ASSERT_TRUE(WriteBytes("a.bin", Bytes("abc")));
  const VfsTable& plain = GetPlainVfsTable();
  VfsHandle h = plain.Open(u"a.bin", 0, 1, 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(plain.Close(h), 0);
  uint8_t b[4];
  // Stale, zero and foreign handles are refused by every operation.
  VfsHandle memory = OpenMemoryStream("xyz", 3);
  // Covers a closed handle, zero, the bare tag with no slot, a memory-stream handle, and all bits
  // set.
  for (VfsHandle bad : {h, VfsHandle(0), VfsHandle(PLAIN_HANDLE_TAG), memory, VfsHandle(0xFFFFFFFFu)}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(plain.Close(bad), -1);
    EXPECT_EQ(plain.Tell(bad), -1);
    EXPECT_EQ(plain.Seek(bad, 0, 0), -1);
    EXPECT_EQ(plain.Read(b, 1, 1, bad), -1);
    EXPECT_EQ(plain.Eof(bad), -1);
  }
  // A new file taking the freed slot is not reachable through the old handle.
  VfsHandle again = plain.Open(u"a.bin", 0, 1, 0);
  ASSERT_NE(again, 0u);
  EXPECT_NE(again, h);
  // Even after its slot is reused, the old handle stays refused.
  EXPECT_EQ(plain.Tell(h), -1);
  EXPECT_EQ(plain.Close(again), 0);
  EXPECT_EQ(GetMemoryReadOps().Close(memory), 0);
}

TEST_F(FileAccess, PlainOpenMatchesNamesIgnoringCaseAndRefusesDirectories) {
  ASSERT_TRUE(WriteBytes("Vyk/Img/Logo.PNG", Bytes("png!")));
  std::vector<uint8_t> out;
  const VfsTable& plain = GetPlainVfsTable();
  SetVfsTable(&plain);
  EXPECT_TRUE(ReadThroughVfs("vyk/img/logo.png", out));
  EXPECT_EQ(out, Bytes("png!"));
  EXPECT_TRUE(ReadThroughVfs("VYK/IMG/LOGO.PNG", out));
  EXPECT_FALSE(ReadThroughVfs("vyk/img/missing.png", out));
  // Directories are refused whatever the case of the name, and so is the empty path.
  EXPECT_EQ(plain.Open(u"Vyk/Img", 0, 1, 0), 0u);
  EXPECT_EQ(plain.Open(u"vyk/img", 0, 1, 0), 0u);
  EXPECT_EQ(plain.Open(u"", 0, 1, 0), 0u);
  SetVfsTable(nullptr);
}

TEST_F(FileAccess, MakeFullPathFoldsComponents) {
  const std::u16string base = u"/home/u/game";
  struct Case {
    const char16_t* path;
    const char16_t* full;
  };
  // For example, "a/./b/../c.png" drops ".", then ".." removes b, giving a/c.png under the base;
  // backslashes count as separators, repeated slashes collapse, and a trailing slash is dropped.
  const Case cases[] = {
      {u"a/./b/../c.png", u"/home/u/game/a/c.png"},
      {u"/x.png", u"/x.png"},
      {u"//srv/share/f", u"/srv/share/f"},
      {u"Vyk//img/logo.png", u"/home/u/game/Vyk/img/logo.png"},
      {u"Vyk\\img\\logo.png", u"/home/u/game/Vyk/img/logo.png"},
      {u"../../../../../etc", u"/etc"},  // never above the root
      {u"a/", u"/home/u/game/a"},
      {u"", u"/home/u/game"},
      {u"..", u"/home/u"},
  };
  for (const Case& c : cases) {
    std::u16string out;
    ASSERT_TRUE(MakeFullPath(c.path, out, &base)) << Kit::Utf16ToUtf8(c.path);
    EXPECT_EQ(Kit::Utf16ToUtf8(out), Kit::Utf16ToUtf8(c.full)) << Kit::Utf16ToUtf8(c.path);
  }
  // The working directory is the default base; a too small buffer is refused.
  std::u16string out;
  ASSERT_TRUE(MakeFullPath(u"x", out));
  EXPECT_EQ(Kit::Utf16ToUtf8(out), dir_ + "/x");
  char16_t small[4];
  // sizeof small is 8 bytes, four char16_t, while "/home/u/game/abc" needs 17 units with its
  // terminator, so it fails; 64 units are enough.
  EXPECT_EQ(MakeFullPath(u"abc", small, sizeof small, base.c_str()), -1);
  char16_t enough[64];
  EXPECT_EQ(MakeFullPath(u"abc", enough, sizeof enough, base.c_str()), 0);
  EXPECT_EQ(std::u16string(enough), u"/home/u/game/abc");
  // A component longer than the limit is refused.
  EXPECT_FALSE(MakeFullPath(std::u16string(VFS_COMPONENT_MAX + 1, u'a'), out, &base));
}

TEST(PathHelpers, SplitAndRelative) {
  struct SplitCase {
    const char16_t* path;
    const char16_t* directory;
    const char16_t* name;
  };
  // A colon splits like a separator; with no separator the directory is empty, and with a trailing
  // one the name is empty.
  const SplitCase splits[] = {
      {u"C:file.png", u"C", u"file.png"},
      {u"a/b\\c.x", u"a/b", u"c.x"},
      {u"plain", u"", u"plain"},
      {u"dir/", u"dir", u""},
  };
  for (const SplitCase& c : splits) {
    std::u16string name, directory;
    SplitDirAndFileName(c.path, &name, &directory);
    EXPECT_EQ(directory, c.directory);
    EXPECT_EQ(name, c.name);
  }
  std::u16string name, extension;
  // The extension follows the last dot of the file name only, so the dot in "dir.v2" never counts,
  // as the README case shows.
  SplitFileNameAndExtension(u"dir.v2/model.tar.mv1", &name, &extension);
  EXPECT_EQ(name, u"model.tar");
  EXPECT_EQ(extension, u"mv1");
  SplitFileNameAndExtension(u"dir.v2/README", &name, &extension);
  EXPECT_EQ(name, u"README");
  EXPECT_EQ(extension, u"");

  EXPECT_EQ(MakeRelativePath(u"/g/Vyk/model/tex/a.png", u"/g/Vyk/model"), u"tex/a.png");
  EXPECT_EQ(MakeRelativePath(u"/g/Vyk/model/a.png", u"/g/Vyk/model"), u"a.png");
  // From /g/Vyk/model/sub the path climbs two levels to /g/Vyk, then descends into img.
  EXPECT_EQ(MakeRelativePath(u"/g/Vyk/img/a.png", u"/g/Vyk/model/sub"), u"../../img/a.png");
  EXPECT_EQ(WideStringLength(u"abc"), 3u);
  EXPECT_EQ(WideStringLength(nullptr), 0u);
}

TEST_F(FileAccess, EnableArchivesSwitchesOnlyTheDefaultTable) {
  // Start: the archive-aware set is the default; enabling again changes nothing.
  EXPECT_EQ(GetVfsTable().Open, GetArchiveVfsTable().Open);
  EXPECT_EQ(IsDefaultVfsTable(), 1);
  EnableArchives(1);
  EXPECT_EQ(GetVfsTable().Open, GetArchiveVfsTable().Open);
  // Off with the default table installed: the plain set.
  EnableArchives(0);
  EXPECT_EQ(GetVfsTable().Open, GetPlainVfsTable().Open);
  EXPECT_EQ(IsDefaultVfsTable(), 1);
  // A caller's own table survives a mode change.
  VfsTable custom = GetPlainVfsTable();
  // Tell returning 42 marks the custom table; VfsTell(0) giving 42 after EnableArchives(1) shows
  // the custom table stayed installed.
  custom.Tell = [](VfsHandle) -> int64_t { return 42; };
  SetVfsTable(&custom);
  EXPECT_EQ(IsDefaultVfsTable(), 0);
  EnableArchives(1);
  EXPECT_EQ(VfsTell(0), 42);
  SetVfsTable(nullptr);
  EXPECT_EQ(GetVfsTable().Open, GetArchiveVfsTable().Open);
  // The first initialisation succeeds, a second is refused.
  EXPECT_EQ(InitializeFileAccess(), 0);
  EXPECT_EQ(InitializeFileAccess(), -1);
  // Pairs with the successful InitializeFileAccess above.
  ShutdownFileAccess();
}

TEST_F(FileAccess, KitAssetReadsGoThroughTheLayer) {
  // After EnableArchives the kit's asset reader finds entries inside archives.
  ArchiveWriter writer;
  writer.AddFile("img/a.txt", Bytes("from the archive"), EntryCoding::Lz);
  ASSERT_TRUE(writer.WriteTo(dir_ + "/Vyk.dat"));
  std::vector<uint8_t> out;
  // Works without any setup because the archive table is the default.
  ASSERT_TRUE(Kit::ReadAssetFile("Vyk/img/a.txt", out));
  EXPECT_EQ(out, Bytes("from the archive"));
  EXPECT_FALSE(Kit::ReadAssetFile("Vyk/img/none.txt", out));
}

TEST_F(FileAccess, PlainSearchListsMatchingNames) {
  ASSERT_TRUE(WriteBytes("d/one.png", Bytes("1")));
  ASSERT_TRUE(WriteBytes("d/two.png", Bytes("22")));
  ASSERT_TRUE(WriteBytes("d/three.txt", Bytes("333")));
  FindInfo info;
  // A non-negative search handle carries the first match in info; each later match comes from
  // PlainFindNext until it stops returning 0.
  int64_t search = PlainFindFirst(u"d/*.png", &info);
  ASSERT_GE(search, 0);
  std::vector<std::string> names{Kit::Utf16ToUtf8(info.name)};
  while (PlainFindNext(search, &info) == 0) names.push_back(Kit::Utf16ToUtf8(info.name));
  EXPECT_EQ(PlainFindClose(search), 0);
  // Sorted because the test does not rely on listing order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.png", "two.png"}));
  EXPECT_EQ(PlainFindFirst(u"d/*.bmp", &info), -1);
  // Once closed, the search handle is refused.
  EXPECT_EQ(PlainFindClose(search), -1);
}

}  // namespace
