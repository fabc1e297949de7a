// Frame world matrices, skinning matrices and appearance propagation of model instances.
#include "model/frame_update.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/model.h"
#include "model/model_math.h"

namespace Kit {

// A reference points at a live word and a range. The checkMask bit marks the node itself.
// fillWords, when present, holds wordCount masks covering the node and its sub-tree, starting at
// liveWord.
void SetDirtyBits(const DirtyBitRef& ref) {
  const DirtyBitRange& r = *ref.range;
  if (*ref.liveWord & r.checkMask) return;  // the node and its sub-tree are already marked
  if (!r.fillWords) {
    *ref.liveWord |= r.checkMask;
    return;
  }
  for (int i = 0; i < r.wordCount; ++i) ref.liveWord[i] |= r.fillWords[i];
}

// Unlike SetDirtyBits, this has no early return: it always clears the node's bit, or the whole
// sub-tree range when fillWords is present.
void ClearDirtyBits(const DirtyBitRef& ref) {
  const DirtyBitRange& r = *ref.range;
  if (!r.fillWords) {
    *ref.liveWord &= ~r.checkMask;
    return;
  }
  for (int i = 0; i < r.wordCount; ++i) ref.liveWord[i] &= ~r.fillWords[i];
}

// Bit 0 of the first byte means the whole table is already marked. Otherwise every byte is set to
// all ones. A null table or a size of 0 or less is ignored.
void MarkAllDirtyBits(uint32_t* table, int32_t bytes) {
  if (!table || bytes <= 0) return;
  if (*reinterpret_cast<uint8_t*>(table) & 1u) return;
  std::memset(table, 0xFF, static_cast<size_t>(bytes));
}

// The rotation source is chosen in a fixed order: transposed quaternion, standard quaternion,
// Euler angles without pre or post rotation, pre and/or post rotation (this uses the rotation
// vector even when the Euler flag is clear), and finally identity.
void BuildLocalFrameTransform(Transform3x4& out, uint32_t flags, const Vector3& translation, const Vector3& scale,
                              int order, const Vector3* pre, const Vector3& rotation, const Vector3* post,
                              const Quaternion& quaternion) {
  Transform3x4 r;
  if (flags & TRACK_QUATERNION_TRANSPOSED) {
    MakeQuaternionTransform(r, quaternion);
  } else if (flags & TRACK_QUATERNION_STANDARD) {
    MakeStandardQuaternionTransform(r, quaternion);
  } else if ((flags & TRACK_EULER) && !pre && !post) {
    MakeRotationTransformByOrder(r, order, rotation);
  } else if (pre || post) {
    Transform3x4 a;
    MakeRotationTransformByOrder(a, order, rotation);
    Transform3x4 pa = a;
    if (pre) {
      Transform3x4 p;
      MakeRotationTransformByOrder(p, order, *pre);
      MultiplyTransform(pa, a, p);  // P * A
    }
    if (post) {
      Transform3x4 qInv;
      MakeRotationTransformByOrder(qInv, InverseRotationOrder(order), Vector3{-post->x, -post->y, -post->z});
      MultiplyTransform(r, qInv, pa);  // (P * A) * Q^-1
    } else {
      r = pa;
    }
  } else {
    SetIdentityTransform(r);
  }
  // Without the translation flag, the translation column is zeroed.
  r.m[0][3] = (flags & TRACK_TRANSLATION) ? translation.x : 0.0f;
  r.m[1][3] = (flags & TRACK_TRANSLATION) ? translation.y : 0.0f;
  r.m[2][3] = (flags & TRACK_TRANSLATION) ? translation.z : 0.0f;
  if (flags & TRACK_SCALE) {
    for (int i = 0; i < 3; ++i) {
      r.m[i][0] *= scale.x;
      r.m[i][1] *= scale.y;
      r.m[i][2] *= scale.z;
    }
  }
  out = r;
}

// A frame's bones are a run inside base.skinBones. Each bone's index comes from pointer distance,
// is range-checked, and picks the matching entry of boneMatrices.
void BuildSkinBoneMatrices(Model& model, ModelFrame& frame) {
  const BaseFrame& bf = *frame.base;
  if (bf.skinBoneCount <= 0 || !bf.firstSkinBone) return;
  const ModelBase& base = *model.base;
  for (int k = 0; k < bf.skinBoneCount; ++k) {
    const BaseSkinBone& bone = bf.firstSkinBone[k];
    ptrdiff_t index = &bone - base.skinBones;
    if (index < 0 || index >= base.skinBoneCount) continue;
    Transform3x4& out = model.boneMatrices[index];
    // Offsets flagged as translation-only use the cheaper translation multiply.
    if (bone.offsetIsTranslation) {
      MultiplyTranslationTransform(out, bone.boneOffset, frame.worldMatrix);
    } else {
      MultiplyTransform(out, bone.boneOffset, frame.worldMatrix);
    }
  }
}

namespace {

// True when any component lies more than about 1e-7 away from 1.
bool ScaleOutsideUnit(const Vector3& s) {
  auto out = [](float v) { return v < 0.9999999f || v > 1.0000001f; };
  return out(s.x) || out(s.y) || out(s.z);
}

const Vector3* PreRotationOf(const BaseFrame& bf) { return (bf.flags & FRAME_FLAG_PRE_ROTATION) ? &bf.preRotation : nullptr; }
const Vector3* PostRotationOf(const BaseFrame& bf) { return (bf.flags & FRAME_FLAG_POST_ROTATION) ? &bf.postRotation : nullptr; }

void CacheLocal(TrackState& k, const BaseFrame& bf, uint32_t flags) {
  BuildLocalFrameTransform(k.cachedLocal, flags, k.translation, k.scale, k.rotationOrder, PreRotationOf(bf), k.rotation,
                           PostRotationOf(bf), k.quaternion);
  k.localCached = 1;
}

// Reads the parent's worldMatrix as it stands, so the parent frame must be updated before this
// one. Top frames and frames with ignoreParent hang from the model matrix.
void UpdateOneFrame(Model& model, ModelFrame& f) {
  const BaseFrame& bf = *f.base;
  f.worldHasScale = 0;
  const Transform3x4* parent = &model.modelMatrix;
  uint8_t parentScale = model.modelHasScale;
  if (!bf.ignoreParent && f.parent) {
    parent = &f.parent->worldMatrix;
    parentScale = f.parent->worldHasScale;
  }
  // With nothing attached, the frame uses its default local transform.
  if (model.attachCount == 0) {
    MultiplyTransform(f.worldMatrix, bf.defaultLocal, *parent);
    f.worldHasScale = (bf.defaultHasScale || parentScale) ? 1 : 0;
    BuildSkinBoneMatrices(model, f);
    return;
  }
  // The frame's position in the array selects its row of links.
  int frameIndex = static_cast<int>(&f - model.frames);
  int n = 0;
  uint32_t flags = 0;
  FrameAnimLink* single = nullptr;
  // Counts active links: bound, with a nonzero rate and with a track. Their result flags are
  // combined with OR.
  for (int s = 0; s < model.attachCapacity; ++s) {
    FrameAnimLink& link = FrameLink(model, frameIndex, s);
    if (!link.bound || link.rate == 0.0f || !link.track) continue;
    ++n;
    flags |= link.track->resultFlags;
    single = &link;
  }
  // With a single active link, its rate is not applied to the pose.
  if (n == 1) {
    TrackState& k = *single->track;
    if (flags & TRACK_MATRIX) {
      MultiplyTransform(f.worldMatrix, k.matrix, *parent);
      f.worldHasScale = 1;
    } else {
      if (!k.localCached) {
        CacheLocal(k, bf, flags);
        if (flags & TRACK_SCALE) k.hasScale = 1;
      }
      MultiplyTransform(f.worldMatrix, k.cachedLocal, *parent);
      f.worldHasScale = k.hasScale ? 1 : 0;
    }
  } else if (n >= 2) {
    // Blending builds acc as default + sum of rate * (local - default). For example, two links at
    // rate 0.5 give default + 0.5(L1 - D) + 0.5(L2 - D), which is the average of L1 and L2.
    Transform3x4 acc{};
    float sx = 0, sy = 0, sz = 0;
    for (int s = 0; s < model.attachCapacity; ++s) {
      FrameAnimLink& link = FrameLink(model, frameIndex, s);
      if (!link.bound || link.rate == 0.0f || !link.track) continue;
      TrackState& k = *link.track;
      float r = link.rate;
      sx += r * k.scale.x;
      sy += r * k.scale.y;
      sz += r * k.scale.z;
      if (k.resultFlags & TRACK_MATRIX) {
        AddScaledTransformDifference(acc, k.matrix, bf.defaultLocal, r);
        f.worldHasScale = 1;
      } else {
        if (!k.localCached) {
          // Each blended track is built from its own results.
          CacheLocal(k, bf, k.resultFlags);
          if ((k.resultFlags & TRACK_SCALE) && ScaleOutsideUnit(k.scale)) k.hasScale = 1;
        }
        if (k.hasScale) f.worldHasScale = 1;
        AddScaledTransformDifference(acc, k.cachedLocal, bf.defaultLocal, r);
      }
    }
    AddScaledTransform(acc, bf.defaultLocal, 1.0f);
    if (bf.defaultHasScale) f.worldHasScale = 1;
    const float sums[3] = {sx, sy, sz};
    // Each row is rescaled to the rate-weighted sum of the tracks' scales. A row of length 0.8
    // whose sum is 1.0 is multiplied by 1.25.
    for (int i = 0; i < 3; ++i) {
      float len = std::sqrt(acc.m[i][0] * acc.m[i][0] + acc.m[i][1] * acc.m[i][1] + acc.m[i][2] * acc.m[i][2]);
      if (len > 0.0f) {  // a collapsed row keeps its zeros instead of turning into NaN
        float k = sums[i] / len;
        acc.m[i][0] *= k;
        acc.m[i][1] *= k;
        acc.m[i][2] *= k;
      }
    }
    MultiplyTransform(f.worldMatrix, acc, *parent);
    if (parentScale) f.worldHasScale = 1;
  } else {
    // No active link: kind 0 copies the parent unchanged, kind 1 uses a translation-only multiply,
    // and any other kind uses the full multiply.
    switch (bf.defaultLocalKind) {
      case 0:
        f.worldMatrix = *parent;
        f.worldHasScale = parentScale;
        break;
      case 1:
        MultiplyTranslationTransform(f.worldMatrix, bf.defaultLocal, *parent);
        f.worldHasScale = (bf.defaultHasScale || parentScale) ? 1 : 0;
        break;
      default:
        MultiplyTransform(f.worldMatrix, bf.defaultLocal, *parent);
        f.worldHasScale = (bf.defaultHasScale || parentScale) ? 1 : 0;
        break;
    }
  }
  // Skin matrices follow the new world matrix.
  BuildSkinBoneMatrices(model, f);
}

}  // namespace

void UpdateFrameMatrices(Model& model) {
  if (model.matricesValid) return;
  if (!model.base) return;
  // Animation evaluation marks frames dirty, so it has to run before the dirty frames are read.
  if (!model.animsEvaluated) EvaluateAllAttachedAnimations(model);
  // Bit 0 of the first dirty word marks a change to the model's own transform. The model matrix is
  // then rebuilt from scale, rotation and translation.
  if (model.matrixDirtyBits[0] & 1u) {
    model.modelHasScale = 0;
    Transform3x4 r, rs;
    Transform3x4 t = {{{1, 0, 0, static_cast<float>(model.position.x)},
                       {0, 1, 0, static_cast<float>(model.position.y)},
                       {0, 0, 1, static_cast<float>(model.position.z)}}};
    Transform3x4 s = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
    if (model.scale.x != 1.0f || model.scale.y != 1.0f || model.scale.z != 1.0f) {
      s.m[0][0] = model.scale.x;
      s.m[1][1] = model.scale.y;
      s.m[2][2] = model.scale.z;
      model.modelHasScale = 1;
    }
    const Vector3& a = model.rotation;
    // The rotation matrix is cached and rebuilt only when the angles differ byte for byte from the
    // last build.
    if (!model.builtRotationValid || std::memcmp(&a, &model.builtRotation, sizeof(Vector3)) != 0) {
      MakeRotationTransformXYZ(model.builtRotationMatrix, a.x, a.y, a.z);
      model.builtRotation = a;
      model.builtRotationValid = 1;
    }
    r = model.builtRotationMatrix;
    MultiplyTransform(rs, s, r);
    MultiplyTransform(model.modelMatrix, rs, t);
  }
  // Only dirty frames are recomputed, in index order.
  for (int i = 0; i < model.base->frameCount; ++i) {
    ModelFrame& f = model.frames[i];
    if (IsDirty(f.matrixBits)) UpdateOneFrame(model, f);
  }
  // Clears every dirty bit once all dirty frames are done.
  std::memset(model.matrixDirtyBits, 0, static_cast<size_t>(model.matrixDirtyBytes));
  model.matricesValid = 1;
}

// Colour scales: when neither side uses them, c keeps its old values with the flag off. When one
// side uses them, that side is copied. When both do, they multiply per channel: 0.5 * 0.8 gives
// 0.4. Opacity multiplies and visibility needs both sides.
void CombineAppearance(DrawAppearance& c, const DrawAppearance& own, const DrawAppearance& parent) {
  if (!parent.usesColorScale) {
    if (own.usesColorScale) {
      c.diffuseScale = own.diffuseScale;
      c.specularScale = own.specularScale;
      c.ambientScale = own.ambientScale;
      c.emissiveScale = own.emissiveScale;
    }
    c.usesColorScale = own.usesColorScale;
  } else if (!own.usesColorScale) {
    c.diffuseScale = parent.diffuseScale;
    c.specularScale = parent.specularScale;
    c.ambientScale = parent.ambientScale;
    c.emissiveScale = parent.emissiveScale;
    c.usesColorScale = 1;
  } else {
    auto mul = [](const FloatColor& a, const FloatColor& b) {
      return FloatColor{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
    };
    c.diffuseScale = mul(parent.diffuseScale, own.diffuseScale);
    c.specularScale = mul(parent.specularScale, own.specularScale);
    c.ambientScale = mul(parent.ambientScale, own.ambientScale);
    c.emissiveScale = mul(parent.emissiveScale, own.emissiveScale);
    c.usesColorScale = 1;
  }
  c.opacity = parent.opacity * own.opacity;
  c.visible = (own.visible && parent.visible) ? 1 : 0;
}

// A clean frame only refreshes the given mesh. Otherwise the walk restarts either from every top
// frame, when the model-wide bit is set, or from the highest dirty ancestor.
void PropagateDrawAppearance(Model& model, ModelFrame* frame, ModelMesh* mesh) {
  if (!frame && mesh) frame = mesh->frame;
  if (!frame) return;
  if (!IsDirty(frame->appearanceBits)) {
    if (mesh) {
      CombineAppearance(mesh->combinedAppearance, mesh->appearance, frame->combinedAppearance);
      *mesh->appearanceBits.liveWord &= ~mesh->appearanceBits.range->checkMask;
      mesh->translucencyValid = 0;
    }
    return;
  }
  struct Entry {
    ModelFrame* frame;
    bool followSiblings;
  };
  // Models that change their look draw after draw walk a few frames each time: the walk's
  // stack stays off the heap unless the tree is deep and wide.
  struct EntryStack {
    // Once spill holds an entry, all pushes go there and pops drain it first, so last-in-first-out
    // order holds across both parts.
    Entry held[32];
    int count = 0;
    std::vector<Entry> spill;
    void push_back(Entry e) {
      if (count < 32 && spill.empty()) {
        held[count++] = e;
      } else {
        spill.push_back(e);
      }
    }
    bool empty() const { return count == 0 && spill.empty(); }
    Entry back() const { return spill.empty() ? held[count - 1] : spill.back(); }
    void pop_back() {
      if (spill.empty()) {
        --count;
      } else {
        spill.pop_back();
      }
    }
  };
  EntryStack stack;
  if (*reinterpret_cast<uint8_t*>(model.appearanceDirtyBits) & 1u) {
    std::memset(model.appearanceDirtyBits, 0, static_cast<size_t>(model.appearanceDirtyBytes));
    // Every top frame starts a walk of its own sub-tree.
    for (int i = model.topFrameCount - 1; i >= 0; --i) stack.push_back({model.topFrames[i], false});
  } else {
    ModelFrame* top = frame;
    while (top->parent && IsDirty(top->parent->appearanceBits)) top = top->parent;
    ClearDirtyBits(top->appearanceBits);
    // The start frame is pushed without its siblings, which are not dirty through it.
    stack.push_back({top, false});
  }
  while (!stack.empty()) {
    Entry e = stack.back();
    stack.pop_back();
    ModelFrame& f = *e.frame;
    // Top frames combine with the model's own appearance.
    const DrawAppearance& parent = f.parent ? f.parent->combinedAppearance : model.appearance;
    CombineAppearance(f.combinedAppearance, f.appearance, parent);
    for (int i = 0; i < f.base->meshCount; ++i) {
      ModelMesh& m = f.meshes[i];
      CombineAppearance(m.combinedAppearance, m.appearance, f.combinedAppearance);
      // The mesh's appearance changed, so its translucency has to be worked out again.
      m.translucencyValid = 0;
    }
    if (e.followSiblings && f.nextSibling) stack.push_back({f.nextSibling, true});
    // The child is pushed last so it is popped first, making the walk depth-first before siblings.
    if (f.firstChild) stack.push_back({f.firstChild, true});
  }
}

}  // namespace Kit
