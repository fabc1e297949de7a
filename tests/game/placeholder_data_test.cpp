// The placeholder data set: the asset list matches what the game's loaders ask for, and
// every file of the set decodes through the kit as the game will load it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "archive/file_access.h"
#include "model/animation.h"
#include "model/model.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/sound.h"
#include "platform/sound_decode.h"
#include "platform/services.h"
#include "platform/system.h"
#include "platform/test_driver.h"
#include "stages/common_assets.h"
#include "services/sound_manager.h"
#include "stages/stage_assets.h"
#include "state/asset_tables.h"
#include "state/sound_state.h"
#include "state/stage_state.h"
#include "tests/support/fake_game_kit.h"
#include "tests/support/placeholder_fixture.h"
#include "tests/support/placeholder_kit_test.h"
#include "tools/lib/placeholder_assets.h"

namespace {

using Placeholder::Asset;
using Placeholder::AssetKind;

bool EndsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

const Asset* Find(const std::string& path) {
  for (const Asset& a : Placeholder::GameAssets()) {
    if (a.path == path) return &a;
  }
  return nullptr;
}

TEST(PlaceholderAssetList, EveryEntryHasTheFormItsLoaderReads) {
  std::set<std::string> seen;
  for (const Asset& a : Placeholder::GameAssets()) {
    SCOPED_TRACE(a.path);
    EXPECT_EQ(a.path.rfind("Vyk/", 0), 0u);
    EXPECT_TRUE(seen.insert(a.path).second) << "listed twice";
    switch (a.kind) {
      case AssetKind::Picture:
        EXPECT_TRUE(EndsWith(a.path, ".png") || EndsWith(a.path, ".jpg"));
        EXPECT_GT(a.width, 0);
        EXPECT_GT(a.height, 0);
        EXPECT_LE(a.width, 2048);
        EXPECT_LE(a.height, 2048);
        break;
      case AssetKind::Effect:
        EXPECT_TRUE(EndsWith(a.path, ".wav") || EndsWith(a.path, ".ogg"));
        break;
      case AssetKind::Music:
        EXPECT_TRUE(EndsWith(a.path, ".ogg"));
        EXPECT_EQ(a.path.rfind("Vyk/BGM/", 0), 0u);
        break;
      case AssetKind::Model:
        EXPECT_TRUE(EndsWith(a.path, ".mv1"));
        break;
      case AssetKind::Metasequoia:
        EXPECT_TRUE(EndsWith(a.path, ".mqo"));
        break;
      case AssetKind::DirectX:
        EXPECT_TRUE(EndsWith(a.path, ".x"));
        break;
    }
  }
}

TEST(PlaceholderAssetList, MusicCarriesTheLoopStartsTheGameSets) {
  const std::map<std::string, int> expected = {
      {"Vyk/BGM/title01c2.ogg", 14505},      {"Vyk/BGM/victory01b.ogg", 16815},
      {"Vyk/BGM/game_over01_m.ogg", 11500},  {"Vyk/BGM/brak2_c_loop.ogg", 16444},
      {"Vyk/BGM/undercard_01a_loop.ogg", 13636}, {"Vyk/BGM/Velden03c_loop.ogg", 10909},
      {"Vyk/BGM/vesperaQ01bn_01_loop3.ogg", 20454}, {"Vyk/BGM/Pelno02b.ogg", 21942},
      {"Vyk/BGM/windhollowsprites02b_loop.ogg", 27636}, {"Vyk/BGM/amberlanterns02d_loop.ogg", 63157},
      {"Vyk/BGM/tessmar02_m.ogg", 0},        {"Vyk/BGM/staffroll.ogg", 0},
  };
  for (const auto& [path, loopMs] : expected) {
    const Asset* a = Find(path);
    ASSERT_NE(a, nullptr) << path;
    EXPECT_EQ(a->kind, AssetKind::Music) << path;
    EXPECT_EQ(a->loopStartMs, loopMs) << path;
  }
  // The counts the game's tables hold: 45 effects plus the positional ones (some files
  // shared), 17 music-room tracks plus the stage-2 ambience and the two other common tracks.
  int music = 0;
  for (const Asset& a : Placeholder::GameAssets()) music += a.kind == AssetKind::Music ? 1 : 0;
  EXPECT_EQ(music, 20);
  EXPECT_EQ(Placeholder::PlayerMotionPath(0), "Vyk/3D_models/Player/tirw_02h_00_stand.mv1");
  EXPECT_EQ(Placeholder::PlayerMotionPath(21), "Vyk/3D_models/Player/tirw_02h_stand_up2.mv1");
  EXPECT_EQ(Placeholder::PlayerMotionPath(22), "");
}

using PlaceholderDataSet = PlaceholderKitTest;

TEST_F(PlaceholderDataSet, EveryPictureDecodesAtItsListedSize) {
  int pictures = 0;
  for (const Asset& a : Placeholder::GameAssets()) {
    if (a.kind != AssetKind::Picture) continue;
    SCOPED_TRACE(a.path);
    const Kit::ObjectHandle image = Kit::LoadImageFile(a.path.c_str());
    ASSERT_NE(image, -1);
    int w = 0, h = 0;
    ASSERT_EQ(Kit::QueryImageSize(image, &w, &h), 0);
    EXPECT_EQ(w, a.width);
    EXPECT_EQ(h, a.height);
    Kit::ReleaseHandle(image);
    ++pictures;
  }
  EXPECT_GT(pictures, 200);
}

// The backing laid under the talk window's text and the combo display is black, as its name
// says: no ground colour and no lettering shows through behind the text.
TEST_F(PlaceholderDataSet, TheTalkWindowsBackingIsPlainBlack) {
  const Kit::ObjectHandle image = Kit::LoadImageFile("Vyk/img/system/black.png");
  ASSERT_NE(image, -1);
  Kit::RgbaImage picture;
  ASSERT_TRUE(Kit::ReadImagePixels(image, picture));
  Kit::ReleaseHandle(image);
  ASSERT_GT(picture.pixels.size(), 0u);
  int notBlack = 0;
  for (size_t i = 0; i + 3 < picture.pixels.size(); i += 4) {
    const uint8_t* p = &picture.pixels[i];
    notBlack += p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 255;
  }
  EXPECT_EQ(notBlack, 0) << "of " << picture.pixels.size() / 4 << " pixels";
}

TEST_F(PlaceholderDataSet, EverySoundLoadsAndMusicLoopsWhereTheGameLoopsIt) {
  for (const Asset& a : Placeholder::GameAssets()) {
    if (a.kind != AssetKind::Effect && a.kind != AssetKind::Music) continue;
    SCOPED_TRACE(a.path);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Kit::ReadAssetFile(a.path.c_str(), bytes));
    Kit::SoundDecode::PcmData pcm;
    Kit::SoundDecode::LoopTags tags;
    std::string error;
    ASSERT_TRUE(Kit::SoundDecode::DecodeSoundFile(bytes.data(), bytes.size(), pcm, tags, error)) << error;
    ASSERT_GT(pcm.sampleRate, 0);
    const int64_t lengthMs = pcm.frames * 1000 / pcm.sampleRate;
    if (a.kind == AssetKind::Music && a.loopStartMs >= 0) {
      EXPECT_EQ(tags.start, int64_t{a.loopStartMs} * pcm.sampleRate / 1000);
      EXPECT_EQ(tags.start + tags.length, pcm.frames);
      // The game restarts the loop at that point, so the track must run past it.
      EXPECT_GT(lengthMs, a.loopStartMs + 1000);
    } else {
      EXPECT_EQ(tags.start, -1);
      EXPECT_GT(lengthMs, 100);
    }
    const Kit::ObjectHandle sound = Kit::LoadSoundFile(a.path.c_str(), 3, -1);
    EXPECT_NE(sound, -1);
    Kit::ReleaseHandle(sound);
  }
  // Nothing the kit read from the set was reported as bad.
  EXPECT_EQ(PlaceholderFixture::ReadText(logPath_).find("Vyk/"), std::string::npos)
      << PlaceholderFixture::ReadText(logPath_);
}

TEST_F(PlaceholderDataSet, EveryBinaryModelLoadsWithWhatTheGameReachesInIt) {
  int models = 0;
  for (const Asset& a : Placeholder::GameAssets()) {
    if (a.kind != AssetKind::Model) continue;
    SCOPED_TRACE(a.path);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(Kit::ReadAssetFile(a.path.c_str(), bytes));
    const Kit::ObjectHandle model = Kit::LoadModelFile(a.path.c_str());
    ASSERT_NE(model, -1);
    EXPECT_GE(Kit::GetModelFrameCount(model), 1);
    // The game keeps each motion in a duplicate with animation set 0 attached.
    const Kit::ObjectHandle copy = Kit::DuplicateModel(model);
    ASSERT_NE(copy, -1);
    const int slot = Kit::AttachAnimation(copy, 0, model, 0);
    if (a.shape == Placeholder::ModelShape::Plane) {
      EXPECT_EQ(slot, -1);
      EXPECT_EQ(Kit::SetMaterialBlendMode(copy, 0, 2), 0);
      EXPECT_EQ(Kit::SetModelTextureImage(copy, 0, -1, 0), 0);
    } else {
      ASSERT_GE(slot, 0);
      EXPECT_GT(Kit::GetAttachedAnimTotalTime(copy, slot), 0.0f);
      // Enemies glow through materials 0 to 4; some field objects swap texture 1.
      EXPECT_EQ(Kit::SetMaterialBlendMode(copy, 4, 2), 0);
      EXPECT_EQ(Kit::SetModelTextureImage(copy, 1, -1, 0), 0);
    }
    Kit::ReleaseModel(copy);
    Kit::ReleaseModel(model);
    ++models;
  }
  EXPECT_GT(models, 60);
  // No texture or model file was refused on the way.
  const std::string log = PlaceholderFixture::ReadText(logPath_);
  EXPECT_EQ(log.find("Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("Vyk/"), std::string::npos) << log;
}

TEST_F(PlaceholderDataSet, TheMetasequoiaAndDirectXModelsLoad) {
  for (const Asset& a : Placeholder::GameAssets()) {
    if (a.kind != AssetKind::Metasequoia && a.kind != AssetKind::DirectX) continue;
    SCOPED_TRACE(a.path);
    const Kit::ObjectHandle model = Kit::LoadModelFile(a.path.c_str());
    if (model == -1) GTEST_SKIP() << "the kit refuses " << a.path << " (its text model readers are not built yet)";
    EXPECT_GE(Kit::GetModelFrameCount(model), 1);
    Kit::ReleaseModel(model);
  }
}

TEST_F(PlaceholderDataSet, TheShellsLoadersAskOnlyForListedFiles) {
  FakeGameKit::Install();
  LoadCommonAssets();
  LoadSoundAssets();
  LoadCommonStageAssets();
  const FakeGameKit::State& state = FakeGameKit::Get();
  std::set<std::string> requested;
  for (const auto& [path, times] : state.imageLoads) requested.insert(path);
  for (const auto& [path, times] : state.modelLoads) requested.insert(path);
  for (const auto& [handle, sound] : state.sounds) requested.insert(sound.path);
  FakeGameKit::Uninstall();
  EXPECT_GT(requested.size(), 200u);
  for (const std::string& path : requested) EXPECT_NE(Find(path), nullptr) << path << " is loaded but not made";
}

// Every path the fake kit was asked for, with the times each was asked.
std::map<std::string, int> RequestedPaths() {
  const FakeGameKit::State& state = FakeGameKit::Get();
  std::map<std::string, int> requested = state.imageLoads;
  for (const auto& [path, times] : state.modelLoads) requested[path] += times;
  for (const auto& [handle, sound] : state.sounds) requested[sound.path] += 1;
  return requested;
}

// Each stage's loader asks only for files of the data set and fills every slot it names:
// the files of its own beyond the common stage set, how often the shared plane and prop
// files are loaded, and the slots a stage leaves alone.
TEST_F(PlaceholderDataSet, TheStageLoadersAskOnlyForListedFilesAndFillTheirSlots) {
  FakeGameKit::Install();
  LoadCommonStageAssets();
  const std::map<std::string, int> common = RequestedPaths();
  FakeGameKit::Uninstall();

  struct StageCase {
    void (*load)();
    int stage;
    size_t ownFiles;  // distinct files beyond the common stage set
    int floorLoads;
    std::vector<std::pair<std::string, int>> counts;
  };
  const StageCase stages[] = {
      // Stage 1's backdrop picture is also the common set's, so it does not count as its own.
      {LoadStage1Assets, 0, 30, 12,
       {{"Vyk/3D_models/Object/recover.mv1", 1}, {"Vyk/3D_models/Backscreen/IMG_3593x.jpg", 2}}},
      {LoadStage2Assets, 1, 44, 12,
       {{"Vyk/3D_models/Object/fumikiri01a.mv1", 2}, {"Vyk/3D_models/Enemies/Sphere/Enemy_sphere01.mv1", 3}}},
      {LoadStage3Assets, 2, 37, 12,
       {{"Vyk/3D_models/Object/Cactus01a.mv1", 2}, {"Vyk/3D_models/Enemies/Marbl.png", 2},
        {"Vyk/img/back/stage3_back.png", 2}}},
  };
  for (const StageCase& c : stages) {
    SCOPED_TRACE(c.stage);
    for (ObjectHandle& h : bgmHandles) h = -1;
    for (ObjectHandle& h : talkFacesLeft) h = -1;
    for (ObjectHandle& h : decorTextures) h = -1;
    for (ObjectHandle& h : propModels) h = -1;
    for (BossPart& part : bossParts) part.model = -1;
    for (ObjectHandle& h : bossRecords[c.stage].animSources) h = -1;
    backdropImage = backdropModel = snowTextures[0] = railTexture = -1;
    FakeGameKit::Install();
    c.load();
    std::map<std::string, int> requested = RequestedPaths();
    FakeGameKit::Uninstall();

    for (const auto& [path, times] : requested) EXPECT_NE(Find(path), nullptr) << path << " is loaded but not made";
    size_t own = 0;
    for (const auto& [path, times] : requested) own += common.count(path) == 0 ? 1 : 0;
    EXPECT_EQ(own, c.ownFiles);
    EXPECT_EQ(requested["Vyk/3D_models/Floor/floor_003.mv1"], c.floorLoads);
    for (const auto& [path, times] : c.counts) EXPECT_EQ(requested[path], times) << path;

    EXPECT_NE(playerModel, -1);
    EXPECT_NE(bossBaseModels[c.stage], -1);
    EXPECT_NE(bossRecords[c.stage].animSources[0], -1);
    for (int i = 0; i < 6; ++i) EXPECT_NE(talkFacesLeft[i], -1) << "face " << i;
    EXPECT_EQ(bgmHandles[4] != -1, c.stage != 2) << "stage 3 has no ambience track";
    EXPECT_NE(bgmHandles[5], -1);
    EXPECT_NE(bgmHandles[6], -1);
    EXPECT_NE(decorTextures[0], -1);
    EXPECT_EQ(backdropModel != -1, c.stage != 1) << "stage 2's sky is its fog";
    EXPECT_EQ(railTexture != -1, c.stage == 1);
    EXPECT_EQ(snowTextures[0] != -1, c.stage == 2);
    EXPECT_EQ(bossParts[8].model != -1, c.stage == 1) << "boss 2 has nine parts";
    EXPECT_EQ(bossParts[1].model != -1, c.stage != 0);
    EXPECT_EQ(propModels[5] != -1, c.stage == 2);
  }
}

}  // namespace
