#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "platform/services.h"
#include "services/key_bindings.h"
#include "shell/program_entry.h"
#include "services/sound_manager.h"
#include "services/game_kit.h"
#include "shell/screens.h"
#include "screen_fixture.h"
#include "tests/shell/story_stages.h"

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

// Present counts at which the title started: every title start makes the title's work
// screens afresh, two of them 1280x720 (watched through the game's kit table).
std::vector<int64_t>* titleStarts;

Kit::ObjectHandle CreateTargetWatchingTitleStarts(int width, int height, int hasAlpha) {
  const int64_t now = PresentCount();
  if (width == 1280 && (titleStarts->empty() || titleStarts->back() != now)) titleStarts->push_back(now);
  return GameKit::DefaultOps().CreateRenderTarget(width, height, hasAlpha);
}

void WatchTitleStarts(std::vector<int64_t>& starts) {
  titleStarts = &starts;
  GameKit::CurrentOps().CreateRenderTarget = CreateTargetWatchingTitleStarts;
}

// A person opening the title menu with a tap of X on present `tapAt` (a title frame) and
// picking its last item, "quit": one step up from the first item, confirmed with Z once
// the menu takes input. The menu's frame f presents as tapAt + 1 + f.
void QuitThroughTheTitleMenu(int64_t tapAt) {
  SetFrameScript([tapAt](int64_t) {
    const int64_t menuFrame = PresentCount() - tapAt - 1;
    SetKey(KEY_X, menuFrame == -1);
    SetKey(KEY_UP, menuFrame >= 2 && menuFrame < 18);  // one cursor step (a step per 11 held frames)
    SetKey(KEY_Z, menuFrame == 40);
  });
}

// The title menu's planes, loaded five times each time the menu opens.
int MenuPlaneLoads() { return FakeGameKit::Get().modelLoads["Vyk/3D_models/Floor/chouhoukei.mv1"]; }

// The tutorial and the stages are played by their own tests; here each is taken as
// played through.
void ScriptStoryCleared() {
  for (const char* screen : {"RunTutorial", "RunStage1", "RunStage2", "RunStage3"}) {
    StoryStages::Script(screen, {SCENE_NEXT});
  }
}

class Program : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    StoryStages::Reset();
  }
  void TearDown() override {
    Kit::TestDriver::SetDrawingSuppressed(false);
    GameKit::RestoreDefaultOps();
    StoryStages::Reset();
    ProgramTest::TearDown();
  }
};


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
    Kit::TestDriver::Enable();
    Kit::TestDriver::SetDrawingSuppressed(true);  // only the title's start is looked at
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

TEST_F(Program, EscDuringTheSplashWritesTheDefaultConfigAndEnds) {
  std::vector<int64_t> starts;
  WatchTitleStarts(starts);
  SetFrameScript([](int64_t) {
    if (PresentCount() == 40) SetKey(0x01, true);
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(PresentCount(), 41);
  EXPECT_TRUE(starts.empty()) << "the title never started";
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes());
}

// The scale read back from the window at the end is the one the boot applied: the saved
// one when its window fits the display, 1.0 for one whose window would be under 320x180,
// and the largest that fits for one too large. What is written back reads back as it is.
TEST_F(Program, SavedWindowSettingsAreAppliedAtBoot) {
  const struct {
    double scale;
    int areaWidth, areaHeight;  // the display's room for the window; 0: no display to fit
    double inUse;
  } cases[] = {
      {0.5, 0, 0, 0.5},          {1.0 / 1280.0, 0, 0, 1.0},          {16.0, 1280, 680, 1208.0 / 1280.0},
      {16.0, 1920, 1040, 1848.0 / 1280.0}, {1208.0 / 1280.0, 1280, 680, 1208.0 / 1280.0}, {1.0, 1920, 1040, 1.0},
  };
  MakeFolder();
  for (const auto& c : cases) {
    ConfigRecord saved{};
    saved.talkScenes = 0;
    saved.screenMode = SCREEN_MODE_WINDOW;
    saved.aimMode = AIM_MODE_HOLD;
    saved.bgmVolume = 0.25f;
    saved.seVolume = 0.5f;
    saved.windowScale = c.scale;
    for (int boot = 0; boot < 2; ++boot) {
      WriteBytes(PathOf("config.dat"), &saved, sizeof(saved));
      Kit::TestDriver::Enable();
      Kit::TestDriver::SetDrawingSuppressed(true);
      Kit::TestDriver::SetDisplayArea(c.areaWidth, c.areaHeight);
      SetFrameScript([](int64_t) { SetKey(0x01, true); });
      EXPECT_EQ(WinMain(), 0);
      ConfigRecord written{};
      const std::vector<uint8_t> bytes = ReadBytes(PathOf("config.dat"));
      ASSERT_EQ(bytes.size(), sizeof(written));
      std::memcpy(&written, bytes.data(), sizeof(written));
      saved.windowScale = c.inUse;
      EXPECT_EQ(std::memcmp(&written, &saved, sizeof(saved)), 0)
          << c.scale << " on " << c.areaWidth << "x" << c.areaHeight << ", boot " << boot << ": wrote "
          << written.windowScale;
    }
  }
}

// Lit pixels of the last presented picture in rows top .. bottom - 1.
size_t LitPixels(int top, int bottom) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!Kit::TestDriver::ReadPresentedPicture(rgba, w, h)) return 0;
  size_t lit = 0;
  for (int y = top; y < bottom && y < h; ++y) {
    for (int x = 0; x < w; ++x) lit += rgba[(static_cast<size_t>(y) * w + x) * 4] > 128 ? 1 : 0;
  }
  return lit;
}

// Where the boot cannot read its pictures (here there is no data at all) the window says so
// in text of its own, from the headline down to the command that makes a stand-in data set,
// until Esc or the window's close; the program then ends as it always does.
TEST_F(Program, WithoutItsDataTheWindowSaysWhereItLookedUntilEscOrClose) {
  namespace fs = std::filesystem;
  FakeGameKit::Uninstall();  // the kit's own image, text and sound calls
  const fs::path oldDir = fs::current_path();
  const fs::path dir = fs::path(root_) / "no data here";
  fs::create_directories(dir);
  fs::current_path(dir);
  for (const bool byClose : {false, true}) {
    SCOPED_TRACE(byClose ? "closed" : "Esc");
    fs::remove(PathOf("config.dat"));
    Kit::TestDriver::Enable();
    static size_t headline, command;
    static int64_t endAt;
    static bool close;
    headline = command = 0;
    endAt = -1;
    close = byClose;
    SetFrameScript(
        [](int64_t) {
          // Once the text shows (after the loading screen), the player reads it and leaves.
          if (endAt < 0 && PresentCount() % 4 == 1 && LitPixels(180, 220) > 300) {
            headline = LitPixels(180, 220);
            command = LitPixels(410, 440);
            endAt = PresentCount() + 5;
          }
          if (endAt >= 0 && PresentCount() >= endAt) {
            if (close) Kit::TestDriver::RequestWindowClose();
            else SetKey(0x01, true);
          }
        },
        1000);
    EXPECT_EQ(WinMain(), 0);
    EXPECT_GT(headline, 300u) << "the headline is drawn";
    EXPECT_GT(command, 300u) << "the run command is drawn";
    EXPECT_LE(PresentCount(), endAt + 1) << "the screen ends at once";
    EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes()) << "an orderly end";
  }
  fs::current_path(oldDir);
}

// A settings file that cannot be written at the orderly end (a folder is in its place) is
// reported on the notice before the window closes: the Esc that quit does not also close
// the notice; it shows its message and ends on a fresh Esc.
TEST_F(Program, ConfigThatCannotBeWrittenAtTheEndIsShownBeforeTheWindowCloses) {
  std::filesystem::create_directories(PathOf("config.dat"));
  Kit::TestDriver::SetDrawingSuppressed(true);
  // Esc held on the title from present 370 to 379, then pressed again at 460.
  SetFrameScript([](int64_t) {
    const int64_t p = PresentCount();
    SetKey(0x01, (p >= 370 && p < 380) || p >= 460);
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(WinMain(), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  const auto& texts = FakeGameKit::Get().texts;
  EXPECT_NE(std::find(texts.begin(), texts.end(), Kit::Utf8ToCp932("コンフィグデータの書き出しに失敗しました。")),
            texts.end());
  EXPECT_EQ(PresentCount(), 461);
  EXPECT_NE(err.find("Could not write " + PathOf("config.dat")), std::string::npos) << err;
  EXPECT_NE(err.find("a folder of that name is in its place"), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("config.dat")));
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
  Kit::TestDriver::SetDrawingSuppressed(true);  // 11,000 frames; no picture is looked at
  SetFrameScript([](int64_t) {
    const int64_t presents = PresentCount();
    SetKey(0x01, presents == kFirstFade + 9 || (presents > kFirstFade + 200));
  });
  EXPECT_EQ(WinMain(), 0);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_EQ(starts[0], 361);
  EXPECT_EQ(starts[1], kFirstFade + 10 + 1 + 88);
  const auto& fake = FakeGameKit::Get();
  EXPECT_EQ(fake.imageLoads.at("Vyk/img/system/logo.png"), 2);
  EXPECT_EQ(fake.releaseAllImages, 1);
  EXPECT_EQ(fake.releaseAllSounds, 1);
  EXPECT_EQ(musicSlot, MUSIC_TITLE) << "the restarted title selects its music again";
}

TEST_F(Program, ConfirmOnTheTitleOpensTheMenuAndItsQuitEndsTheProgram) {
  QuitThroughTheTitleMenu(361 + 5);
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(MenuPlaneLoads(), 5) << "the menu opened once";
  EXPECT_TRUE(StoryStages::Entered().empty());
  EXPECT_TRUE(std::filesystem::exists(PathOf("config.dat")));
}

// A key pressed and let go again between two frames' reads, as a quick tap falls on a slow
// machine.
void TapKeyBetweenFrames(int key) {
  SetKey(key, true);
  SetKey(key, false);
}

// Such a tap still counts: Esc on the title ends the program on the frame after it.
TEST_F(Program, EscTappedBetweenTwoTitleFramesQuits) {
  SetFrameScript([](int64_t) {
    if (PresentCount() == 370) TapKeyBetweenFrames(KEY_ESCAPE);
    if (PresentCount() > 400) Kit::TestDriver::RequestWindowClose();  // had the tap been lost
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(PresentCount(), 371);
}

// And taps of X, up and Z open the title menu, move to its quit item and choose it.
TEST_F(Program, TapsBetweenFramesWorkTheTitleMenu) {
  constexpr int64_t kTapAt = 361 + 5;
  SetFrameScript([](int64_t) {
    const int64_t menuFrame = PresentCount() - kTapAt - 1;
    if (menuFrame == -1) TapKeyBetweenFrames(KEY_X);
    if (menuFrame == 20) TapKeyBetweenFrames(KEY_UP);
    if (menuFrame == 40) TapKeyBetweenFrames(KEY_Z);
    if (menuFrame > 100) Kit::TestDriver::RequestWindowClose();  // had a tap been lost
  });
  EXPECT_EQ(WinMain(), 0);
  EXPECT_EQ(MenuPlaneLoads(), 5) << "the menu opened once";
  EXPECT_LT(PresentCount(), kTapAt + 1 + 60) << "quit was chosen";
  EXPECT_TRUE(StoryStages::Entered().empty());
}

class Flow : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    StoryStages::Reset();
  }
  void TearDown() override {
    StoryStages::Reset();
    ScreenTest::TearDown();
  }
};

// What each screen of the title menu leaves behind when it has run.
// The options show the music and sound volumes (0.7 and 1.0 here) as numbers side by side.
bool OptionsShown() {
  const auto& t = FakeGameKit::Get().texts;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] == "7" && t[i + 1] == "10") return true;
  }
  return false;
}
bool HighScoresShown() {
  const auto& t = FakeGameKit::Get().texts;
  return std::find(t.begin(), t.end(), "HIGH SCORE") != t.end();
}
bool ExtrasShown() { return FakeGameKit::Get().pcmLoads.count("Vyk/BGM/title01c2.ogg") != 0; }

TEST_F(Flow, TitleMenuDispatch) {
  struct Case {
    int menuResult;
    std::vector<KeyHold> keys;  // what the player does on the screen the item opens
    bool (*shown)();            // the screen that ran, nullptr none
    int stageResult;            // the first stage's result, -1 when the story does not start
    TitleStep step;
  };
  const std::vector<KeyHold> esc = {{KEY_ESCAPE, 3, 4}};
  const Case cases[] = {
      {TITLE_ITEM_OPTIONS, {{KEY_X, 21, 22}, {KEY_Z, 43, 44}}, OptionsShown, -1, TITLE_STEP_RESTART},
      {TITLE_ITEM_OPTIONS, esc, OptionsShown, -1, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_SCORE, {{KEY_X, 31, 32}}, HighScoresShown, -1, TITLE_STEP_RESTART},
      {TITLE_ITEM_SCORE, esc, HighScoresShown, -1, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_TROPHY, {{KEY_X, 20, 21}}, ExtrasShown, -1, TITLE_STEP_RESTART},
      {TITLE_ITEM_TROPHY, esc, ExtrasShown, -1, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_STORY, {}, nullptr, SCENE_TITLE, TITLE_STEP_RESTART},
      {TITLE_ITEM_STORY, {}, nullptr, SCENE_QUIT, TITLE_STEP_SHUTDOWN},
      {TITLE_ITEM_QUIT, {}, nullptr, -1, TITLE_STEP_SHUTDOWN},
      {TITLE_MENU_TIMEOUT, {}, nullptr, -1, TITLE_STEP_RESTART},
      {5, {}, nullptr, -1, TITLE_STEP_STAY},
      {7, {}, nullptr, -1, TITLE_STEP_STAY},
      {-1, {}, nullptr, -1, TITLE_STEP_STAY},
  };
  config.talkScenes = 0;
  config.tutorialPending = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuResult);
    FakeGameKit::Get().texts.clear();
    FakeGameKit::Get().pcmLoads.clear();
    FakeGameKit::ClearLogs();
    StoryStages::Reset();
    if (c.stageResult >= 0) StoryStages::Script("RunStage1", {c.stageResult});
    Script(c.keys, 600);
    const int before = Presents();
    EXPECT_EQ(DispatchTitleMenuResult(c.menuResult), c.step);
    for (bool (*shown)() : {OptionsShown, HighScoresShown, ExtrasShown}) {
      EXPECT_EQ(shown(), shown == c.shown) << "a screen other than the item's ran";
    }
    if (!c.shown) {
      EXPECT_EQ(Presents(), before) << "no screen";
    }
    EXPECT_EQ(StoryStages::Entered(),
              c.stageResult >= 0 ? std::vector<std::string>{"RunStage1"} : std::vector<std::string>{});
  }
}

TEST_F(Flow, StoryEndingInGameOverRunsTheGameOverSequence) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  ReadSaveFile();
  saveData.accumulatedScore = 100;
  score = 1234;
  StoryStages::Script("RunStage1", {SCENE_NEXT});
  StoryStages::Script("RunStage2", {SCENE_GAME_OVER});
  EXPECT_EQ(DispatchTitleMenuResult(TITLE_ITEM_STORY), TITLE_STEP_RESTART);
  EXPECT_EQ(StoryStages::Entered(), (std::vector<std::string>{"RunStage1", "RunStage2"}));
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
  const auto& fake = FakeGameKit::Get();
  EXPECT_NE(std::find(fake.soundLog.begin(), fake.soundLog.end(), "start Vyk/BGM/game_over01_m.ogg"),
            fake.soundLog.end());
  EXPECT_EQ(fake.releaseAllImages, 1);
  EXPECT_EQ(fake.releaseAllModels, 1);
  EXPECT_EQ(fake.imageLoads.at("Vyk/img/system/logo.png"), 1);
}

TEST_F(Flow, GameOverAddsToAFullTotalWithoutWrappingRound) {
  ReadSaveFile();
  saveData.accumulatedScore = std::numeric_limits<int32_t>::max();
  score = 100;
  Kit::TestDriver::SetDrawingSuppressed(true);
  RunGameOverSequence();
  Kit::TestDriver::SetDrawingSuppressed(false);
  SaveRecord onDisk{};
  std::memcpy(&onDisk, ReadBytes(PathOf("save.dat")).data(), sizeof(onDisk));
  EXPECT_EQ(onDisk.accumulatedScore, std::numeric_limits<int32_t>::max());
}

TEST_F(Flow, ClosingTheWindowDuringGameOverSkipsTheReloadButKeepsTheSave) {
  ReadSaveFile();
  score = 9;
  SetFrameScript([](int64_t) {
    if (PresentCount() == 10) Kit::TestDriver::RequestWindowClose();
  });
  RunGameOverSequence();
  EXPECT_EQ(FakeGameKit::Get().releaseAllImages, 0);
  SaveRecord onDisk{};
  std::memcpy(&onDisk, ReadBytes(PathOf("save.dat")).data(), sizeof(onDisk));
  EXPECT_EQ(onDisk.accumulatedScore, 9);
}

// Backdrops of the prologue loaded so far.
int PrologueLoads() { return FakeGameKit::Get().imageLoads["Vyk/img/back/prologue_back.png"]; }

TEST_F(Flow, StoryOrderWithTalkScenesAndTutorialOnAndOff) {
  struct Case {
    uint8_t talk, tutorial;
    std::vector<std::string> entered;
  };
  const std::vector<std::string> stages = {"RunStage1", "RunStage2", "RunStage3"};
  const std::vector<std::string> tutorialFirst = {"RunTutorial", "RunStage1", "RunStage2", "RunStage3"};
  const Case cases[] = {{1, 1, tutorialFirst}, {1, 0, stages}, {0, 1, tutorialFirst}, {0, 0, stages}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.talk) << int(c.tutorial));
    StoryStages::Reset();
    Kit::TestDriver::Enable();
    // Q held fast-forwards the prologue's talk to its end.
    Script({{KEY_Q, 0, 3000}}, 3000);
    config.talkScenes = c.talk;
    config.tutorialPending = c.tutorial;
    cameraYaw = 0.0;
    cameraPitch = 0.3;
    ScriptStoryCleared();
    // The end picture is left by closing the window once the last stage has run.
    StoryStages::OnEntry([](const std::string& name) {
      if (name == "RunStage3") Kit::TestDriver::RequestWindowClose();
    });
    const int prologues = PrologueLoads();
    EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
    EXPECT_EQ(PrologueLoads() - prologues, c.talk);
    EXPECT_EQ(StoryStages::Entered(), c.entered);
    // The end of the prologue puts the camera behind the heroine, level.
    EXPECT_EQ(cameraYaw, c.talk ? 1.57079631765 : 0.0);
    EXPECT_EQ(cameraPitch, c.talk ? 0.0 : 0.3);
    EXPECT_EQ(musicSlot, MUSIC_VICTORY) << "the end picture plays the victory music";
    Kit::ShutdownKit();
    ASSERT_EQ(Kit::InitializeKit(), 0);
  }
  EXPECT_EQ(FakeGameKit::Get().imageLoads.at("Vyk/img/system/trial_clear.png"), 4);
}

TEST_F(Flow, StoryPassesScreenResultsUp) {
  struct Case {
    std::vector<std::pair<const char*, std::vector<int>>> scripted;
    int result;
    std::vector<std::string> entered;
  };
  const Case cases[] = {
      {{{"RunStage1", {5, 5, 0}}, {"RunStage2", {4}}, {"RunStage3", {3}}},
       SCENE_QUIT,
       {"RunTutorial", "RunStage1", "RunStage1", "RunStage1", "RunStage2", "RunStage3"}},
      {{{"RunTutorial", {SCENE_TITLE}}}, SCENE_TITLE, {"RunTutorial"}},
      {{{"RunTutorial", {SCENE_GAME_OVER}}}, SCENE_GAME_OVER, {"RunTutorial"}},
      {{{"RunTutorial", {SCENE_RESTART_STAGE}}, {"RunStage1", {SCENE_GAME_OVER}}},
       SCENE_GAME_OVER,
       {"RunTutorial", "RunStage1"}},
      {{{"RunStage1", {SCENE_NEXT}}, {"RunStage2", {5, SCENE_TITLE}}},
       SCENE_TITLE,
       {"RunTutorial", "RunStage1", "RunStage2", "RunStage2"}},
  };
  config.talkScenes = 0;
  config.tutorialPending = 1;
  for (const Case& c : cases) {
    StoryStages::Reset();
    for (auto& [name, results] : c.scripted) StoryStages::Script(name, results);
    // The tutorial not scripted by the case is taken as played through.
    StoryStages::Script("RunTutorial", {SCENE_NEXT});
    EXPECT_EQ(RunStoryMode(), c.result);
    EXPECT_EQ(StoryStages::Entered(), c.entered);
  }
}

// The pause menu opened in the prologue (P bound to pause, pressed on the prologue's 200th
// frame, once actions are read): "back to the title" reloads the common set and ends the story with the title;
// Esc in the menu quits. Either way no stage starts.
TEST_F(Flow, PauseMenuInThePrologueLeadsToTitleOrQuit) {
  constexpr int kPauseKey = 0x19;  // P
  constexpr int kOpen = 200;       // the menu's frame f is the script's frame kOpen + f
  struct Case {
    std::vector<KeyHold> menuKeys;
    int result;
    int reloads;
  };
  const Case cases[] = {
      {{{KEY_DOWN, kOpen + 11, kOpen + 12}, {KEY_Z, kOpen + 23, kOpen + 24}}, SCENE_TITLE, 1},
      {{{KEY_ESCAPE, kOpen + 3, kOpen + 4}}, SCENE_QUIT, 0},
  };
  config.talkScenes = 1;
  config.tutorialPending = 1;
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  bindings[ACTION_PAUSE] = Binding{-1, BINDING_KEY, kPauseKey, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    FakeGameKit::Install();
    StoryStages::Reset();
    std::vector<KeyHold> keys = c.menuKeys;
    keys.push_back({kPauseKey, kOpen, kOpen + 1, true});
    Script(keys, 2000);
    EXPECT_EQ(RunStoryMode(), c.result);
    EXPECT_EQ(FakeGameKit::Get().releaseAllImages, c.reloads);
    EXPECT_TRUE(StoryStages::Entered().empty());
  }
}

TEST_F(Flow, EscAtTheEndPictureReturnsToTheTitle) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  ScriptStoryCleared();
  StoryStages::OnEntry([](const std::string& name) {
    if (name == "RunStage3") SetKey(KEY_ESCAPE, true);
  });
  const int64_t before = PresentCount();
  EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
  EXPECT_EQ(PresentCount() - before, 1);
  EXPECT_EQ(FakeGameKit::Get().releaseAllImages, 1) << "the common set is read again for the title";
}

TEST_F(Flow, EndPictureWaits200FramesBeforeAnActionFadesItOut) {
  config.talkScenes = 0;
  config.tutorialPending = 0;
  std::memcpy(bindings, DEFAULT_BINDINGS, sizeof(bindings));
  Kit::TestDriver::SetPadCount(1);
  Kit::PadRawState pad = Kit::TestDriver::NeutralPadState();
  pad.buttons[0] = 0x80;  // jump, held from the start
  Kit::TestDriver::SetPadState(1, pad);
  ScriptStoryCleared();
  const int64_t before = PresentCount();
  EXPECT_EQ(RunStoryMode(), SCENE_TITLE);
  // Frames 1..199 present; frame 200 sees the action and fades for 99 frames.
  EXPECT_EQ(PresentCount() - before, 199 + 99);
  EXPECT_EQ(musicSlot, MUSIC_NONE);
  // The stages left their own copies of the title's models; the title gets the common set's.
  EXPECT_EQ(FakeGameKit::Get().releaseAllImages, 1);
  EXPECT_EQ(FakeGameKit::Get().releaseAllModels, 1);
}

}  // namespace
