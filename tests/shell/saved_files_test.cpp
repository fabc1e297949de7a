/*
 * Tests for reading and writing the config and save files and for the notice screen shown when a
 * write fails. Expected file images are built byte by byte in little-endian order with Bytes and
 * compared with what the write functions produce. The read side is checked on missing, short,
 * damaged and out-of-range files, and the write side on missing folders, folders in place of
 * files, and file-size limits. The write side must leave the old file whole and no temporary file
 * behind, and must report what is left.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <limits>

#include <csignal>
#include <sys/resource.h>

#include "platform/services.h"
#include "services/saved_files.h"
#include "services/sound_manager.h"
#include "shell_fixture.h"

namespace {

// Little-endian byte builder for the expected file images.
struct Bytes {
  // The bytes built so far; each appender returns the builder so calls chain.
  std::vector<uint8_t> v;
  Bytes& u8(uint8_t x, int n = 1) {
    for (int i = 0; i < n; ++i) v.push_back(x);
    return *this;
  }
  Bytes& i32(int32_t x, int n = 1) {
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(static_cast<uint32_t>(x) >> (8 * i)));
    return *this;
  }
  Bytes& f32(float x) {
    // A float goes in as its 32-bit pattern, so NaN and infinities are written exactly.
    uint32_t u;
    std::memcpy(&u, &x, 4);
    return i32(static_cast<int32_t>(u));
  }
  Bytes& f64(double x) {
    uint64_t u;
    std::memcpy(&u, &x, 8);
    for (int i = 0; i < 8; ++i) v.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
  }
};

std::vector<uint8_t> DefaultConfigBytes() {
  // The 32-byte default config image: two one-byte flags, two zero bytes, three 32-bit integers,
  // two floats and a double.
  return Bytes().u8(1).u8(1).u8(0, 2).i32(17).i32(0).i32(19).f32(0.7f).f32(1.0f).f64(1.0).v;
}

using SavedFiles = DataFolderTest;

TEST(UserFolder, FollowsXdgDataHomeElseHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  };
  // XDG_DATA_HOME is used only when set, non-empty and absolute; otherwise the folder goes under
  // HOME's .local/share.
  const Case cases[] = {
      {"/data/x", "/home/u", "/data/x/KvoHX/Tembrovale_trial"},
      {nullptr, "/home/u", "/home/u/.local/share/KvoHX/Tembrovale_trial"},
      {"", "/home/u", "/home/u/.local/share/KvoHX/Tembrovale_trial"},
      {"relative/dir", "/home/u", "/home/u/.local/share/KvoHX/Tembrovale_trial"},
  };
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1); else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(UserDataFolder(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
  unsetenv("XDG_DATA_HOME");
}

TEST_F(SavedFiles, FirstStartCreatesFoldersAndWritesDefaultConfigBytes) {
  // A first read makes the folder but no file; the file appears only when written, and then
  // matches the default image exactly.
  ReadConfigFile();
  EXPECT_TRUE(std::filesystem::is_directory(Folder()));
  EXPECT_FALSE(std::filesystem::exists(PathOf("config.dat")));  // only written later
  EXPECT_FLOAT_EQ(config.bgmVolume, 0.7f);
  ASSERT_TRUE(WriteConfigFile());
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), DefaultConfigBytes());
  // No temporary file is left beside it.
  int entries = 0;
  // One entry in the folder means the write left no temporary file beside config.dat.
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Folder())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST_F(SavedFiles, ConfigRoundTripsExactly) {
  MakeFolder();
  std::vector<uint8_t> bytes =
      Bytes().u8(0).u8(1).u8(0xAB).u8(0xCD).i32(16).i32(77).i32(18).f32(0.3f).f32(0.0f).f64(1.75).v;
  WriteBytes(PathOf("config.dat"), bytes.data(), bytes.size());
  ReadConfigFile();
  EXPECT_EQ(config.talkScenes, 0);
  EXPECT_EQ(config.screenMode, SCREEN_MODE_FULL);
  EXPECT_EQ(config.aimMode, AIM_MODE_HOLD);
  EXPECT_DOUBLE_EQ(config.windowScale, 1.75);
  std::filesystem::remove(PathOf("config.dat"));
  ASSERT_TRUE(WriteConfigFile());
  EXPECT_EQ(ReadBytes(PathOf("config.dat")), bytes);
}

TEST_F(SavedFiles, ShortConfigFillsOnlyWhatItHolds) {
  MakeFolder();
  const std::vector<uint8_t> full = DefaultConfigBytes();
  // Only the first 10 bytes are written, which covers the two flags, the two following bytes, the
  // first integer and half of the second.
  WriteBytes(PathOf("config.dat"), full.data(), 10);
  ReadConfigFile();
  EXPECT_EQ(config.talkScenes, 1);
  EXPECT_EQ(config.tutorialPending, 1);
  EXPECT_EQ(config.screenMode, 17);
  EXPECT_EQ(config.aimMode, 0);
  // Fields past the file's end read as zero and are not replaced by defaults; even the window
  // scale stays 0.0, which a full file would read as 1.0.
  EXPECT_EQ(config.bgmVolume, 0.0f);
  EXPECT_EQ(config.seVolume, 0.0f);
  EXPECT_EQ(config.windowScale, 0.0);
}

TEST_F(SavedFiles, DamagedConfigNumbersFallBackToDefaults) {
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    float bgm, se;
    double scale;
    float wantBgm, wantSe;
    double wantScale;
  };
  // Volumes that are NaN or outside 0 to 1 read as their defaults, 0.7 for music and 1.0 for
  // effects. Scales that are NaN, infinite, non-positive, below 0.25 or as large as 1e9 read as
  // 1.0, while 0.25 and 16.0 read as they are.
  const Case cases[] = {
      {nanF, 0.5f, 2.0, 0.7f, 0.5f, 2.0},
      {0.2f, 1.5f, 1.0, 0.2f, 1.0f, 1.0},
      {-0.1f, -std::numeric_limits<float>::infinity(), -1.0, 0.7f, 1.0f, 1.0},
      {0.0f, 1.0f, inf, 0.0f, 1.0f, 1.0},
      {1.0f, 0.0f, 0.0, 1.0f, 0.0f, 1.0},
      {0.5f, 0.5f, std::nan(""), 0.5f, 0.5f, 1.0},
      {0.5f, 0.5f, 1e9, 0.5f, 0.5f, 1.0},
      // A window under 320x180 is no window: such a scale reads as 1.0, one just large
      // enough reads as it is.
      {0.5f, 0.5f, 1.0 / 1280.0, 0.5f, 0.5f, 1.0},
      {0.5f, 0.5f, 0.2499, 0.5f, 0.5f, 1.0},
      {0.5f, 0.5f, 0.25, 0.5f, 0.5f, 0.25},
      {0.5f, 0.5f, -std::numeric_limits<double>::denorm_min(), 0.5f, 0.5f, 1.0},
      {0.5f, 0.5f, 16.0, 0.5f, 0.5f, 16.0},
  };
  MakeFolder();
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = Bytes().u8(1).u8(0).u8(0, 2).i32(17).i32(0).i32(19).f32(c.bgm).f32(c.se).f64(c.scale).v;
    WriteBytes(PathOf("config.dat"), bytes.data(), bytes.size());
    ReadConfigFile();
    EXPECT_EQ(config.bgmVolume, c.wantBgm) << c.bgm;
    EXPECT_EQ(config.seVolume, c.wantSe) << c.se;
    EXPECT_EQ(config.windowScale, c.wantScale) << c.scale;
    EXPECT_EQ(config.tutorialPending, 0);  // the valid fields read as they are
  }
}

TEST_F(SavedFiles, WriteMakesTheFolderAgainWhenItWentMissing) {
  ReadConfigFile();
  // Removes the whole folder tree after the first read, so the save write must create it again.
  std::filesystem::remove_all(root_ + "/KvoHX");
  saveData.accumulatedScore = 77;
  ASSERT_TRUE(WriteSaveFile());
  // A save file is always 284 bytes.
  EXPECT_EQ(ReadBytes(PathOf("save.dat")).size(), 284u);
}

TEST_F(SavedFiles, DirectoryInPlaceOfAFileReadsAsMissingAndFailsToWrite) {
  // Directories at both file paths make the reads fall back to defaults and the writes fail, with
  // the directories left in place.
  std::filesystem::create_directories(PathOf("config.dat"));
  std::filesystem::create_directories(PathOf("save.dat"));
  ReadConfigFile();
  ReadSaveFile();
  EXPECT_EQ(config.screenMode, SCREEN_MODE_WINDOW);
  EXPECT_EQ(saveData.stageRank[0], RANK_NONE);
  EXPECT_FALSE(WriteConfigFile());
  EXPECT_FALSE(WriteSaveFile());
  EXPECT_TRUE(std::filesystem::is_directory(PathOf("config.dat")));
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Folder())) ++entries;
  EXPECT_EQ(entries, 2);  // no temporary files left behind
}

TEST_F(SavedFiles, WriteThatRunsOutOfRoomKeepsTheOldFileWhole) {
  MakeFolder();
  ReadSaveFile();
  saveData.accumulatedScore = 42;
  ASSERT_TRUE(WriteSaveFile());
  const std::vector<uint8_t> old = ReadBytes(PathOf("save.dat"));
  // Files may grow to 100 bytes only: the 284-byte write fails part way.
  signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  small.rlim_cur = 100;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  saveData.accumulatedScore = 43;
  const bool written = WriteSaveFile();
  // The limit is restored before any check, so a failed assertion cannot leave it in force.
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_FALSE(written);
  // The earlier file must be byte for byte as it was, with no temporary file left.
  EXPECT_EQ(ReadBytes(PathOf("save.dat")), old);
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(Folder())) ++entries;
  EXPECT_EQ(entries, 1);
}

// A failed write says in the log, and on standard error, why it failed and what is left
// at the file's path, truly for each case.
TEST_F(SavedFiles, FailedWriteSaysWhatIsLeftInItsPlace) {
  namespace fs = std::filesystem;
  signal(SIGXFSZ, SIG_IGN);
  const struct {
    const char* name;
    std::function<void(const std::string& file)> setUp;
    const char* left;
  } cases[] = {
      {"too large to fit",
       [](const std::string& file) {
         WriteBytes(file, "old", 3);
         rlimit small{};
         getrlimit(RLIMIT_FSIZE, &small);
         // The 200-byte limit stays in force during the write and is restored after it.
         small.rlim_cur = 200;  // the 284-byte write fails part way; the log line fits
         setrlimit(RLIMIT_FSIZE, &small);
       },
       "the previous file is kept"},
      {"folder in its place", [](const std::string& file) { fs::create_directories(file); },
       "a folder of that name is in its place"},
      {"no folder to write in",
       [this](const std::string&) {
         fs::remove_all(root_ + "/KvoHX");
         // A plain file where the folder should be makes the folder impossible to create.
         WriteBytes(root_ + "/KvoHX", "x", 1);  // a file where the folder would be made
       },
       "there was no previous file"},
  };
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  for (const auto& c : cases) {
    fs::remove_all(root_ + "/KvoHX");
    // Each case logs to a fresh Log.txt, and the log path is cleared after the write so later
    // tests do not log there.
    Kit::SetLogPath(root_ + "/Log.txt");
    fs::remove(root_ + "/Log.txt");
    MakeFolder();
    c.setUp(PathOf("save.dat"));
    testing::internal::CaptureStderr();
    const bool written = WriteSaveFile();
    const std::string err = testing::internal::GetCapturedStderr();
    setrlimit(RLIMIT_FSIZE, &saved);
    Kit::SetLogPath("");
    EXPECT_FALSE(written) << c.name;
    const std::vector<uint8_t> logBytes = ReadBytes(root_ + "/Log.txt");
    const std::string log(logBytes.begin(), logBytes.end());
    // Both the log and standard error must name the path and say what is left at it.
    for (const std::string& text : {log, err}) {
      EXPECT_NE(text.find("Could not write " + PathOf("save.dat") + ": "), std::string::npos) << c.name << ": " << text;
      EXPECT_NE(text.find(c.left), std::string::npos) << c.name << ": " << text;
    }
  }
  // Removes the plain file the last case left in place of the folder.
  fs::remove(root_ + "/KvoHX");
}

TEST_F(SavedFiles, MissingSaveGivesDefaultsAndItsExactBytes) {
  MakeFolder();
  const std::time_t before = std::time(nullptr);
  ReadSaveFile();
  ASSERT_TRUE(WriteSaveFile());
  const std::vector<uint8_t> bytes = ReadBytes(PathOf("save.dat"));
  ASSERT_EQ(bytes.size(), 284u);
  const DateRecord& d = saveData.stageDate[0];
  Bytes expected;
  // Default layout: 20 flag bytes, two 32-bit integers, 7 high scores of 0, 7 ranks of RANK_NONE,
  // a 0 and a final rank of RANK_D. Then come seven six-field dates all equal to the read time,
  // and 24 zero bytes, 284 bytes in all.
  expected.u8(0, 10).u8(0, 7).u8(0, 3).i32(0).i32(0).i32(0, 7).i32(RANK_NONE, 7).i32(0).i32(RANK_D);
  for (int s = 0; s < 7; ++s) expected.i32(d.year).i32(d.month).i32(d.day).i32(d.hour).i32(d.minute).i32(d.second);
  expected.u8(0, 24);
  EXPECT_EQ(bytes, expected.v);
  std::tm t{};
  // Only year and month are compared, as the read time is taken just before the defaults were
  // made.
  localtime_r(&before, &t);
  EXPECT_EQ(d.year, t.tm_year + 1900);
  EXPECT_EQ(d.month, t.tm_mon + 1);
}

TEST_F(SavedFiles, SaveRoundTripsAndShortSaveKeepsTheRest) {
  MakeFolder();
  Bytes b;
  b.u8(1).u8(0, 9).u8(1).u8(0, 6).u8(0, 3).i32(0).i32(123456);
  for (int s = 0; s < 7; ++s) b.i32(1000 * (s + 1));
  b.i32(RANK_S).i32(RANK_A).i32(RANK_B).i32(RANK_C).i32(RANK_D).i32(RANK_NONE).i32(RANK_NONE).i32(0).i32(RANK_D);
  for (int s = 0; s < 7; ++s) b.i32(2026).i32(12).i32(13).i32(19).i32(s).i32(59);
  b.u8(0, 24);
  WriteBytes(PathOf("save.dat"), b.v.data(), b.v.size());
  ReadSaveFile();
  EXPECT_EQ(saveData.accumulatedScore, 123456);
  EXPECT_EQ(saveData.stageHighScore[6], 7000);
  EXPECT_EQ(saveData.stageRank[1], RANK_A);
  std::filesystem::remove(PathOf("save.dat"));
  ASSERT_TRUE(WriteSaveFile());
  EXPECT_EQ(ReadBytes(PathOf("save.dat")), b.v);

  // A 30-byte file replaces only its first 30 bytes of the record.
  std::vector<uint8_t> shortFile = Bytes().u8(0, 24).i32(5).u8(9).u8(0).v;
  WriteBytes(PathOf("save.dat"), shortFile.data(), shortFile.size());
  ReadSaveFile();
  EXPECT_EQ(saveData.trophyFlags[0], 0);
  EXPECT_EQ(saveData.accumulatedScore, 5);
  EXPECT_EQ(saveData.stageHighScore[0], 9);
  EXPECT_EQ(saveData.stageHighScore[1], 2000);
  EXPECT_EQ(saveData.stageRank[0], RANK_S);
}

TEST_F(SavedFiles, AccumulatedScoreStopsAtTheEndsOfItsField) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const struct {
    int32_t total, run, want;
  } cases[] = {
      {100, 1234, 1334}, {kMax, 100, kMax}, {kMax - 100, 100, kMax}, {kMax - 100, 101, kMax},
      {kMax, kMax, kMax}, {5, -10, -5}, {kMin + 5, -10, kMin},
  };
  for (const auto& c : cases) {
    saveData.accumulatedScore = c.total;
    AddToAccumulatedScore(c.run);
    EXPECT_EQ(saveData.accumulatedScore, c.want) << c.total << " + " << c.run;
  }
}

TEST_F(SavedFiles, OutOfRangeRanksReadAsNoRank) {
  MakeFolder();
  SetDefaultSaveData();
  // Out-of-range stage ranks are written as they are but read back as RANK_NONE; an out-of-range
  // final rank reads back as RANK_D.
  saveData.stageRank[0] = 99;
  saveData.stageRank[1] = -3;
  saveData.stageRank[2] = RANK_C;
  saveData.finalRank = 1000;
  ASSERT_TRUE(WriteSaveFile());
  SetDefaultSaveData();
  ReadSaveFile();
  EXPECT_EQ(saveData.stageRank[0], RANK_NONE);
  EXPECT_EQ(saveData.stageRank[1], RANK_NONE);
  EXPECT_EQ(saveData.stageRank[2], RANK_C);
  EXPECT_EQ(saveData.finalRank, RANK_D);
}

}  // namespace

namespace {

using NoticeScreen = ShellKitTest;

TEST_F(NoticeScreen, DismissedByConfirmFromFrame62ClosesItselfAfter602) {
  struct Case {
    int key;          // held from the start; 0 none
    int escAt;        // present count at which Esc goes down; -1 never
    int result;
    int64_t presents;
  };
  const Case cases[] = {
      {0x2C, -1, SCENE_CONTINUE, 62},
      {0x2D, -1, SCENE_CONTINUE, 602},  // cancel does not dismiss
      {0, -1, SCENE_CONTINUE, 602},
      {0, 30, SCENE_QUIT, 31},
  };
  LoadSoundAssets();
  for (const Case& c : cases) {
    // No picture is looked at: the first case is drawn, the rest run with drawing off.
    Kit::TestDriver::SetDrawingSuppressed(&c != &cases[0]);
    // Statics let the captureless frame script reach the current case and its starting present
    // count.
    static Case current;
    current = c;
    Kit::TestDriver::ReleaseAllKeys();
    const int64_t before = Kit::TestDriver::PresentCount();
    static int64_t base;
    base = before;
    SetFrameScript([](int64_t) {
      if (current.key) Kit::TestDriver::SetKey(current.key, true);
      if (current.escAt >= 0 && Kit::TestDriver::PresentCount() - base == current.escAt) {
        Kit::TestDriver::SetKey(0x01, true);
      }
    });
    FakeGameKit::Get().soundLog.clear();
    EXPECT_EQ(ShowNoticeScreen("message"), c.result) << c.key;
    EXPECT_EQ(Kit::TestDriver::PresentCount() - before, c.presents) << c.key;
    const bool confirmed = c.key == 0x2C;
    // The shot sound must be the only sound, and it plays only when the notice is confirmed.
    EXPECT_EQ(FakeGameKit::Get().soundLog == std::vector<std::string>{"start Vyk/sound/shot_02.wav"}, confirmed);
  }
}

TEST_F(NoticeScreen, FailedWriteShowsItsFixedMessage) {
  // A directory at the config path makes the write fail and raise the notice.
  std::filesystem::create_directories(PathOf("config.dat"));
  colourWhite = 0xFFFFFF;
  // The message shows from the eleventh frame; Esc closes the notice after it.
  SetFrameScript([](int64_t) {
    Kit::TestDriver::SetKey(0x01, Kit::TestDriver::PresentCount() >= 11);
  });
  EXPECT_FALSE(WriteConfigFile());
  ASSERT_FALSE(FakeGameKit::Get().texts.empty());
  // The notice's last drawn text must be the fixed failure message, converted to code page 932.
  EXPECT_EQ(FakeGameKit::Get().texts.back(), Kit::Utf8ToCp932("コンフィグデータの書き出しに失敗しました。"));
}

}  // namespace
