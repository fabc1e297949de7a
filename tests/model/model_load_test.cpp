// The load path: path splitting, foreground and background loads, the reader chain.
#include <filesystem>
#include <thread>

#include "tests/model/model_fixture.h"

using namespace model_test;
using namespace ModelWriter;

namespace {

// Converts UTF-16 results to UTF-8 so gtest can compare them with narrow literals and print them
// in failure messages.
std::string U8(const std::u16string& s) { return Kit::Utf16ToUtf8(s); }

TEST_F(ModelTest, SplitModelPathSeparatesNameAndAbsoluteFolder) {
  std::string cwd = std::filesystem::current_path().string();
  // Relative paths resolve against the working directory, so the expected folders are built from
  // cwd. Backslash separators in a relative path come back as forward slashes. A drive path keeps
  // its own form, with or without a backslash. A file directly under "/" gives an empty folder.
  // Only the last dot ends the name, so two.dots.mv1 gives two.dots.
  struct Case {
    std::u16string path;
    std::string name, folder;
  } cases[] = {
      {u"model.mv1", "model", cwd},
      {u"noext", "noext", cwd},
      {u"a/b/m.mv1", "m", cwd + "/a/b"},
      {u"a\\b\\m.x", "m", cwd + "/a/b"},
      {u"C:\\m.mv1", "m", "C:\\"},
      {u"C:m.mv1", "m", "C:"},
      {u"/abs/dir/two.dots.mv1", "two.dots", "/abs/dir"},
      {u"/m.mv1", "m", ""},
  };
  for (const Case& c : cases) {
    std::u16string name, folder;
    Kit::SplitModelPath(c.path, name, folder);
    EXPECT_EQ(U8(name), c.name) << U8(c.path);
    EXPECT_EQ(U8(folder), c.folder) << U8(c.path);
  }
}

TEST_F(ModelTest, UnknownFormatLeavesNoHandle) {
  // 200 bytes of 0x41 are taken by no reader. The load must return -1 and leave no handle behind.
  std::vector<uint8_t> junk(200, 0x41);
  EXPECT_EQ(Kit::LoadModelFile(Write("junk.x", junk).c_str()), -1);
  EXPECT_EQ(Kit::CountModelHandles(), 0);
}

TEST_F(ModelTest, NothingLoadsBeforeTheModelSystemStarts) {
  std::string path = WriteModel("m.mv1", MakeTwoFrameQuads());
  // Terminating first shows that LoadModelFile checks whether the system is running. Initialising
  // again lets the same file load.
  Kit::TerminateModelSystem();
  EXPECT_EQ(Kit::LoadModelFile(path.c_str()), -1);
  Kit::InitModelSystem();
  EXPECT_GE(Kit::LoadModelFile(path.c_str()), 0);
}

TEST_F(ModelTest, BackgroundLoadHandsOutTheHandleAtOnce) {
  std::string path = WriteModel("m.mv1", MakeTwoFrameQuads());
  // With background loading on, a handle is returned before the file is read, so even a missing
  // file gets one. The failure shows only after WaitForPendingLoads: the handle is gone, and
  // FindModel, DuplicateModel and ReleaseModel all refuse it.
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle good = Kit::LoadModelFile(path.c_str());
  Kit::ObjectHandle missing = Kit::LoadModelFile((dir_ / "missing.mv1").string().c_str());
  // Turning the option off affects only later calls. The two loads already queued still finish
  // during the wait.
  Kit::SetBackgroundLoading(0);
  ASSERT_GE(good, 0);
  ASSERT_GE(missing, 0) << "the handle exists before the file is read";
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::CountPendingLoads(), 0);
  ASSERT_NE(Kit::FindModel(good), nullptr);
  EXPECT_EQ(Kit::FindModel(good)->base->frameCount, 2);
  EXPECT_EQ(Kit::FindModel(missing), nullptr);
  EXPECT_EQ(Kit::DuplicateModel(missing), -1);
  EXPECT_EQ(Kit::ReleaseModel(missing), -1);
  EXPECT_NE(Log().find("Model File Open Error"), std::string::npos);
  EXPECT_EQ(Kit::CountModelHandles(), 1);
}

TEST_F(ModelTest, PendingModelCountsAsNotYetThere) {
  // A model whose load has not ended cannot be duplicated; releasing it waits for the load.
  std::string path = WriteModel("big.mv1", MakeSkinnedModel(4000, 8, 4, 30));
  Kit::SetBackgroundLoading(1);
  Kit::ObjectHandle h = Kit::LoadModelFile(path.c_str());
  Kit::SetBackgroundLoading(0);
  ASSERT_GE(h, 0);
  // FindModelAnyState reaches the model even while it is loading, so its loading flag can be read.
  Kit::Model* raw = Kit::FindModelAnyState(h);
  ASSERT_NE(raw, nullptr);
  if (raw->loading) EXPECT_EQ(Kit::DuplicateModel(h), -1);
  // The release succeeds at once. The handle and base counts reach zero only after the pending
  // load is drained.
  EXPECT_EQ(Kit::ReleaseModel(h), 0);
  Kit::WaitForPendingLoads();
  EXPECT_EQ(Kit::CountModelHandles(), 0);
  EXPECT_EQ(Kit::CountModelBaseHandles(), 0);
}

TEST_F(ModelTest, ManyBackgroundLoadsAtOnceAllArrive) {
  std::vector<std::string> paths;
  for (int i = 0; i < 6; ++i) {
    // Each file gets its own triangle count (200, 250, ... 450) and root frame name, so every
    // handle can be matched to its file.
    Description d = MakeSkinnedModel(200 + 50 * i, 4, 2, 8);
    d.frames[0].name = "body" + std::to_string(i);
    paths.push_back(WriteModel("m" + std::to_string(i) + ".mv1", d));
  }
  Write("tex.png", MakePicture(4, 4, 1, 2, 3, 255));
  paths.push_back(WriteModel("quads.mv1", MakeTwoFrameQuads()));
  Kit::SetBackgroundLoading(1);
  std::vector<Kit::ObjectHandle> handles;
  // Three rounds of the seven files put 21 loads in flight together. Handle i comes from paths[i %
  // 7].
  for (int round = 0; round < 3; ++round)
    for (const std::string& p : paths) handles.push_back(Kit::LoadModelFile(p.c_str()));
  Kit::SetBackgroundLoading(0);
  Kit::WaitForPendingLoads();
  for (size_t i = 0; i < handles.size(); ++i) {
    Kit::Model* m = Kit::FindModel(handles[i]);
    ASSERT_NE(m, nullptr) << i;
    size_t which = i % paths.size();
    if (which < 6) {
      EXPECT_EQ(Kit::Utf16ToUtf8(m->base->frames[0].name), "body" + std::to_string(which));
      EXPECT_EQ(m->base->triangleTotal, static_cast<int>(200 + 50 * which));
    } else {
      EXPECT_EQ(m->base->textures[0].width, 4);
    }
  }
  // Every load gets its own base, even for the same file: 21 bases for 21 handles.
  EXPECT_EQ(Kit::CountModelBaseHandles(), static_cast<int>(handles.size()));
}

}  // namespace
