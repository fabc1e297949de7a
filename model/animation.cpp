// Attaching animation sets to model instances, the play time and the key-index search.
#include "model/animation.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "model/frame_update.h"
#include "model/model.h"
#include "platform/services.h"

namespace Kit {
namespace {

// Bounds the binding walk in BindByPosition: at most WALK_DEPTH x 64 = 65536 frame pairs may wait
// on its stack.
constexpr int WALK_DEPTH = 1024;

AttachBlock* BlockOf(Model& m) { return static_cast<AttachBlock*>(m.attachBlock); }

// Installed as the model release hook by AttachAnimation. It detaches every slot, then frees
// whatever DetachAnimation could not reach, and nulls the model's attach pointers so none points
// into the deleted block.
void ReleaseAnimations(Model& m) {
  for (int s = 0; s < m.attachCapacity; ++s) DetachAnimation(m.handle, s);
  // DetachAnimation checks the handle; a model being destroyed may already fail it, so
  // free what is left directly.
  if (AttachBlock* block = BlockOf(m)) {
    // Slots already detached have a null state and holdsSource 0, so this pass frees nothing twice
    // for them.
    for (AttachSlot& slot : block->slots) {
      FreeAttachedAnimState(slot.state);
      slot.state = nullptr;
      slot.used = 0;
      // Matches the useCount raised in AttachAnimation when the source base differs from the
      // model's own.
      if (slot.holdsSource) DestroyHandleRecord(slot.sourceBase);
      slot.holdsSource = 0;
    }
    delete block;
  }
  m.attachBlock = nullptr;
  m.attachSlots = nullptr;
  m.frameAnimLinks = nullptr;
  m.attachCapacity = 0;
  m.attachCount = 0;
}

void MarkShapesForRenderer(Model& m) {
  m.shapesDirty = 1;
  for (int i = 0; i < m.base->frameCount; ++i)
    if (m.frames[i].base->shapeCount != 0) m.frames[i].shapesDirty = 1;
}

// Keeps a play time within [0, total]; for example 5 with a total of 3 gives 3, and -1 gives 0.
float ClampTime(float time, float total) {
  if (time > total) return total;
  if (time < 0.0f) return 0.0f;
  return time;
}

// Grows the block by four slots, keeping every link of the existing attachments.
bool GrowAttachBlock(Model& m) {
  // Links are stored frame by frame with a stride of the capacity, so growing moves every link.
  // For example, frame 2, slot 1 sits at 2 x 4 + 1 = 9 under capacity 4 and at 2 x 8 + 1 = 17
  // under capacity 8.
  int oldCap = m.attachCapacity;
  int newCap = oldCap + 4;
  int frames = m.base->frameCount;
  AttachBlock* block = BlockOf(m);
  try {
    auto grown = std::make_unique<AttachBlock>();
    grown->slots.resize(newCap);
    grown->links.resize(static_cast<size_t>(frames) * newCap);
    if (block) {
      for (int s = 0; s < oldCap; ++s) grown->slots[s] = block->slots[s];
      for (int f = frames - 1; f >= 0; --f)
        for (int s = 0; s < oldCap; ++s) grown->links[static_cast<size_t>(f) * newCap + s] = block->links[static_cast<size_t>(f) * oldCap + s];
    }
    // The four new slots start unbound in every frame.
    for (int f = 0; f < frames; ++f)
      for (int s = oldCap; s < newCap; ++s) grown->links[static_cast<size_t>(f) * newCap + s] = FrameAnimLink{0, 0.0f, nullptr};
    // The old block is deleted only after its contents are copied. If allocation fails, the model
    // keeps its old block and capacity.
    delete block;
    block = grown.release();
  } catch (const std::bad_alloc&) {
    return false;
  }
  m.attachBlock = block;
  m.attachSlots = block->slots.data();
  m.frameAnimLinks = block->links.data();
  m.attachCapacity = newCap;
  return true;
}

void BindPair(Model& model, ModelFrame& f, const ModelFrame& g, const ModelBase& source, const AnimSet& set, int slot,
              AttachSlot& s) {
  // The source's track table is indexed set by set; for set 1 of a 10-frame source, frame 3 reads
  // entry 1 x 10 + 3 = 13. A missing entry or a null track leaves the frame unbound.
  size_t entry = static_cast<size_t>(set.index) * source.frameCount + g.base->index;
  if (entry >= source.trackTable.size()) return;
  const AnimTrack* track = source.trackTable[entry];
  if (!track) return;
  // The track's offset within the set's array picks its TrackState; a track outside this set is
  // skipped.
  ptrdiff_t position = track - set.tracks;
  if (position < 0 || position >= s.state->trackCount) return;
  TrackState& ts = s.state->tracks[position];
  FrameAnimLink& link = FrameLink(model, static_cast<int>(&f - model.frames), slot);
  link.bound = 1;
  link.track = &ts;
  ts.frame = &f;
  // Shape key sets take their shape index here; AllocAttachedAnimState leaves it at -1.
  for (int k = 0; k < track->keySetCount; ++k)
    if (track->keySets[k].target == KEY_TARGET_SHAPE) ts.cursors[k].shapeIndex = track->keySets[k].shapeIndex;
  s.boundCount += 1;
}

// Pairs frames by position, depth first, both hierarchies in step.
void BindByPosition(Model& model, const Model& source, const AnimSet& set, int slot, AttachSlot& s) {
  struct Pair {
    ModelFrame* f;
    const ModelFrame* g;
  };
  // An explicit stack replaces recursion. Pushing in reverse pops frame 0 first, so pairs are
  // visited depth first in child order.
  std::vector<Pair> stack;
  // Only as many frames as the shorter list are paired; the extra frames on either side stay
  // unbound.
  int tops = std::min(model.topFrameCount, source.topFrameCount);
  for (int i = tops - 1; i >= 0; --i) stack.push_back({model.topFrames[i], source.topFrames[i]});
  bool warned = false;
  while (!stack.empty()) {
    Pair p = stack.back();
    stack.pop_back();
    BindPair(model, *p.f, *p.g, *source.base, set, slot, s);
    int children = std::min(p.f->childCount, p.g->childCount);
    // Past the cap, this pair's children are skipped but the frames already queued are still
    // bound; the warning is logged once.
    if (stack.size() + children > WALK_DEPTH * 64) {
      // Far beyond any model this game ships; the rest keeps its default pose.
      if (!warned) LogLine("AttachAnimation: frame hierarchy too large, binding stopped");
      warned = true;
      continue;
    }
    for (int k = children - 1; k >= 0; --k) stack.push_back({p.f->children[k], p.g->children[k]});
  }
}

int TruncClamp(float v, int n) {
  if (!std::isfinite(v)) return 0;
  double t = std::trunc(static_cast<double>(v));
  if (t < 0) return 0;
  if (t > n - 1) return n - 1;
  return static_cast<int>(t);
}

}  // namespace

// Uses the same frame x capacity + slot layout GrowAttachBlock builds, so it is valid only once
// the block exists.
FrameAnimLink& FrameLink(Model& model, int frame, int slot) {
  return model.frameAnimLinks[static_cast<size_t>(frame) * model.attachCapacity + slot];
}

// A non-negative index selects by position and ignores the name; otherwise names are compared
// exactly as UTF-16 strings.
const AnimSet* FindAnimSet(ObjectHandle modelBase, const char16_t* name, int index) {
  ModelBase* base = FindModelBase(modelBase);
  if (!base) return nullptr;
  if (index >= 0) return index < base->animSetCount ? &base->animSets[index] : nullptr;
  if (!name) return nullptr;
  for (int i = 0; i < base->animSetCount; ++i) {
    const char16_t* n = base->animSets[i].name;
    if (n && std::u16string(n) == name) return &base->animSets[i];
  }
  return nullptr;
}

// The first pass counts cursors and shape weights, so each vector is sized once. The second pass
// hands out slices of them; because the vectors never resize afterwards, these pointers stay
// valid. Negative counts count as 0.
AttachedAnimState* AllocAttachedAnimState(const AnimSet* set, const ModelBase* sourceBase) {
  if (!set) return nullptr;
  try {
    auto state = std::make_unique<AttachedAnimState>();
    state->animSet = set;
    state->sourceBase = sourceBase;
    size_t cursors = 0, weights = 0;
    for (int t = 0; t < set->trackCount; ++t) {
      const AnimTrack& track = set->tracks[t];
      cursors += track.keySetCount > 0 ? track.keySetCount : 0;
      if (track.frame) weights += track.frame->shapeCount > 0 ? track.frame->shapeCount : 0;
    }
    state->trackStorage.resize(set->trackCount);
    state->cursorStorage.resize(cursors);
    state->shapeWeightStorage.resize(weights);
    state->tracks = state->trackStorage.data();
    state->trackCount = set->trackCount;
    size_t c = 0, w = 0;
    for (int t = 0; t < set->trackCount; ++t) {
      const AnimTrack& track = set->tracks[t];
      TrackState& ts = state->tracks[t];
      ts.track = &track;
      ts.cursors = state->cursorStorage.data() + c;
      ts.shapeWeights = state->shapeWeightStorage.data() + w;
      for (int k = 0; k < track.keySetCount; ++k) {
        ts.cursors[k].keySet = &track.keySets[k];
        ts.cursors[k].shapeIndex = -1;
      }
      c += track.keySetCount > 0 ? track.keySetCount : 0;
      if (track.frame) w += track.frame->shapeCount > 0 ? track.frame->shapeCount : 0;
    }
    return state.release();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void FreeAttachedAnimState(AttachedAnimState* state) { delete state; }

// Finds, for every key set, the key in effect at state.time. Without reset, the search starts from
// the previous index, so small time steps move only a key or two.
void UpdateAnimKeyIndices(AttachedAnimState& state, bool reset) {
  float t = state.time;
  float total = state.animSet->totalTime;
  for (int i = 0; i < state.trackCount; ++i) {
    TrackState& ts = state.tracks[i];
    for (int k = 0; k < ts.track->keySetCount; ++k) {
      KeySetCursor& c = ts.cursors[k];
      const AnimKeySet& ks = *c.keySet;
      int n = ks.keyCount;
      if (n <= 0) {
        c.keyIndex = 0;
        continue;
      }
      int idx = c.keyIndex;
      if (ks.timeKind == 1 && ks.timeTable) {
        // The guess is proportional: with n = 10, total 2 and t = 1.3 it starts at 6, and the
        // walks below settle on the last key whose time is at most t. If total is 0, t / total is
        // not finite and the guess is 0.
        if (reset) idx = TruncClamp(static_cast<float>(n) * (t / total), n);
        if (idx < 0 || idx > n - 1) idx = 0;
        if (ks.timeTable[idx] <= t) {
          while (idx < n - 1 && ks.timeTable[idx + 1] <= t) ++idx;
        } else {
          while (idx > 0 && ks.timeTable[idx] > t) --idx;
        }
      } else {
        // Evenly spaced keys are found directly from the start time and the step; a near-zero step
        // pins the index to key 0.
        if (std::fabs(ks.step) >= 1e-7f) {
          idx = TruncClamp((t - ks.startTime) / ks.step, n);
        } else {
          idx = 0;
        }
      }
      c.keyIndex = idx;
    }
  }
}

// Returns the slot used, or -1. A negative sourceModel means the model plays one of its own sets,
// and name checking is then off.
int AttachAnimation(ObjectHandle modelHandle, int animSetIndex, ObjectHandle sourceModel, int nameCheck) {
  Model* model = FindModel(modelHandle);
  if (!model || !model->base) return -1;
  Model* source = model;
  if (sourceModel >= 0) {
    source = FindModel(sourceModel);
    if (!source || !source->base) return -1;
  } else {
    nameCheck = 0;
  }
  ModelBase& sourceBase = *source->base;
  if (animSetIndex < 0 || animSetIndex >= sourceBase.animSetCount) return -1;
  const AnimSet* set = FindAnimSet(source->baseHandle, nullptr, animSetIndex);
  if (!set) return -1;
  // The release hook is registered on the first attachment made by any model.
  static bool hookSet = false;
  if (!hookSet) {
    SetModelReleaseHook(ReleaseAnimations);
    hookSet = true;
  }
  // The block grows only when every slot is taken; the first unused slot is then chosen.
  if (model->attachCount >= model->attachCapacity && !GrowAttachBlock(*model)) return -1;
  int slot = -1;
  for (int s = 0; s < model->attachCapacity; ++s) {
    if (!model->attachSlots[s].used) {
      slot = s;
      break;
    }
  }
  if (slot < 0) return -1;
  AttachedAnimState* state = AllocAttachedAnimState(set, &sourceBase);
  if (!state) return -1;
  AttachSlot& s = model->attachSlots[slot];
  s.used = 1;
  s.sourceBase = source->baseHandle;
  s.animSetIndex = animSetIndex;
  s.boundCount = 0;
  s.state = state;
  s.holdsSource = 0;
  if (source->base != model->base) {
    sourceBase.useCount += 1;
    s.holdsSource = 1;
  }
  // This slot's links are cleared in every frame, with weight 1, before binding marks the frames
  // that have tracks.
  for (int f = 0; f < model->base->frameCount; ++f) FrameLink(*model, f, slot) = FrameAnimLink{0, 1.0f, nullptr};
  model->attachCount += 1;
  // Frames are paired by position; names are not compared (this game never asks to).
  (void)nameCheck;
  try {
    BindByPosition(*model, *source, *set, slot, s);
  } catch (const std::bad_alloc&) {
    LogLine("AttachAnimation: out of memory");
    // Detaching undoes the slot, the state, the source hold and the count taken above.
    DetachAnimation(modelHandle, slot);
    return -1;
  }
  // Cleared flags make the next evaluation rebuild the pose. The time starts at 0, clamped into
  // the set's range.
  MarkShapesForRenderer(*model);
  model->animsEvaluated = 0;
  model->matricesValid = 0;
  state->time = ClampTime(0.0f, set->totalTime);
  UpdateAnimKeyIndices(*state, true);
  return slot;
}

// An unused slot still returns 0 and invalidates the model; only a bad handle or an out-of-range
// slot gives -1.
int DetachAnimation(ObjectHandle modelHandle, int slot) {
  Model* model = FindModel(modelHandle);
  if (!model || !model->base || slot < 0 || slot >= model->attachCapacity) return -1;
  AttachSlot& s = model->attachSlots[slot];
  if (s.used) {
    for (int i = 0; s.state && i < s.state->trackCount; ++i) {
      ModelFrame* f = s.state->tracks[i].frame;
      if (!f) continue;
      // Each frame the animation drove gets its model's matrices invalidated and its dirty bits
      // set, so it returns to its unanimated pose.
      f->model->matricesValid = 0;
      SetDirtyBits(f->matrixBits);
    }
    FreeAttachedAnimState(s.state);
    s.state = nullptr;
    s.used = 0;
    if (s.holdsSource) {
      s.holdsSource = 0;
      DestroyHandleRecord(s.sourceBase);
    }
    for (int f = 0; f < model->base->frameCount; ++f) {
      FrameAnimLink& link = FrameLink(*model, f, slot);
      link.track = nullptr;
      link.bound = 0;
    }
    MarkShapesForRenderer(*model);
    model->attachCount -= 1;
  }
  model->animsEvaluated = 0;
  model->matricesValid = 0;
  return 0;
}

int SetAttachedAnimTime(ObjectHandle modelHandle, int slot, float time) {
  Model* model = FindModel(modelHandle);
  if (!model || !model->base || slot < 0 || slot >= model->attachCapacity) return -1;
  AttachSlot& s = model->attachSlots[slot];
  if (!s.used || !s.state) return -1;
  s.state->evaluated = 0;
  model->animsEvaluated = 0;
  model->matricesValid = 0;
  s.state->time = ClampTime(time, s.state->animSet->totalTime);
  // A jump in time can land anywhere, so the key search restarts from the proportional guess.
  UpdateAnimKeyIndices(*s.state, true);
  return 0;
}

// Returns -1.0 for a bad handle, a bad slot or an empty slot.
float GetAttachedAnimTotalTime(ObjectHandle modelHandle, int slot) {
  Model* model = FindModel(modelHandle);
  if (!model || !model->base || slot < 0 || slot >= model->attachCapacity) return -1.0f;
  AttachSlot& s = model->attachSlots[slot];
  if (!s.used || !s.state) return -1.0f;
  return s.state->animSet->totalTime;
}

}  // namespace Kit
