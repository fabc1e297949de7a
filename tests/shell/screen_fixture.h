// Fixture of the screen tests: the kit open with the test driver, the recording fakes of
// the shell's and the screens' kit calls, the sound tables loaded into the fake, and a
// script of held keys and pad states by frame (frames count presents from the script's
// start).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/drawing.h"
#include "platform/test_driver.h"
#include "services/screen_kit.h"
#include "services/sound_manager.h"
#include "shell_fixture.h"
#include "tests/support/fake_screen_kit.h"

struct KeyHold {
  int key;
  int from, to;          // held on frames from .. to - 1
  bool onePump = false;  // held only at the first message pass of that span (a tap)
};

class ScreenTest : public ShellKitTest {
 protected:
  void SetUp() override {
    ShellKitTest::SetUp();
    FakeScreenKit::Install();
    LoadSoundAssets();
    colourWhite = Kit::MakePackedColor(255, 255, 255);
    colourBlue = Kit::MakePackedColor(0, 120, 255);
    config.bgmVolume = 0.7f;
    config.seVolume = 1.0f;
    config.screenMode = SCREEN_MODE_WINDOW;
    config.aimMode = AIM_MODE_TOGGLE;
    config.talkScenes = 1;
    config.tutorialPending = 1;
    config.windowScale = 1.0;
    for (DateRecord& d : saveData.stageDate) d = DateRecord{2026, 1, 1, 0, 0, 0};
    for (int32_t& r : saveData.stageRank) r = RANK_NONE;
    MakeFolder();
  }
  void TearDown() override {
    Kit::TestDriver::SetFrameCallback(nullptr);
    FakeScreenKit::Uninstall();
    ShellKitTest::TearDown();
  }

  // Holds the keys of the script on their frames; the window is asked to close on frame
  // closeAt (a guard that ends every screen). An extra hook runs each frame.
  void Script(std::vector<KeyHold> holds, int closeAt = 3000, std::function<void(int)> each = nullptr) {
    const int64_t base = Kit::TestDriver::PresentCount();
    Kit::TestDriver::ReleaseAllKeys();
    auto tapped = std::make_shared<std::vector<bool>>(holds.size(), false);
    Kit::TestDriver::SetFrameCallback([holds, closeAt, each, base, tapped](int64_t) {
      const int frame = static_cast<int>(Kit::TestDriver::PresentCount() - base);
      Kit::TestDriver::ReleaseAllKeys();
      for (size_t i = 0; i < holds.size(); ++i) {
        const KeyHold& h = holds[i];
        if (frame < h.from || frame >= h.to) continue;
        if (h.onePump) {
          if ((*tapped)[i]) continue;
          (*tapped)[i] = true;
        }
        Kit::TestDriver::SetKey(h.key, true);
      }
      if (each) each(frame);
      if (frame >= closeAt) Kit::TestDriver::RequestWindowClose();
    });
  }

  int Presents() const { return static_cast<int>(Kit::TestDriver::PresentCount()); }

  FakeShellKit::SoundState& Effect(int id) { return FakeShellKit::Get().sounds[soundHandles[id]]; }
  int Starts(int id) { return Effect(id).starts; }

  // Frames on which a held direction moves a cursor with a repeat counter that must pass
  // `threshold`: the n-th move happens on frame (threshold + 1) * n - 1.
  static int MoveFrame(int threshold, int n) { return (threshold + 1) * n; }
};
