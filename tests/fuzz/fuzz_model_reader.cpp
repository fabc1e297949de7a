// Fuzz target: the model readers (the kit's format, Metasequoia, DirectX .x) and instancing on arbitrary file bytes. No file is
// read (the asset reader is replaced) and texture pictures are never decoded for real.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "model/model.h"
#include "model/model_reader.h"
#include "model/model_texture.h"
#include "platform/services.h"

namespace {

bool NoFiles(const char*, std::vector<uint8_t>&) { return false; }

bool DecodeFallbackOnly(const uint8_t* data, size_t size, Kit::RgbaImage& out, std::string*) {
  if (size != sizeof Kit::FALLBACK_TEXTURE_TGA) return false;
  out.width = out.height = 8;
  out.pixels.assign(8 * 8 * 4, 0xFF);
  return true;
}
Kit::RgbaImage Scale(const Kit::RgbaImage& s, int w, int h) {
  Kit::RgbaImage out;
  out.width = w, out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * h * 4, 0xFF);
  return out;
}
void Rotate(Kit::RgbaImage&) {}
Kit::AlphaClass Classify(const Kit::RgbaImage&) { return Kit::ALPHA_OPAQUE; }
Kit::ObjectHandle Create(const Kit::RgbaImage&, bool) { return Kit::MakeObjectHandle(Kit::HANDLE_KIND_IMAGE, 1, 1); }
void Release(Kit::ObjectHandle) {}
int Query(Kit::ObjectHandle, int* w, int* h) {
  *w = *h = 8;
  return 0;
}
const Kit::ModelImageServices kServices = {DecodeFallbackOnly, Scale, Rotate, Classify, Create, Release, Query};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    Kit::SetLogPath("/dev/null");
    Kit::SetAssetFileReader(NoFiles);
    Kit::SetModelImageServices(&kServices);
    Kit::SetModelReaderMemoryLimit(16, 16u << 20);
    Kit::InitModelSystem();
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  std::vector<uint8_t> file(data, data + size);
  file.push_back(0);
  Kit::ModelReaderInput input;
  Kit::InitModelLoadParams(input.params);
  input.fileImage = file.data();
  input.fileSize = static_cast<int32_t>(size);
  input.path = u"fuzz.mv1";
  input.name = u"fuzz";
  // The reader chain in its order: the first reader that takes the file wins.
  Kit::ObjectHandle base = Kit::ReadModelFile(input, false);
  if (base < 0) base = Kit::LoadMqoModelBase(input, false);
  if (base < 0) base = Kit::LoadXFileModelBase(input, false);
  if (base >= 0) {
    Kit::ObjectHandle model = Kit::CreateModelHandle(false);
    if (Kit::MakeModelFromBase(model, base, false) == 0) {
      Kit::ObjectHandle copy = Kit::DuplicateModel(model);
      Kit::ReleaseModel(model);
      Kit::ReleaseModel(copy);
    } else {
      Kit::ReleaseModel(model);
      Kit::DestroyHandleRecord(base);
    }
  }
  return 0;
}
