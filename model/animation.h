// Animation attach slots, evaluation state and key lookup of model instances, and the
// evaluation of the attached animations' keys.
#pragma once
#include <cstdint>
#include <vector>

#include "model/model_types.h"
#include "model/transform_math.h"

namespace Kit {

// Result flags of an evaluated track.
constexpr uint32_t TRACK_TRANSLATION = 0x1;
constexpr uint32_t TRACK_SCALE = 0x2;
constexpr uint32_t TRACK_EULER = 0x4;
constexpr uint32_t TRACK_QUATERNION_TRANSPOSED = 0x8;
constexpr uint32_t TRACK_MATRIX = 0x10;
constexpr uint32_t TRACK_QUATERNION_STANDARD = 0x20;

// Key set targets.
constexpr uint8_t KEY_TARGET_ROTATION = 0;
constexpr uint8_t KEY_TARGET_SCALE = 5;
constexpr uint8_t KEY_TARGET_TRANSLATION = 10;
constexpr uint8_t KEY_TARGET_SHAPE = 18;

struct KeySetCursor {
  const AnimKeySet* keySet = nullptr;
  int32_t shapeIndex = -1;
  float value = 0.0f;
  int32_t keyIndex = 0;
};

struct TrackState {
  const AnimTrack* track = nullptr;
  ModelFrame* frame = nullptr;  // the frame it drives; null when unbound
  KeySetCursor* cursors = nullptr;
  float* shapeWeights = nullptr;
  uint32_t resultFlags = 0;
  Vector3 scale{1, 1, 1};
  Vector3 translation{0, 0, 0};
  int32_t rotationOrder = 0;
  Vector3 rotation{0, 0, 0};
  Quaternion quaternion{0, 0, 0, 1};
  Transform3x4 matrix{};
  uint8_t localCached = 0;
  Transform3x4 cachedLocal{};
  uint8_t hasScale = 0;
};

struct AttachedAnimState {
  const AnimSet* animSet = nullptr;
  const ModelBase* sourceBase = nullptr;
  uint8_t evaluated = 0;
  float time = 0.0f;
  TrackState* tracks = nullptr;
  int32_t trackCount = 0;
  // Storage of the block: the track states, then each track's cursors and shape weights.
  std::vector<TrackState> trackStorage;
  std::vector<KeySetCursor> cursorStorage;
  std::vector<float> shapeWeightStorage;
};

struct AttachSlot {
  uint8_t used = 0;
  ObjectHandle sourceBase = -1;
  int32_t animSetIndex = 0;
  int32_t boundCount = 0;
  AttachedAnimState* state = nullptr;
};

struct FrameAnimLink {
  uint8_t bound = 0;
  float rate = 1.0f;
  TrackState* track = nullptr;
};

// The model's attach block: attachCapacity slots, then frameCount rows of attachCapacity
// links (the link of frame f and slot s is entry f * attachCapacity + s).
struct AttachBlock {
  std::vector<AttachSlot> slots;
  std::vector<FrameAnimLink> links;
};

// ---- Attach, time and key lookup ----
int AttachAnimation(ObjectHandle model, int animSetIndex, ObjectHandle sourceModel, int nameCheck);
int DetachAnimation(ObjectHandle model, int slot);
int SetAttachedAnimTime(ObjectHandle model, int slot, float time);
float GetAttachedAnimTotalTime(ObjectHandle model, int slot);
// With index >= 0 the set of that index; with index < 0 the first set named name.
const AnimSet* FindAnimSet(ObjectHandle modelBase, const char16_t* name, int index);
// nullptr when the block cannot be allocated.
AttachedAnimState* AllocAttachedAnimState(const AnimSet* animSet, const ModelBase* sourceBase);
void FreeAttachedAnimState(AttachedAnimState* state);
void UpdateAnimKeyIndices(AttachedAnimState& state, bool reset);
// The link of frame f and slot s.
FrameAnimLink& FrameLink(Model& model, int frame, int slot);

// ---- Evaluation ----
void EvaluateAttachedAnimation(AttachedAnimState& state);
void EvaluateAllAttachedAnimations(Model& model);

}  // namespace Kit
