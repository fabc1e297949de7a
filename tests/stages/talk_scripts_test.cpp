#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/sound_manager.h"
#include "stages/talk_scripts.h"
#include "stage_loop_fixture.h"

namespace {

bool (*const kTalks[3])() = {RunStage1Talk, RunStage2Talk, RunStage3Talk};

class TalkScript : public StageLoopTest {
 protected:
  // One call of the script with the keys held, then the counters the talk frames' timer
  // pass moves.
  bool Call(int stage, bool z, bool q = false) {
    keyState[KEY_Z] = z ? 1 : 0;
    keyState[KEY_Q] = q ? 1 : 0;
    const bool goesOn = kTalks[stage]();
    frameCounter += 1;
    talkAdvanceAge += 1;
    return goesOn;
  }
  void StartEnding() {
    frameCounter = 100000;
    talkLine = 100;
  }
};

// Through the real talk frames: Q advances a line every frame from frame 91, so the opening
// ends on frame 90 + its end line, having shown every text line once, in order.
TEST_F(TalkScript, OpeningWithQHeldShowsEveryLineAndEndsOnItsFrame) {
  const int endFrames[3] = {95, 96, 97};
  for (int stage = 0; stage < 3; ++stage) {
    const StageCalls& calls = StageCallsOf(stage);
    calls.loadAssets();
    calls.setUp();
    Kit::TestDriver::SetKey(KEY_Q, true);
    const int64_t presentsBefore = Kit::TestDriver::PresentCount();
    std::vector<std::string> shown;
    int result = STAGE_FRAME_GO_ON;
    for (int f = 0; f < 400 && result == STAGE_FRAME_GO_ON; ++f) {
      result = RunStageTalkFrame(calls, true);
      if (talkText[0] != '\0' && (shown.empty() || shown.back() != talkText)) shown.emplace_back(talkText);
    }
    Kit::TestDriver::ReleaseAllKeys();
    ASSERT_EQ(result, STAGE_TALK_ENDED) << stage;
    EXPECT_EQ(frameCounter, endFrames[stage]) << stage;
    EXPECT_EQ(Kit::TestDriver::PresentCount() - presentsBefore, endFrames[stage]) << "the last frame is not presented";
    EXPECT_EQ(talkActive, 0);
    std::vector<std::string> lines;
    for (int line = 0; line < 100; ++line) {
      if (StageTalkLineText(stage, line)[0] != '\0') lines.emplace_back(StageTalkLineText(stage, line));
    }
    EXPECT_EQ(shown, lines) << stage;
  }
}

TEST_F(TalkScript, EveryLineFitsTheTalkTextWhole) {
  for (int stage = 0; stage < 3; ++stage) {
    int textLines = 0;
    for (int line = 0; line <= 104; ++line) {
      const char* text = StageTalkLineText(stage, line);
      if (text[0] == '\0') continue;
      ++textLines;
      EXPECT_LT(std::strlen(text), static_cast<size_t>(TALK_TEXT_SIZE)) << stage << " " << line;
    }
    EXPECT_EQ(textLines, (stage == 0 ? 4 : stage == 1 ? 5 : 6) + (stage == 2 ? 3 : 4)) << stage;
  }
}

// Without input the slide-out line moves on once 30 frames have passed since the last
// advance, and the end line then closes the window.
TEST_F(TalkScript, SlideOutMovesOnByItselfAndTheEndLineCloses) {
  frameCounter = 100;
  talkActive = 1;
  talkAdvanceAge = 0;
  talkLine = 4;  // stage 1's slide-out
  leftPortrait.mode = 1;
  int frames = 0;
  while (Call(0, false) && frames < 500) ++frames;
  EXPECT_EQ(leftPortrait.mode, 2);
  EXPECT_STREQ(talkText, "");
  EXPECT_EQ(talkActive, 0);
  EXPECT_EQ(frames, 32) << "line 5 reached with the age at 31, ended on the next call";
}

TEST_F(TalkScript, EndingShowsItsLinesFadesTheMusicAndEnds) {
  struct Case {
    int stage;
    int fadeLine;
    int faceAtFade;
  };
  const Case cases[] = {{0, 103, 0}, {1, 103, 4}, {2, 102, 2}};
  for (const Case& c : cases) {
    StartEnding();
    fadeActive = 0;
    EXPECT_TRUE(Call(c.stage, false));
    EXPECT_EQ(leftPortrait.mode, 1);
    EXPECT_STREQ(talkText, StageTalkLineText(c.stage, 100));
    talkLine = c.fadeLine;
    EXPECT_TRUE(Call(c.stage, false));
    EXPECT_EQ(fadeActive, 1) << c.stage;
    EXPECT_EQ(leftPortrait.face, c.faceAtFade) << c.stage;
    // The fade line moves on by itself once the age passes 180.
    talkAdvanceAge = 181;
    Call(c.stage, false);
    EXPECT_EQ(talkLine, c.fadeLine + 1);
    if (c.stage == 2) {
      // Stage 3 has no line 103: the last text stays until one more advance.
      for (int i = 0; i < 50; ++i) EXPECT_TRUE(Call(c.stage, false));
      EXPECT_STREQ(talkText, StageTalkLineText(2, 102));
      talkLine = 104;
    }
    EXPECT_FALSE(Call(c.stage, false)) << c.stage;
  }
}

// The fade line sets the fade again every frame, so the level runs on below 0; the music's
// volume still reaches the sound layer within 0..255.
TEST_F(TalkScript, EndingFadeKeepsTheMusicVolumeInRange) {
  LoadSoundAssets();
  config.bgmVolume = 1.0f;
  musicSlot = 1;  // a track the common set loads
  UpdateMusic();
  StartEnding();
  talkLine = 103;
  talkAdvanceAge = 0;
  fadeLevel = 20;
  FakeShellKit::Get().volumeLog.clear();
  for (int i = 0; i < 60; ++i) {
    Call(0, false);
    UpdateMusic();
  }
  EXPECT_LT(fadeLevel, -30);
  ASSERT_FALSE(FakeShellKit::Get().volumeLog.empty());
  for (int volume : FakeShellKit::Get().volumeLog) {
    EXPECT_GE(volume, 0);
    EXPECT_LE(volume, 255);
  }
}

// Z and Q together advance twice in one frame; stepping over the end line still ends the
// scene instead of running into the ending's lines.
TEST_F(TalkScript, TwoAdvancesInOneFrameOverTheEndLineStillEnd) {
  frameCounter = 200;
  talkActive = 1;
  talkAdvanceAge = 20;
  talkLine = 4;  // stage 1: Z and Q take it to 6, past its end line 5
  EXPECT_FALSE(Call(0, true, true));
  EXPECT_EQ(talkLine, 6);
  EXPECT_EQ(talkActive, 0);

  StartEnding();
  talkActive = 1;
  talkAdvanceAge = 20;
  talkLine = 103;  // to 105
  EXPECT_FALSE(Call(1, true, true));
}

}  // namespace
