/*
 * Tests for the prologue talk scene and the texts behind it. The Prologue fixture builds the
 * scene, and each Frame call sets the Z and Q key states, runs one talk step and then advances the
 * cutscene timers. The tests then check the order of the script's lines, with the portraits and
 * sprites at chosen lines. They also check the frame timing of opening and advancing,
 * fast-forwarding and the scene ending, and portrait sliding. Other tests cover the loading
 * pulse's strength range and the length, line-count and encoding limits of the prologue, trophy
 * and music texts.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "action/frame_timers.h"
#include "platform/services.h"
#include "services/kit_adapter.h"
#include "services/screen_kit.h"
#include "services/talk_window.h"
#include "shell/screen_texts.h"
#include "shell/screens.h"
#include "screen_fixture.h"

namespace {

// Fixture that sets up the prologue scene and steps it one frame at a time with chosen keys.
class Prologue : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetupPrologueScene();
    // Frame numbers in the tests count from this reset, so "frame 60" means the sixtieth Frame
    // call.
    frameCounter = 0;
  }
  // One prologue frame with the given keys held, followed by the talk frames' timer pass
  // (frame counter, talk age, sprite ages).
  bool Frame(bool z, bool q = false) {
    // Both keys are written on every call, so a key counts as held only on the frames it is passed
    // for.
    keyState[KEY_Z] = z ? 1 : 0;
    keyState[KEY_Q] = q ? 1 : 0;
    // The step's result is read before the timers advance; false means the script has ended, which
    // ends the tests' loops.
    const bool goesOn = RunPrologueTalk();
    AdvanceCutsceneTimers();
    return goesOn;
  }
};

TEST_F(Prologue, ScriptRunsInOrderWithItsPortraitsAndSprites) {
  // A checkpoint taken once the given line is on screen, with the expected portrait modes and
  // faces and the sprite slots active then.
  struct Cue {
    int line;
    int leftMode, leftFace, rightMode, rightFace;
    std::vector<int> sprites;  // active after the line
  };
  const Cue cues[] = {
      {0, 2, 0, 2, 0, {}},          {1, 1, 4, 2, 0, {4}},           {3, 0, 3, 2, 0, {4}},
      {5, 0, 1, 1, 3, {4, 5}},      {9, 0, 1, 1, 4, {0, 3, 4, 5}},  {11, 0, 1, 1, 3, {0, 3, 4, 5}},
      {18, 1, 0, 0, 2, {0, 1, 3, 4, 5, 8}},                         {19, 0, 0, 1, 5, {0, 1, 3, 4, 5, 8}},
  };
  std::vector<std::string> shown;
  int frames = 0;
  size_t cue = 0;
  // Z is held every frame, so the script advances as fast as it allows; the 2000-frame cap keeps a
  // stuck script from looping forever.
  while (Frame(true) && frames < 2000) {
    ++frames;
    // A text is recorded only when it differs from the last recorded one and is not empty, so each
    // line appears once and the closed window adds nothing.
    if (shown.empty() || shown.back() != talkText) {
      if (talkText[0] != '\0') shown.emplace_back(talkText);
    }
    // A cue is checked only when talkLine and the shown text agree on the cued line, so a cue is
    // read once that line's text is in place.
    if (cue < std::size(cues) && talkLine == cues[cue].line && std::string(talkText) == PrologueLineText(talkLine)) {
      const Cue& c = cues[cue++];
      EXPECT_EQ(leftPortrait.mode, c.leftMode) << c.line;
      EXPECT_EQ(leftPortrait.face, c.leftFace) << c.line;
      EXPECT_EQ(rightPortrait.mode, c.rightMode) << c.line;
      EXPECT_EQ(rightPortrait.face, c.rightFace) << c.line;
      std::vector<int> active;
      // Collects the indices of active slots among the nine sprite slots, in order, to compare
      // with the cue's list.
      for (int i = 0; i < 9; ++i) {
        if (spriteSlots[i].active) active.push_back(i);
      }
      EXPECT_EQ(active, c.sprites) << c.line;
    }
  }
  // Every cue must have been reached, and the recorded texts must be every prologue line, once
  // each and in order.
  EXPECT_EQ(cue, std::size(cues));
  ASSERT_EQ(shown.size(), static_cast<size_t>(PROLOGUE_LINE_COUNT));
  for (int i = 0; i < PROLOGUE_LINE_COUNT; ++i) EXPECT_EQ(shown[i], PrologueLineText(i)) << i;
  EXPECT_EQ(talkActive, 0);
  EXPECT_STREQ(talkText, "");
  // After a normal end the line index is 20, one past the last line.
  EXPECT_EQ(talkLine, 20);
}

// The window opens with the talk age at -60, so Z first advances 76 frames later.
TEST_F(Prologue, WindowOpensOnFrame60AndZAdvancesEvery16Frames) {
  std::vector<int> advanceFrames;
  // With Z held throughout: the window stays closed for frames 0 to 59, and the box then widens by
  // 60 a frame, from 60 at frame 60 to 1200 at frame 79.
  for (int f = 0; f < 200; ++f) {
    const int line = talkLine;
    EXPECT_TRUE(Frame(true));
    if (f < 60) {
      EXPECT_EQ(talkActive, 0) << f;
      EXPECT_STREQ(talkText, "") << f;
    }
    if (f >= 60 && f < 80) {
      EXPECT_EQ(talkBoxWidth, 60 * (f - 59)) << f;
    }
    // Records each frame whose step changed the line index; the first such frame is 60 + 76 = 136,
    // and later ones follow at steady 16-frame steps.
    if (talkLine != line) advanceFrames.push_back(f);
  }
  EXPECT_EQ(talkBoxWidth, 1200);
  ASSERT_GE(advanceFrames.size(), 2u);
  EXPECT_EQ(advanceFrames[0], 136);
  for (size_t i = 1; i < advanceFrames.size(); ++i) EXPECT_EQ(advanceFrames[i] - advanceFrames[i - 1], 16);
  // The advance only requests sound 8 through soundRequest and does not start it itself.
  EXPECT_EQ(Starts(8), 0) << "the caller plays the advance sound";
  EXPECT_EQ(soundRequest, 8);
}

TEST_F(Prologue, QFastForwardsAndTheLastLineMovesOnByItself) {
  for (int f = 0; f <= 90; ++f) Frame(false, true);  // nothing moves before frame 91
  EXPECT_EQ(talkLine, 0);
  // After that, each Q frame moves on by exactly one line, so 19 frames reach the last line, 19.
  for (int i = 0; i < 19; ++i) EXPECT_TRUE(Frame(false, true));
  EXPECT_EQ(talkLine, 19);
  int waited = 0;
  while (Frame(false) && waited < 500) ++waited;
  EXPECT_GE(waited, 181);
  EXPECT_LE(waited, 183);
}

TEST_F(Prologue, ZAndQOnTheSameFrameAtTheLastLineStillEndTheScript) {
  // Opens the window with 91 keyless frames, then puts the script on its last line with an advance
  // age of 20, ready to advance.
  for (int f = 0; f < 91; ++f) Frame(false);
  talkLine = 19;
  talkAdvanceAge = 20;
  // Z and Q on the same frame must end the script at once, leaving the line index at 21 rather
  // than the 20 of a normal end.
  EXPECT_FALSE(Frame(true, true));
  EXPECT_EQ(talkLine, 21);
  EXPECT_EQ(talkActive, 0);
}

TEST_F(Prologue, PortraitsSlideTowardTheirModesTargets) {
  struct Case {
    int mode;
    int leftAfter, rightAfter;  // after one frame from x 0
  };
  // From x 0, a single draw moves both portraits by their mode's step, e.g. mode 0 gives -17 left
  // and 91 right, while mode 7 leaves both at 0.
  for (const Case& c : {Case{0, -17, 91}, Case{1, -9, 83}, Case{2, -75, 143}, Case{7, 0, 0}}) {
    leftPortrait = TalkPortrait{c.mode, 0, 0, 0};
    rightPortrait = TalkPortrait{c.mode, 0, 0, 0};
    DrawTalkWindow();
    EXPECT_EQ(leftPortrait.x, c.leftAfter) << c.mode;
    EXPECT_EQ(rightPortrait.x, c.rightAfter) << c.mode;
  }
}

// The loading screen's pulse: the product k * 0.05 in single precision, its sine in
// double. Frame 3173 is where a single-precision sine would reach 1.0 and ask for 256.
std::vector<int>* loadingStrengths;
// The blend and load hooks are captureless lambdas, so they reach the strength list and frame
// counter through these globals.
int64_t loadingFramesLeft;
TEST_F(Prologue, LoadingPulseTakesItsSineInDouble) {
  std::vector<int> strengths;
  loadingStrengths = &strengths;
  loadingFramesLeft = 3175;
  // Records the strength of every blend request made with mode 1, one per loading frame.
  ShellKit::CurrentOps().SetBlendMode = [](int mode, int strength) {
    if (mode == 1) loadingStrengths->push_back(strength);
    return 0;
  };
  // Loading reports one pending load until the counter reaches zero; the frame script lowers it by
  // one each frame, so the loading screen runs about 3175 frames.
  ScreenKit::CurrentOps().CountPendingLoads = [] { return loadingFramesLeft > 0 ? 1 : 0; };
  Kit::TestDriver::SetDrawingSuppressed(true);
  SetFrameScript([](int64_t) { loadingFramesLeft -= 1; });
  LoadPrologueAssets();
  Kit::TestDriver::SetDrawingSuppressed(false);
  ASSERT_GE(strengths.size(), 3174u);
  const struct {
    int k, strength;
  } cases[] = {{0, 128}, {31, 255}, {63, 126}, {94, 0}, {1000, 94}, {3173, 255}};
  for (const auto& c : cases) EXPECT_EQ(strengths[c.k], c.strength) << "frame " << c.k;
  // Every recorded strength must stay within 0 to 255.
  for (size_t k = 0; k < strengths.size(); ++k) {
    ASSERT_LE(strengths[k], 255) << "frame " << k;
    ASSERT_GE(strengths[k], 0) << "frame " << k;
  }
}

TEST_F(Prologue, TextsFitTheirBuffers) {
  // Counts lines as one more than the number of newlines, so a text with no newline is one line.
  auto lines = [](const char* t) { return 1 + static_cast<int>(std::count(t, t + std::strlen(t), '\n')); };
  // Checks that converting from code page 932 to UTF-8 produced neither '?' nor the UTF-8 encoding
  // of U+FFFD.
  auto converted = [](const char* t) {
    const std::string utf8 = Kit::Cp932ToUtf8(t);
    return utf8.find('?') == std::string::npos && utf8.find("\xEF\xBF\xBD") == std::string::npos;
  };
  for (int i = 0; i < PROLOGUE_LINE_COUNT; ++i) {
    const char* t = PrologueLineText(i);
    // Prologue lines must be under 100 bytes and span at most two lines.
    EXPECT_LT(std::strlen(t), 100u) << i;
    EXPECT_LE(lines(t), 2) << i;
    EXPECT_TRUE(converted(t)) << i;
  }
  for (int i = 0; i < 20; ++i) {
    const char* t = TrophyText(i);
    EXPECT_LE(std::strlen(t), 75u) << i;
    // Trophy texts are at most 75 bytes; the last two, indices 18 and 19, must fit on one line,
    // the others on two.
    EXPECT_LE(lines(t), i >= 18 ? 1 : 2) << i;
    EXPECT_TRUE(converted(t)) << i;
  }
  for (int i = 0; i < 17; ++i) {
    EXPECT_LT(std::strlen(MusicTrackTitle(i)), 256u);
    EXPECT_LT(std::strlen(MusicTrackNote(i)), 2048u);
    EXPECT_GE(lines(MusicTrackNote(i)), 3) << i;
    EXPECT_LE(lines(MusicTrackNote(i)), 4) << i;
    EXPECT_TRUE(converted(MusicTrackNote(i))) << i;
  }
  // Indices out of range, past the end or negative, give empty strings.
  EXPECT_STREQ(PrologueLineText(20), "");
  EXPECT_STREQ(TrophyText(-1), "");
}

}  // namespace
