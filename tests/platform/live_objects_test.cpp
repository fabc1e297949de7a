// The count of live kit objects by kind follows every make and release, and refuses the
// kinds it does not count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "kit_fixture.h"
#include "platform/drawing.h"
#include "platform/scene.h"
#include "platform/sound.h"
#include "tools/lib/sound_writer.h"

namespace {

// Reuses KitTest so every case runs with the kit open and the test driver on.
class LiveObjects : public KitTest {};

TEST_F(LiveObjects, EachKindCountsWhatIsMadeAndReleased) {
  // The process id in the name keeps test processes running at the same time from writing the same
  // file.
  const std::string wav = "live_objects_" + std::to_string(::getpid()) + ".wav";
  // The sound and PCM buffer cases load this file, a short sine tone.
  ASSERT_TRUE(TestSound::WriteFile(wav, TestSound::MakeWav(TestSound::Sine(1, 22050, 2205, 440.0, 0.5))));
  struct Case {
    const char* what;
    int kind;
    Kit::ObjectHandle (*make)(const std::string& wav);
    void (*release)(Kit::ObjectHandle);
  };
  // Sound and light cases release through release-all calls, so their handle argument is ignored
  // and the count must fall back by both objects at once.
  const Case cases[] = {
      {"image", Kit::HANDLE_KIND_IMAGE, [](const std::string&) { return Kit::CreateBlankImage(16, 16); },
       [](Kit::ObjectHandle h) { Kit::ReleaseHandle(h); }},
      {"sound", Kit::HANDLE_KIND_SOUND, [](const std::string& w) { return Kit::LoadSoundFile(w.c_str()); },
       [](Kit::ObjectHandle) { Kit::ReleaseAllSounds(); }},
      {"PCM buffer", Kit::HANDLE_KIND_PCM_BUFFER, [](const std::string& w) { return Kit::LoadPcmBuffer(w.c_str()); },
       [](Kit::ObjectHandle h) { Kit::ReleasePcmBuffer(h); }},
      {"light", Kit::HANDLE_KIND_LIGHT,
       [](const std::string&) { return Kit::CreatePointLight({0, 0, 0}, 100.0f, 1.0f, 0.0f, 0.0f); },
       [](Kit::ObjectHandle) { Kit::DeleteAllExtraLights(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Counts are compared with the kind's count before the case, so objects already live do not
    // matter.
    const int before = Kit::CountLiveObjects(c.kind);
    ASSERT_GE(before, 0);
    const Kit::ObjectHandle a = c.make(wav);
    const Kit::ObjectHandle b = c.make(wav);
    ASSERT_NE(a, -1);
    ASSERT_NE(b, -1);
    EXPECT_EQ(Kit::CountLiveObjects(c.kind), before + 2);
    c.release(a);
    c.release(b);
    EXPECT_EQ(Kit::CountLiveObjects(c.kind), before);
  }
  std::remove(wav.c_str());
  // Kinds this count does not cover answer -1 instead of a number.
  EXPECT_EQ(Kit::CountLiveObjects(Kit::HANDLE_KIND_MODEL), -1) << "models are the model layer's to count";
  EXPECT_EQ(Kit::CountLiveObjects(Kit::HANDLE_KIND_FONT), -1);
}

}  // namespace
