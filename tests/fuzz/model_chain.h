// The chain a model file goes through in the game, run on fuzzed bytes by the model fuzz
// targets: the readers (the kit's format, Metasequoia, DirectX .x), instancing, attaching every
// animation set (from the model itself and from a second instance), playing them and working
// out the frame matrices. No file is read (the asset reader is replaced) and texture
// pictures are never decoded for real. Run with a malloc limit (libFuzzer's -rss_limit_mb
// sets one) so that a file asking for huge blocks is found too.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/animation.h"
#include "model/model.h"
#include "model/model_reader.h"
#include "model/model_texture.h"
#include "platform/services.h"

namespace model_fuzz {

inline bool NoFiles(const char*, std::vector<uint8_t>&) { return false; }

inline bool DecodeFallbackOnly(const uint8_t* data, size_t size, Kit::RgbaImage& out, std::string*) {
  if (size != sizeof Kit::FALLBACK_TEXTURE_TGA) return false;
  out.width = out.height = 8;
  out.pixels.assign(8 * 8 * 4, 0xFF);
  return true;
}
inline Kit::RgbaImage Scale(const Kit::RgbaImage& s, int w, int h) {
  Kit::RgbaImage out;
  out.width = w, out.height = h;
  out.pixels.assign(static_cast<size_t>(w) * h * 4, 0xFF);
  return out;
}
inline void Rotate(Kit::RgbaImage&) {}
inline Kit::AlphaClass Classify(const Kit::RgbaImage&) { return Kit::ALPHA_OPAQUE; }
inline Kit::ObjectHandle Create(const Kit::RgbaImage&, bool) {
  return Kit::MakeObjectHandle(Kit::HANDLE_KIND_IMAGE, 1, 1);
}
inline void Release(Kit::ObjectHandle) {}
inline int Query(Kit::ObjectHandle, int* w, int* h) {
  *w = *h = 8;
  return 0;
}
inline const Kit::ModelImageServices kServices = {DecodeFallbackOnly, Scale, Rotate, Classify, Create, Release, Query};

// Once per process: the model system with the stand-ins above and a tight reader bound.
inline void Start() {
  static bool ready = [] {
    Kit::SetLogPath("/dev/null");
    Kit::SetAssetFileReader(NoFiles);
    Kit::SetModelImageServices(&kServices);
    Kit::SetModelReaderMemoryLimit(16, 1u << 20);  // small blocks keep runs quick
    Kit::InitModelSystem();
    return true;
  }();
  (void)ready;
}

// The reader chain in its order: the first reader that takes the file wins.
inline Kit::ObjectHandle ReadChain(std::vector<uint8_t> file) {
  const size_t size = file.size();
  file.push_back(0);
  Kit::ModelReaderInput input;
  Kit::InitModelLoadParams(input.params);
  input.fileImage = file.data();
  input.fileSize = static_cast<int32_t>(size);
  input.path = u"fuzz.mv1";
  input.name = u"fuzz";
  Kit::ObjectHandle base = Kit::ReadModelFile(input, false);
  if (base < 0) base = Kit::LoadMqoModelBase(input, false);
  if (base < 0) base = Kit::LoadXFileModelBase(input, false);
  return base;
}

// Attaches every animation set of the model (the first few), from the model itself and from
// source, plays each at its start, middle and end with the frame matrices worked out, and
// detaches them again.
inline void PlayEveryAnimation(Kit::ObjectHandle model, Kit::ObjectHandle source) {
  Kit::Model* m = Kit::FindModel(model);
  if (!m || !m->base) return;
  const int sets = std::min(m->base->animSetCount, 8);
  std::vector<int> slots;
  for (int i = 0; i < sets; ++i) {
    slots.push_back(Kit::AttachAnimation(model, i, -1, 0));
    if (source >= 0) slots.push_back(Kit::AttachAnimation(model, i, source, 0));
  }
  for (float part : {0.0f, 0.5f, 1.0f}) {
    for (int slot : slots) {
      float total = Kit::GetAttachedAnimTotalTime(model, slot);
      if (slot >= 0) Kit::SetAttachedAnimTime(model, slot, total * part);
    }
    Kit::UpdateFrameMatrices(*m);
  }
  for (int slot : slots) {
    if (slot >= 0) Kit::DetachAnimation(model, slot);
  }
  Kit::UpdateFrameMatrices(*m);
}

// The whole chain on one file's bytes; every handle made is released again.
inline void RunModelChain(const std::vector<uint8_t>& file) {
  Start();
  if (file.size() > (1u << 20)) return;
  Kit::ObjectHandle base = ReadChain(file);
  if (base < 0) return;
  Kit::ObjectHandle model = Kit::CreateModelHandle(false);
  if (Kit::MakeModelFromBase(model, base, false) != 0) {
    Kit::ReleaseModel(model);
    Kit::DestroyHandleRecord(base);
    return;
  }
  Kit::ObjectHandle copy = Kit::DuplicateModel(model);
  PlayEveryAnimation(model, copy);
  if (copy >= 0) PlayEveryAnimation(copy, model);
  Kit::ReleaseModel(model);
  Kit::ReleaseModel(copy);
}

}  // namespace model_fuzz
