#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/services.h"
#include "shell/key_bindings.h"
#include "shell/program_entry.h"
#include "shell/sound_manager.h"
#include "shell/screens.h"
#include "shell_fixture.h"

namespace {

using Kit::TestDriver::PresentCount;
using Kit::TestDriver::SetKey;

std::vector<uint8_t> DefaultConfigBytes() {
  ConfigRecord saved = config;
  std::memset(&config, 0, sizeof(config));
  SetDefaultConfig();
  std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&config), reinterpret_cast<uint8_t*>(&config) + 32);
  config = saved;
  return bytes;
}

// Present counts at which the title started (each SetupTitleScene call).
std::vector<int64_t>* titleStarts;

void WatchTitleStarts(std::vector<int64_t>& starts) {
  titleStarts = &starts;
  StandIn::SetObserver([](const std::string& name) {
    if (name == "SetupTitleScene") titleStarts->push_back(PresentCount());
  });
}

// The stages are played by their own tests; here each is taken as cleared.
void QueueStagesCleared() {
  for (const char* screen : {"RunTutorial", "RunStage1", "RunStage2", "RunStage3"}) {
    StandIn::QueueResults(screen, {SCENE_NEXT});
  }
}

std::vector<std::string> CallsWithout(std::initializer_list<const char*> skip) {
  std::vector<std::string> out;
  for (const std::string& c : StandIn::Calls()) {
    if (std::find(skip.begin(), skip.end(), c) == skip.end()) out.push_back(c);
  }
  return out;
}

using Program = ProgramTest;

TEST_F(Program, SplashRuns361FramesThenEscOnTheTitleWritesTheConfigAndEnds) {
  std::vector<int64_t> starts;
  WatchTitleStarts(starts);
  SetFrameScript([](int64_t) {
    if (PresentCount() > 370) SetKey(0x01, true);
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(starts, (std::vector<int64_t>{361}));
  EXPECT_FALSE(Kit::IsKitInitialized());
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes());
  EXPECT_FALSE(std::filesystem::exists(PathOf("save.dat"))) << "not written at exit";
}

TEST_F(Program, SplashIsSkippedOnReleaseAfterFrame30) {
  struct Case {
    int key;      // scan code, or -1 for pad button 0, -2 for pad button 1
    int release;  // first splash frame without the input
    int64_t splashFrames;
  };
  const Case cases[] = {
      {0x2C, 20, 361}, {0x2C, 31, 361}, {0x2C, 32, 32}, {0x2D, 100, 100}, {-1, 50, 50}, {-2, 200, 200}, {0x10, 60, 361},
  };
  for (const Case& c : cases) {
    ResetSharedRecords();
    FreshStandIns();
    Kit::TestDriver::Enable();
    SetFrameScript(nullptr);
    std::vector<int64_t> starts;
    WatchTitleStarts(starts);
    static Case current;
    current = c;
    Kit::TestDriver::SetPadCount(1);
    SetFrameScript([](int64_t) {
      const int64_t frame = PresentCount() + 1;  // the splash frame about to run
      const bool held = frame < current.release;
      Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
      if (current.key == -1) pad.buttons[0] = held ? 0x80 : 0;
      if (current.key == -2) pad.buttons[1] = held ? 0x80 : 0;
      Kit::TestDriver::SetPadState(1, pad);
      if (current.key >= 0) SetKey(current.key, held);
      if (frame > 400) SetKey(0x01, true);
    });
    EXPECT_EQ(WinMain(), 0);
    ASSERT_FALSE(starts.empty());
    EXPECT_EQ(starts[0], c.splashFrames) << "key " << c.key << " released at " << c.release;
  }
}

// Started where there is no game data, the game says so once on standard error and in
// the log, and goes on; with the data folder or its archive (any case) it says nothing.
TEST_F(Program, MissingGameDataIsReportedOnce) {
  namespace fs = std::filesystem;
  const fs::path oldDir = fs::current_path();
  const fs::path dir = fs::path(root_) / "game";
  const struct {
    const char* present;  // nullptr: an empty folder
    bool folder;
    bool reported;
  } cases[] = {
      {nullptr, false, true}, {"Vyk", true, false}, {"vyk", true, false},
      {"Vyk.dat", false, false}, {"VYK.DAT", false, false}, {"Vyk.txt", false, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (c.present && c.folder) fs::create_directories(dir / c.present);
    if (c.present && !c.folder) WriteBytes((dir / c.present).string(), "x", 1);
    fs::current_path(dir);
    Kit::SetLogPath((dir / "Log.txt").string());
    Kit::TestDriver::Enable();
    SetFrameScript([](int64_t) { SetKey(0x01, PresentCount() >= 3); });
    testing::internal::CaptureStderr();
    const int result = WinMain();
    const std::string err = testing::internal::GetCapturedStderr();
    Kit::SetLogPath("");
    fs::current_path(oldDir);
    EXPECT_EQ(result, 0);
    const std::vector<uint8_t> logBytes = ReadBytes((dir / "Log.txt").string());
    const std::string log(logBytes.begin(), logBytes.end());
    const std::string message = "No game data found in the working directory " + dir.string();
    const auto count = [&](const std::string& text) {
      size_t n = 0;
      for (size_t at = text.find(message); at != std::string::npos; at = text.find(message, at + 1)) n += 1;
      return n;
    };
    const char* what = c.present ? c.present : "empty folder";
    EXPECT_EQ(count(err), c.reported ? 1u : 0u) << what << ": " << err;
    EXPECT_EQ(count(log), c.reported ? 1u : 0u) << what << ": " << log;
    if (c.reported) {
      EXPECT_NE(err.find("scripts/run-game.sh"), std::string::npos) << err;
    }
  }
}

TEST_F(Program, TheGameKeepsNoRecordOfStandInCalls) {
  // As the game starts: nothing asked for a record. The story's prologue calls stand-ins
  // every frame for 300 frames; the record stays empty.
  StandIn::Reset();
  StandIn::QueueResults("RunTitleMenu", {TITLE_ITEM_STORY});
  static int calls;
  calls = 0;
  StandIn::SetObserver([](const std::string&) { calls += 1; });
  SetFrameScript([](int64_t) {
    SetKey(0x2C, PresentCount() == 400);
    SetKey(0x01, PresentCount() >= 700);
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_GT(calls, 300);
  EXPECT_TRUE(StandIn::Calls().empty()) << StandIn::Calls().size() << " calls recorded";

  // A queued result is still served without a record.
  StandIn::QueueResults("Probe", {7});
  EXPECT_EQ(StandIn::Called("Probe", 0), 7);
  EXPECT_EQ(StandIn::Called("Probe", 0), 0);
  EXPECT_TRUE(StandIn::Calls().empty());
  StandIn::SetRecording(true);
  StandIn::Called("Probe", 0);
  EXPECT_EQ(StandIn::Calls(), std::vector<std::string>{"Probe"});
}

TEST_F(Program, EscDuringTheSplashWritesTheDefaultConfigAndEnds) {
  SetFrameScript([](int64_t) {
    if (PresentCount() == 40) SetKey(0x01, true);
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(PresentCount(), 41);
  EXPECT_TRUE(std::find(StandIn::Calls().begin(), StandIn::Calls().end(), "SetupTitleScene") ==
              StandIn::Calls().end());
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes());
}

TEST_F(Program, SavedWindowSettingsAreAppliedAtBoot) {
  MakeFolder();
  ConfigRecord saved{};
  saved.talkScenes = 0;
  saved.screenMode = SCREEN_MODE_WINDOW;
  saved.aimMode = AIM_MODE_HOLD;
  saved.bgmVolume = 0.25f;
  saved.seVolume = 0.5f;
  saved.windowScale = 0.5;
  WriteBytes(PathOf("config.dat"), &saved, sizeof(saved));
  SetFrameScript([](int64_t) { SetKey(0x01, true); });
  EXPECT_EQ(WinMain(), 0);
  // The scale read back from the window at the end is the one the boot applied.
  EXPECT_EQ(ReadBytes(PathOf("config.dat")),
            std::vector<uint8_t>(reinterpret_cast<uint8_t*>(&saved), reinterpret_cast<uint8_t*>(&saved) + 32));
}

TEST_F(Program, BootsAndQuitsOnTheRealKitWithEveryAssetMissing) {
  FakeShellKit::Uninstall();  // the kit's own image, text and sound calls
  StandIn::QueueResults("RunTitleMenu", {TITLE_ITEM_QUIT});
  SetFrameScript([](int64_t) { Kit::TestDriver::SetKey(0x2C, PresentCount() > 380); });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes());
}

TEST_F(Program, KitThatCannotStartEndsWithMinusOneWritingNothing) {
  setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
  EXPECT_EQ(WinMain(), -1);
  EXPECT_FALSE(std::filesystem::exists(Folder()));
}

TEST_F(Program, TitleIdleTimeoutFadesReloadsAndRestartsTheTitle) {
  std::vector<int64_t> starts;
  WatchTitleStarts(starts);
  // Title frames 1..10801 after the 361 splash frames; the first fade is cut short by Esc
  // on its 10th frame (level 90), the title frame after it lowers the still fading music
  // once more (89) and starts the fade again, which runs from there to black in 88 frames
  // before the reload.
  constexpr int64_t kFirstFade = 361 + 10801;
  SetFrameScript([](int64_t) {
    const int64_t presents = PresentCount();
    SetKey(0x01, presents == kFirstFade + 9 || (presents > kFirstFade + 200));
  });
  EXPECT_EQ(WinMain(), 0);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], 361);
  EXPECT_EQ(starts[1], kFirstFade + 10 + 1 + 88);
  const auto& fake = FakeShellKit::Get();
  EXPECT_EQ(fake.imageLoads.at("Vyk/img/system/logo.png"), 2);
  EXPECT_EQ(fake.releaseAllImages, 1);
  EXPECT_EQ(fake.releaseAllSounds, 1);
  EXPECT_EQ(musicSlot, MUSIC_TITLE) << "the restarted title selects its music again";
}

TEST_F(Program, ConfirmOnTheTitleOpensTheMenuAndItsQuitEndsTheProgram) {
  StandIn::QueueResults("RunTitleMenu", {TITLE_ITEM_QUIT});
  SetFrameScript([](int64_t) { SetKey(0x2D, PresentCount() > 361 + 5); });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(std::count(StandIn::Calls().begin(), StandIn::Calls().end(), "RunTitleMenu"), 1);
  EXPECT_TRUE(std::filesystem::exists(PathOf("config.dat")));
}

using Flow = ShellKitTest;

TEST_F(Flow, TitleMenuDispatch) {
  struct Case {
    int menuResult;
    const char* screen;  // stand-in the result leads to, nullptr none
    int screenResult;
    TitleStep step;
  };
  const Case cases[] = {
      {TITLE_ITEM_OPTIONS, "RunOptionsMenu", SCENE_TITLE, TITLE_STEP_RESTART},
      {TITLE_ITEM_OPTIONS, "RunOptionsMenu", SCENE_QUIT, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_SCORE, "RunHighScoreScreen", SCENE_TITLE, TITLE_STEP_RESTART},
      {TITLE_ITEM_SCORE, "RunHighScoreScreen", SCENE_QUIT, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_TROPHY, "RunExtrasMenu", SCENE_TITLE, TITLE_STEP_RESTART},
      {TITLE_ITEM_TROPHY, "RunExtrasMenu", SCENE_QUIT, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_STORY, "RunStage1", SCENE_TITLE, TITLE_STEP_RESTART},
      {TITLE_ITEM_STORY, "RunStage1", SCENE_QUIT, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_QUIT, nullptr, 0, TITLE_STEP_SHUTDOWN},
      {TITLE_MENU_TIMEOUT, nullptr, 0, TITLE_STEP_RESTART},
      {5, nullptr, 0, TITLE_STEP_STAY},
      {7, nullptr, 0, TITLE_STEP_STAY},
      {-1, nullptr, 0, TITLE_STEP_STAY},
  };
  config.talkScenes = 0;
  config.tutorialPending = 0;
  for (const Case& c : cases) {
    FreshStandIns();
    if (c.screen) StandIn::QueueResults(c.screen, {c.screenResult});
    EXPECT_EQ(DispatchTitleMenuResult(c.menuResult), c.step) << c.menuResult << " " << (c.screen ? c.screen : "");
    if (c.screen) {
      EXPECT_EQ(std::count(StandIn::Calls().begin(), StandIn::Calls().end(), c.screen), 1) << c.screen;
    } else {
      EXPECT_TRUE(StandIn::Calls().empty()) << c.menuResult;
    }
  }
}

TEST_F(Flow, StoryEndingInGameOverRunsTheGameOverSequence) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  ReadSaveFile();
  saveData.accumulatedScore = 100;
  score = 1234;
  StandIn::QueueResults("RunStage1", {SCENE_NEXT});
  StandIn::QueueResults("RunStage2", {SCENE_GAME_OVER});
  EXPECT_EQ(DispatchTitleMenuResult(TITLE_ITEM_STORY), TITLE_STEP_RESTART);
  EXPECT_EQ(CallsWithout({}), (std::vector<std::string>{"RunStage1", "RunStage2"}));
  SaveRecord onDisk{};
  const std::vector<uint8_t> bytes = ReadBytes(PathOf("save.dat"));
  ASSERT_EQ(bytes.size(), sizeof(onDisk));
  std::memcpy(&onDisk, bytes.data(), sizeof(onDisk));
  EXPECT_EQ(onDisk.accumulatedScore, 1334);
  EXPECT_EQ(score, 0);
}

TEST_F(Flow, GameOverSequenceSavesShowsItsPictureAndReloads) {
  LoadSoundAssets();
  ReadSaveFile();
  saveData.accumulatedScore = 7;
  score = 500;
  const int64_t before = PresentCount();
  RunGameOverSequence();
  EXPECT_EQ(PresentCount() - before, 320 + 99);
  SaveRecord onDisk{};
  std::memcpy(&onDisk, ReadBytes(PathOf("save.dat")).data(), sizeof(onDisk));
  EXPECT_EQ(onDisk.accumulatedScore, 507);
  EXPECT_EQ(score, 0);
  const auto& fake = FakeShellKit::Get();
  EXPECT_NE(std::find(fake.soundLog.begin(), fake.soundLog.end(), "start Vyk/BGM/game_over01_m.ogg"),
            fake.soundLog.end());
  EXPECT_EQ(fake.releaseAllImages, 1);
  EXPECT_EQ(fake.releaseAllModels, 1);
  EXPECT_EQ(fake.imageLoads.at("Vyk/img/system/logo.png"), 1);
}

TEST_F(Flow, ClosingTheWindowDuringGameOverSkipsTheReloadButKeepsTheSave) {
  ReadSaveFile();
  score = 9;
  SetFrameScript([](int64_t) {
    if (PresentCount() == 10) Kit::TestDriver::RequestWindowClose();
  });
  RunGameOverSequence();
  EXPECT_EQ(FakeShellKit::Get().releaseAllImages, 0);
  SaveRecord onDisk{};
  std::memcpy(&onDisk, ReadBytes(PathOf("save.dat")).data(), sizeof(onDisk));
  EXPECT_EQ(onDisk.accumulatedScore, 9);
}

TEST_F(Flow, StoryOrderWithTalkScenesAndTutorialOnAndOff) {
  struct Case {
    uint8_t talk, tutorial;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> prologue = {"LoadPrologueAssets", "SetupPrologueScene", "RunPrologueTalk",
                                             "RunPauseMenu",       "RunPrologueTalk",    "RunPauseMenu",
                                             "RunPrologueTalk"};
  const std::vector<std::string> stages = {"RunStage1", "RunStage2", "RunStage3"};
  auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {1, 1, join(join(prologue, {"RunTutorial"}), stages)},
      {1, 0, join(prologue, stages)},
      {0, 1, join({"RunTutorial"}, stages)},
      {0, 0, stages},
  };
  for (const Case& c : cases) {
    FreshStandIns();
    Kit::TestDriver::Enable();
    SetFrameScript(nullptr);
    config.talkScenes = c.talk;
    config.tutorialPending = c.tutorial;
    StandIn::QueueResults("RunPrologueTalk", {1, 1, 0});
    cameraYaw = 0.0;
    cameraPitch = 0.3;
    QueueStagesCleared();
    // The end picture is left by closing the window once the last stage has run.
    StandIn::SetObserver([](const std::string& name) {
      if (name == "RunStage3") Kit::TestDriver::RequestWindowClose();
    });
    EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
    EXPECT_EQ(StandIn::Calls(), c.calls) << int(c.talk) << int(c.tutorial);
    // The end of the prologue puts the camera behind the heroine, level.
    EXPECT_EQ(cameraYaw, c.talk ? 1.57079631765 : 0.0) << int(c.talk);
    EXPECT_EQ(cameraPitch, c.talk ? 0.0 : 0.3) << int(c.talk);
    EXPECT_EQ(musicSlot, MUSIC_VICTORY) << "the end picture plays the victory music";
    Kit::ShutdownKit();
    ASSERT_EQ(Kit::InitializeKit(), 0);
  }
  EXPECT_EQ(FakeShellKit::Get().imageLoads.at("Vyk/img/system/trial_clear.png"), 4);
}

TEST_F(Flow, StoryPassesScreenResultsUp) {
  struct Case {
    std::vector<std::pair<const char*, std::vector<int>>> queued;
    int result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {{{"RunTutorial", {SCENE_NEXT}}, {"RunStage1", {5, 5, 0}}, {"RunStage2", {4}}, {"RunStage3", {3}}},
       SCENE_QUIT,
       {"RunTutorial", "RunStage1", "RunStage1", "RunStage1", "RunStage2", "RunStage3"}},
      {{{"RunTutorial", {SCENE_TITLE}}}, SCENE_TITLE, {"RunTutorial"}},
      {{{"RunTutorial", {SCENE_GAME_OVER}}}, SCENE_GAME_OVER, {"RunTutorial"}},
      {{{"RunTutorial", {SCENE_RESTART_STAGE}}, {"RunStage1", {SCENE_GAME_OVER}}},
       SCENE_GAME_OVER,
       {"RunTutorial", "RunStage1"}},
      {{{"RunTutorial", {SCENE_NEXT}}, {"RunStage1", {SCENE_NEXT}}, {"RunStage2", {5, SCENE_TITLE}}}, SCENE_TITLE, {"RunTutorial", "RunStage1", "RunStage2", "RunStage2"}},
  };
  config.talkScenes = 0;
  config.tutorialPending = 1;
  for (const Case& c : cases) {
    FreshStandIns();
    for (auto& [name, results] : c.queued) StandIn::QueueResults(name, results);
    EXPECT_EQ(RunStoryMode(), c.result);
    EXPECT_EQ(StandIn::Calls(), c.calls);
  }
}

TEST_F(Flow, PauseMenuInThePrologueLeadsToTitleOrQuit) {
  struct Case {
    int pause;
    int result;
    int reloads;
  };
  const Case cases[] = {{SCENE_TITLE, SCENE_TITLE, 1}, {SCENE_QUIT, SCENE_QUIT, 0}, {2, SCENE_QUIT, 0}};
  config.talkScenes = 1;
  for (const Case& c : cases) {
    FakeShellKit::Install();
    FreshStandIns();
    StandIn::QueueResults("RunPrologueTalk", {1});
    StandIn::QueueResults("RunPauseMenu", {c.pause});
    EXPECT_EQ(RunStoryMode(), c.result) << c.pause;
    EXPECT_EQ(FakeShellKit::Get().releaseAllImages, c.reloads) << c.pause;
    EXPECT_TRUE(std::find(StandIn::Calls().begin(), StandIn::Calls().end(), "RunStage1") == StandIn::Calls().end());
  }
}

TEST_F(Flow, EscAtTheEndPictureReturnsToTheTitle) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  QueueStagesCleared();
  StandIn::SetObserver([](const std::string& name) {
    if (name == "RunStage3") SetKey(0x01, true);
  });
  const int64_t before = PresentCount();
  EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
  EXPECT_EQ(PresentCount() - before, 1);
}

TEST_F(Flow, EndPictureWaits200FramesBeforeAnActionFadesItOut) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  Kit::TestDriver::SetPadCount(1);
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.buttons[0] = 0x80;  // jump, held from the start
  Kit::TestDriver::SetPadState(1, pad);
  QueueStagesCleared();
  const int64_t before = PresentCount();
  EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
  // Frames 1..199 present; frame 200 sees the action and fades for 99 frames.
  EXPECT_EQ(PresentCount() - before, 199 + 99);
  EXPECT_EQ(musicSlot, MUSIC_NONE);
}

}  // namespace
