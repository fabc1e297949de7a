// Fixture for model tests: the model system started, image services that decode a tiny
// test picture format (and the built-in fallback picture), files in a scratch folder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "model/animation.h"
#include "model/model.h"
#include "model/model_texture.h"
#include "platform/model_backend.h"
#include "platform/services.h"
#include "platform/system.h"
#include "tests/support/allocation_faults.h"
#include "tools/lib/model_writer.h"

namespace model_test {

// "TPIC", u32 width, u32 height, then RGBA bytes.
inline std::vector<uint8_t> MakePicture(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Width and height are copied in host byte order, which FakeDecode reads back with memcpy; a 2×1
  // picture is 12 + 8 = 20 bytes.
  std::vector<uint8_t> out = {'T', 'P', 'I', 'C'};
  uint32_t dims[2] = {static_cast<uint32_t>(w), static_cast<uint32_t>(h)};
  out.insert(out.end(), reinterpret_cast<uint8_t*>(dims), reinterpret_cast<uint8_t*>(dims) + 8);
  for (int i = 0; i < w * h; ++i) out.insert(out.end(), {r, g, b, a});
  return out;
}

// Images() keeps one FakeImages for the whole process, so handle numbers keep rising across tests.
// released counts only erases that removed an entry, and mutex guards every field that the create,
// release and query hooks touch.
struct FakeImages {
  std::mutex mutex;
  std::map<Kit::ObjectHandle, Kit::RgbaImage> images;
  int next = 1;
  int released = 0;
};
inline FakeImages& Images() {
  static FakeImages f;
  return f;
}

inline bool FakeDecode(const uint8_t* data, size_t size, Kit::RgbaImage& out, std::string*) {
  // The fallback picture is matched by its exact bytes and decodes to an 8×8 opaque white image.
  if (size == sizeof Kit::FALLBACK_TEXTURE_TGA && std::memcmp(data, Kit::FALLBACK_TEXTURE_TGA, size) == 0) {
    out.width = out.height = 8;
    out.pixels.assign(8 * 8 * 4, 0xFF);
    return true;
  }
  if (size < 12 || std::memcmp(data, "TPIC", 4) != 0) return false;
  uint32_t w, h;
  std::memcpy(&w, data + 4, 4);
  std::memcpy(&h, data + 8, 4);
  // Zero or over-4096 sides and any size other than the 12-byte head plus w×h×4 are rejected; the
  // product is taken in size_t.
  if (w == 0 || h == 0 || w > 4096 || h > 4096 || size != 12 + static_cast<size_t>(w) * h * 4) return false;
  out.width = static_cast<int>(w);
  out.height = static_cast<int>(h);
  out.pixels.assign(data + 12, data + size);
  return true;
}
// The scaling is nearest-neighbour: target x takes source x×srcW/w, so halving a width of 4
// samples source columns 0 and 2.
inline Kit::RgbaImage FakeScale(const Kit::RgbaImage& src, int w, int h) {
  Kit::RgbaImage out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      std::memcpy(out.Pixel(x, y), src.Pixel(x * src.width / w, y * src.height / h), 4);
  return out;
}
inline void FakeRotate(Kit::RgbaImage& img) {
  // The 180° turn reads every pixel from the copy; reading from img in place would pick up pixels
  // already overwritten.
  Kit::RgbaImage copy = img;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      std::memcpy(img.Pixel(x, y), copy.Pixel(img.width - 1 - x, img.height - 1 - y), 4);
}
inline Kit::AlphaClass FakeClassify(const Kit::RgbaImage& img) {
  bool between = false, any = false;
  // Only alpha bytes are read. Any alpha strictly between 0 and 255 gives translucent; otherwise
  // any alpha other than 255 gives cutout; all 255, or no pixels at all, gives opaque.
  for (size_t i = 3; i < img.pixels.size(); i += 4) {
    if (img.pixels[i] != 255) any = true;
    if (img.pixels[i] != 255 && img.pixels[i] != 0) between = true;
  }
  return between ? Kit::ALPHA_TRANSLUCENT : any ? Kit::ALPHA_CUTOUT : Kit::ALPHA_OPAQUE;
}
inline Kit::ObjectHandle FakeCreate(const Kit::RgbaImage& img, bool) {
  Kit::RgbaImage copy = img;  // copied first: a failed copy leaves no empty image behind
  std::lock_guard<std::mutex> lock(Images().mutex);
  // Handles take serial numbers from next under the lock, so concurrent creates never share one;
  // the bool argument is ignored.
  Kit::ObjectHandle h = Kit::MakeObjectHandle(Kit::HANDLE_KIND_IMAGE, 1, Images().next++);
  Images().images.emplace(h, std::move(copy));
  return h;
}
inline void FakeRelease(Kit::ObjectHandle h) {
  std::lock_guard<std::mutex> lock(Images().mutex);
  if (Images().images.erase(h)) Images().released++;
}
inline int FakeQuery(Kit::ObjectHandle h, int* w, int* hh) {
  std::lock_guard<std::mutex> lock(Images().mutex);
  auto it = Images().images.find(h);
  // An unknown handle returns -1 and leaves both outputs untouched.
  if (it == Images().images.end()) return -1;
  *w = it->second.width;
  *hh = it->second.height;
  return 0;
}
inline const Kit::ModelImageServices kFakeServices = {FakeDecode, FakeScale, FakeRotate, FakeClassify,
                                                      FakeCreate, FakeRelease, FakeQuery};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets a folder named after itself, emptied first. The log goes into that folder and
    // the fake services are installed before the system starts; backend-call recording is cleared
    // and switched on so a test sees only its own calls.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("model_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Kit::SetLogPath((dir_ / "Log.txt").string());
    Kit::SetModelImageServices(&kFakeServices);
    Kit::InitModelSystem();
    Kit::ClearModelBackendCalls();
    Kit::RecordModelBackendCalls(true);
  }
  void TearDown() override {
    Kit::RecordModelBackendCalls(false);
    // Pending loads are waited for before the system stops. The global load options are reset so a
    // test that changes them, such as physicsMode, does not affect the next test.
    Kit::WaitForPendingLoads();
    Kit::TerminateModelSystem();
    Kit::SetModelImageServices(nullptr);
    Kit::GlobalModelLoadOptions() = Kit::ModelLoadOptions{};
    Kit::SetLogPath("");
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p = dir_ / name;
    // Names may contain folders; they are created under the test folder.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p.string();
  }
  std::string WriteModel(const std::string& name, const ModelWriter::Description& d) {
    return Write(name, ModelWriter::WriteModelFile(d));
  }
  std::string Log() {
    std::ifstream in(dir_ / "Log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  Kit::ModelBase* BaseOf(Kit::ObjectHandle model) {
    Kit::Model* m = Kit::FindModel(model);
    // Returns null for a released or unknown handle.
    return m ? m->base : nullptr;
  }
  // Fails each allocation of loading the file, of duplicating its model and (with a set
  // index >= 0) of attaching that animation set, in turn, until the step gets through
  // whole: each failing call gives -1 or gets by, and nothing is left behind.
  void ExpectAllocationFailuresHandled(const std::string& path, int animSet) {
    Kit::ReleaseModel(Kit::LoadModelFile(path.c_str()));  // what the kit keeps after a first load
    const size_t imagesBefore = Images().images.size();
    enum Step { LOAD, DUPLICATE, ATTACH };
    // Each step counts n up from 1 and fails the nth allocation. The loop ends at the first n that
    // triggers no fault, and that pass must succeed.
    for (Step step : {LOAD, DUPLICATE, ATTACH}) {
      if (step == ATTACH && animSet < 0) break;
      SCOPED_TRACE(step);
      size_t failures = 0;
      for (size_t n = 1;; ++n) {
        // For the duplicate and attach steps the model is loaded outside the fault scope, so only
        // the step's own allocations are failed.
        Kit::ObjectHandle model = step == LOAD ? -1 : Kit::LoadModelFile(path.c_str());
        Kit::ObjectHandle made = -1;
        int slot = -1;
        bool triggered = false;
        {
          AllocationFaults::FailNth fault(n);
          if (step == LOAD) made = Kit::LoadModelFile(path.c_str());
          if (step == DUPLICATE) made = Kit::DuplicateModel(model);
          if (step == ATTACH) slot = Kit::AttachAnimation(model, animSet, -1, 0);
          triggered = fault.Triggered();
        }
        if (slot >= 0) {
          // The attached set plays.
          EXPECT_EQ(Kit::SetAttachedAnimTime(model, slot, 1.5f), 0);
          Kit::UpdateFrameMatrices(*Kit::FindModel(model));
        }
        if (made >= 0) Kit::ReleaseModel(made);
        if (model >= 0) Kit::ReleaseModel(model);
        // After every pass all models are released, so no model or base handle may remain and the
        // image count must return to its level before the loop.
        EXPECT_EQ(Kit::CountModelHandles(), 0) << n;
        EXPECT_EQ(Kit::CountModelBaseHandles(), 0) << n;
        EXPECT_EQ(Images().images.size(), imagesBefore) << n;
        if (!triggered) {
          EXPECT_TRUE(made >= 0 || slot >= 0) << "the step fails with no fault";
          break;
        }
        // Only passes where the step reported failure count; a pass that got by despite the fault
        // does not. Each step needs at least one reported failure.
        failures += (made < 0 && slot < 0) ? 1 : 0;
      }
      EXPECT_GT(failures, 0u);
    }
  }
  std::filesystem::path dir_;
};

}  // namespace model_test
