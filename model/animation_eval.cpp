// Evaluation of the attached animations' keys at their current time.
#include <cmath>
#include <cstring>

#include "model/animation.h"
#include "model/frame_update.h"
#include "model/model.h"
#include "model/model_math.h"

namespace Kit {
namespace {

// Largest angle step, in radians, between neighbouring keys that the fast path will interpolate as
// plain angles. A larger step on a rotation target makes EvaluateFast return false.
constexpr float QUARTER_TURN = 1.5707964f;

// Key pair and ratio of one key set at the state's time.
struct KeyPair {
  // First key of the pair. It is the key at the cursor's clamped index.
  const float* a;
  // Key that follows a, or key 0 when a is the last key.
  const float* b;
  // Position between a and b. Only negative values are raised to 0.
  float ratio;
};

// Number of floats each key of a type takes in the key array: 4 for quaternion types 0 and 7, 3
// for vectors, 12 for matrices and 1 for scalars. Any other type gives 0, so every key pointer of
// such a set equals the start of the array.
int ValuesPerKey(uint8_t keyType) {
  switch (keyType) {
    case 0:
    case 7:
      return 4;
    case 1:
      return 3;
    case 2:
      return 12;
    case 5:
      return 1;
    default:
      return 0;
  }
}

// Does not search for the key: it takes the cursor's keyIndex as it stands and clamps it into
// 0..keyCount-1. For example, keyIndex 9 with 5 keys uses key 4.
KeyPair PairOf(const KeySetCursor& c, float t) {
  const AnimKeySet& ks = *c.keySet;
  int n = ks.keyCount;
  int k = c.keyIndex < 0 ? 0 : (c.keyIndex > n - 1 ? n - 1 : c.keyIndex);
  int per = ValuesPerKey(ks.keyType);
  KeyPair p;
  p.a = ks.keys + static_cast<size_t>(k) * per;
  if (k == n - 1) {
    // The last key holds: its partner is key 0 with ratio 0.
    p.b = ks.keys;
    p.ratio = 0.0f;
    return p;
  }
  p.b = ks.keys + static_cast<size_t>(k + 1) * per;
  float r;
  // With a time table, each key has its own time. Keys at 1.0 and 3.0 with t = 1.5 give a ratio of
  // 0.25.
  if (ks.timeKind == 1 && ks.timeTable) {
    r = (t - ks.timeTable[k]) / (ks.timeTable[k + 1] - ks.timeTable[k]);
  } else {
    // Evenly spaced keys: key k sits at startTime + k * step. With step 0.5, start 0, k = 2 and t
    // = 1.2, the ratio is (1.2 - 1.0) / 0.5 = 0.4.
    r = (t - (static_cast<float>(k) * ks.step + ks.startTime)) / ks.step;
  }
  if (r < 0.0f) r = 0.0f;
  p.ratio = r;
  return p;
}

float Lerp(float a, float b, float r) { return a + (b - a) * r; }

Quaternion QuatOf(const float* v) { return Quaternion{v[0], v[1], v[2], v[3]}; }

// Twelve matrix key values (row-vector order) as a Transform3x4.
Transform3x4 MatrixKey(const float* a, const float* b, float r) {
  // Blends all twelve values first, then lays them out. Value 3*j+i becomes row i, column j, so
  // each group of three fills one column of the 3x3 block. Values 9 to 11 fill the translation
  // column; for example, value 1 lands in m[1][0].
  float e[12];
  for (int i = 0; i < 12; ++i) e[i] = Lerp(a[i], b[i], r);
  Transform3x4 m;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m.m[i][j] = e[3 * j + i];
    m.m[i][3] = e[9 + i];
  }
  return m;
}

// Axis 0 selects x, axis 1 selects y, and any other axis selects z.
float* Component(Vector3& v, int axis) { return axis == 0 ? &v.x : (axis == 1 ? &v.y : &v.z); }

// The cursor always keeps the latest value. The weight array is written only for an index inside
// the track's base frame shape count. Dirty flags are raised only when the track is bound to a
// frame and the weight moves by at least 1e-7.
void StoreShapeWeight(TrackState& ts, KeySetCursor& c, float v) {
  c.value = v;
  if (c.shapeIndex == -1) return;
  if (!ts.track->frame || c.shapeIndex < 0 || c.shapeIndex >= ts.track->frame->shapeCount) return;
  if (ts.frame && std::fabs(ts.shapeWeights[c.shapeIndex] - v) >= 1e-7f) {
    ts.frame->shapesDirty = 1;
    ts.frame->model->shapesDirty = 1;
  }
  ts.shapeWeights[c.shapeIndex] = v;
}

// Key sets that are missing or empty leave these values. A bound frame starts from its base
// frame's rest pose, and an unbound track starts from identity values.
void StartValues(const TrackState& ts, Vector3& translation, Vector3& scale, Vector3& rotation, Quaternion& q) {
  if (ts.frame) {
    const BaseFrame& bf = *ts.frame->base;
    translation = bf.translation;
    scale = bf.scale;
    rotation = bf.rotation;
    q = Quaternion{bf.quaternion[0], bf.quaternion[1], bf.quaternion[2], bf.quaternion[3]};
  } else {
    translation = {0, 0, 0};
    scale = {1, 1, 1};
    rotation = {0, 0, 0};
    q = {0, 0, 0, 1};
  }
}

// Invalidates the model's matrices and marks the frame's dirty bits, so UpdateFrameMatrices
// recomputes this frame on its next call.
void MarkTrackFrame(TrackState& ts) {
  if (!ts.frame) return;
  ts.frame->model->matricesValid = 0;
  SetDirtyBits(ts.frame->matrixBits);
}

// Returns false when a rotation step between neighbouring keys is too large to
// interpolate as angles.
bool EvaluateFast(AttachedAnimState& state) {
  // Additive sets add vector and single-axis values onto the start values instead of replacing
  // them. Quaternion, matrix and shape keys always replace.
  const bool additive = state.animSet->additive != 0;
  // Declared outside the track loop, so a track without quaternion keys sees the type left by an
  // earlier track.
  uint8_t lastQuatType = 0;
  for (int i = 0; i < state.trackCount; ++i) {
    TrackState& ts = state.tracks[i];
    ts.resultFlags = 0;
    Vector3 translation, scale, rotation;
    Quaternion q;
    StartValues(ts, translation, scale, rotation, q);
    bool matrixTrack = false;
    Transform3x4 matrix{};
    for (int k = 0; k < ts.track->keySetCount; ++k) {
      KeySetCursor& c = ts.cursors[k];
      const AnimKeySet& ks = *c.keySet;
      // Sets without keys are skipped, and their target keeps its start value.
      if (ks.keyCount <= 0 || !ks.keys) continue;
      KeyPair p = PairOf(c, state.time);
      switch (ks.keyType) {
        case 0:
        case 7:
          SlerpQuaternion(QuatOf(p.a), QuatOf(p.b), p.ratio, q);
          lastQuatType = ks.keyType;
          break;
        case 1: {
          if (ks.target == KEY_TARGET_ROTATION) {
            for (int a = 0; a < 3; ++a) {
              float d = p.b[a] - p.a[a];
              // Example: keys at 0.2 and 1.9 differ by 1.7, which is more than a quarter turn, so
              // the function returns false. Tracks already processed keep their fast results until
              // EvaluateSlow rewrites every track.
              if (d < -QUARTER_TURN || d > QUARTER_TURN) return false;
            }
          }
          Vector3 v{Lerp(p.a[0], p.b[0], p.ratio), Lerp(p.a[1], p.b[1], p.ratio), Lerp(p.a[2], p.b[2], p.ratio)};
          // Vector keys aimed at any other target are computed but dropped.
          Vector3* target = ks.target == KEY_TARGET_ROTATION ? &rotation
                            : ks.target == KEY_TARGET_SCALE     ? &scale
                            : ks.target == KEY_TARGET_TRANSLATION ? &translation
                                                                 : nullptr;
          if (target) {
            if (additive) {
              target->x += v.x;
              target->y += v.y;
              target->z += v.z;
            } else {
              *target = v;
            }
          }
          break;
        }
        case 2:
          // A later matrix key set in the same track overwrites an earlier one.
          matrix = MatrixKey(p.a, p.b, p.ratio);
          matrixTrack = true;
          break;
        case 5: {
          // Targets 1-3 are single rotation axes (x, y, z) and get the same step check as vector
          // rotations. Targets 6-8 are scale axes and 11-13 are translation axes.
          if (ks.target >= 1 && ks.target <= 3 && std::fabs(p.b[0] - p.a[0]) > QUARTER_TURN) return false;
          float v = Lerp(p.a[0], p.b[0], p.ratio);
          float* dst = nullptr;
          if (ks.target >= 1 && ks.target <= 3) dst = Component(rotation, ks.target - 1);
          if (ks.target >= 6 && ks.target <= 8) dst = Component(scale, ks.target - 6);
          if (ks.target >= 11 && ks.target <= 13) dst = Component(translation, ks.target - 11);
          if (dst) {
            *dst = additive ? *dst + v : v;
          } else if (ks.target == KEY_TARGET_SHAPE) {
            StoreShapeWeight(ts, c, v);
          }
          break;
        }
        default:
          break;
      }
    }
    // A matrix result ignores every other key of the track. Its scale is read back as the length
    // of each row of the 3x3 block, so a row (0, 3, 4) gives a scale of 5; UpdateOneFrame uses
    // this when blending.
    if (matrixTrack) {
      ts.resultFlags = TRACK_MATRIX;
      ts.matrix = matrix;
      for (int r = 0; r < 3; ++r) {
        float len = std::sqrt(matrix.m[r][0] * matrix.m[r][0] + matrix.m[r][1] * matrix.m[r][1] + matrix.m[r][2] * matrix.m[r][2]);
        *Component(ts.scale, r) = len;
      }
    } else {
      ts.translation = translation;
      ts.scale = scale;
      ts.rotation = rotation;
      ts.quaternion = q;
      // Flags are set only where a value differs from identity, so BuildLocalFrameTransform can
      // skip those parts. A base pose that is not identity sets flags even without keys.
      if (!(translation.x == 0.0f && translation.y == 0.0f && translation.z == 0.0f)) ts.resultFlags |= TRACK_TRANSLATION;
      if (!(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f)) ts.resultFlags |= TRACK_SCALE;
      if (!(rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f)) ts.resultFlags |= TRACK_EULER;
      // A quaternion other than identity wins over Euler angles. Type 7 selects the standard
      // layout and any other type the transposed one.
      if (!(q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f)) {
        ts.resultFlags |= lastQuatType == 7 ? TRACK_QUATERNION_STANDARD : TRACK_QUATERNION_TRANSPOSED;
        ts.resultFlags &= ~TRACK_EULER;
      }
    }
    MarkTrackFrame(ts);
    // Forces UpdateOneFrame to rebuild cachedLocal from the new values.
    ts.localCached = 0;
  }
  return true;
}

// Blends only the 3x3 block and leaves out's translation column as it was. Callers write
// translation afterwards.
void BlendBlocks(Transform3x4& out, const Transform3x4& a, const Transform3x4& b, float r) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.m[i][j] = a.m[i][j] + (b.m[i][j] - a.m[i][j]) * r;
}

// Always produces a full matrix per track. It first gathers the key pairs of every set, then
// builds a single rotation, so large steps are blended as matrices instead of as angles.
void EvaluateSlow(AttachedAnimState& state) {
  uint8_t lastQuatType = 0;
  for (int i = 0; i < state.trackCount; ++i) {
    TrackState& ts = state.tracks[i];
    ts.resultFlags = 0;
    Vector3 translation, scale, rotation;
    Quaternion q;
    StartValues(ts, translation, scale, rotation, q);
    bool hasPre = false, hasPost = false;
    Transform3x4 pre, postInv;
    if (ts.frame) {
      const BaseFrame& bf = *ts.frame->base;
      if (bf.flags & FRAME_FLAG_PRE_ROTATION) {
        MakeRotationTransformXYZ(pre, bf.preRotation.x, bf.preRotation.y, bf.preRotation.z);
        hasPre = true;
      }
      if (bf.flags & FRAME_FLAG_POST_ROTATION) {
        // The post-rotation enters inverted: its angles are negated and applied in reverse (ZYX)
        // order.
        MakeRotationTransformZYX(postInv, -bf.postRotation.x, -bf.postRotation.y, -bf.postRotation.z);
        hasPost = true;
      }
    }
    bool vectorPair = false, quatPair = false;
    // From and to start at the rest rotation, so an axis without keys stays at rest.
    Vector3 vFrom = rotation, vTo = rotation;
    float vRatio = 0;
    Quaternion qFrom = q, qTo = q;
    float qRatio = 0;
    bool axisPair[3] = {false, false, false};
    float axisFrom[3] = {rotation.x, rotation.y, rotation.z};
    float axisTo[3] = {rotation.x, rotation.y, rotation.z};
    float axisRatio[3] = {0, 0, 0};
    for (int k = 0; k < ts.track->keySetCount; ++k) {
      KeySetCursor& c = ts.cursors[k];
      const AnimKeySet& ks = *c.keySet;
      if (ks.keyCount <= 0 || !ks.keys) continue;
      KeyPair p = PairOf(c, state.time);
      // When several sets of a kind exist, the last one read is used.
      if (ks.keyType == 0 || ks.keyType == 7) {
        quatPair = true;
        qFrom = QuatOf(p.a);
        qTo = QuatOf(p.b);
        qRatio = p.ratio;
        lastQuatType = ks.keyType;
      } else if (ks.keyType == 1) {
        Vector3 a{p.a[0], p.a[1], p.a[2]}, b{p.b[0], p.b[1], p.b[2]};
        if (ks.target == KEY_TARGET_ROTATION) {
          vectorPair = true;
          vFrom = a;
          vTo = b;
          vRatio = p.ratio;
        } else if (ks.target == KEY_TARGET_SCALE) {
          scale = {Lerp(a.x, b.x, p.ratio), Lerp(a.y, b.y, p.ratio), Lerp(a.z, b.z, p.ratio)};
        } else if (ks.target == KEY_TARGET_TRANSLATION) {
          translation = {Lerp(a.x, b.x, p.ratio), Lerp(a.y, b.y, p.ratio), Lerp(a.z, b.z, p.ratio)};
        }
      } else if (ks.keyType == 5) {
        float v = Lerp(p.a[0], p.b[0], p.ratio);
        if (ks.target >= 1 && ks.target <= 3) {
          int axis = ks.target - 1;
          axisPair[axis] = true;
          axisFrom[axis] = p.a[0];
          axisTo[axis] = p.b[0];
          axisRatio[axis] = p.ratio;
        } else if (ks.target >= 6 && ks.target <= 8) {
          *Component(scale, ks.target - 6) = v;
        } else if (ks.target >= 11 && ks.target <= 13) {
          *Component(translation, ks.target - 11) = v;
        } else if (ks.target == KEY_TARGET_SHAPE) {
          StoreShapeWeight(ts, c, v);
        }
      }
    }
    Transform3x4 r;
    // The rotation source is chosen in a fixed order: a vector rotation pair, then a quaternion
    // pair, then per-axis pairs, then the rest rotation.
    if (vectorPair) {
      Transform3x4 ef, et;
      MakeRotationTransformXYZ(ef, vFrom.x, vFrom.y, vFrom.z);
      MakeRotationTransformXYZ(et, vTo.x, vTo.y, vTo.z);
      BlendBlocks(r, ef, et, vRatio);
    } else if (quatPair) {
      if (lastQuatType == 7) {
        Quaternion s;
        SlerpQuaternion(qFrom, qTo, qRatio, s);
        MakeStandardQuaternionTransform(r, s);
      } else {
        Transform3x4 a, b;
        MakeQuaternionTransform(a, qFrom);
        MakeQuaternionTransform(b, qTo);
        BlendBlocks(r, a, b, qRatio);
      }
    } else if (axisPair[0] || axisPair[1] || axisPair[2]) {
      // Sine and cosine are interpolated separately. An axis going from 0 to a quarter turn at
      // ratio 0.5 gives s = 0.5 and c = 0.5.
      float s[3], c[3];
      for (int a = 0; a < 3; ++a) {
        TableSinCos(axisFrom[a], &s[a], &c[a]);
        if (axisPair[a]) {
          float st, ct;
          TableSinCos(axisTo[a], &st, &ct);
          s[a] = s[a] + (st - s[a]) * axisRatio[a];
          c[a] = c[a] + (ct - c[a]) * axisRatio[a];
        }
      }
      Transform3x4 rx{}, ry{}, rz{}, yx;
      rx.m[0][0] = 1, rx.m[1][1] = c[0], rx.m[1][2] = -s[0], rx.m[2][1] = s[0], rx.m[2][2] = c[0];
      ry.m[0][0] = c[1], ry.m[0][2] = s[1], ry.m[1][1] = 1, ry.m[2][0] = -s[1], ry.m[2][2] = c[1];
      rz.m[0][0] = c[2], rz.m[0][1] = -s[2], rz.m[1][0] = s[2], rz.m[1][1] = c[2], rz.m[2][2] = 1;
      MultiplyTransform(yx, rx, ry);
      MultiplyTransform(r, yx, rz);
    } else if (rotation.x == 0.0f && rotation.y == 0.0f && rotation.z == 0.0f) {
      SetIdentityTransform(r);
    } else {
      MakeRotationTransformXYZ(r, rotation.x, rotation.y, rotation.z);
    }
    Transform3x4 tmp;
    // The pre-rotation and the inverse post-rotation wrap the key rotation before translation and
    // scale are written into the result.
    if (hasPre) {
      MultiplyTransform(tmp, r, pre);
      r = tmp;
    }
    if (hasPost) {
      MultiplyTransform(tmp, postInv, r);
      r = tmp;
    }
    r.m[0][3] = translation.x;
    r.m[1][3] = translation.y;
    r.m[2][3] = translation.z;
    // Scale multiplies the columns of the 3x3 block; translation sits in column 3 and stays
    // unscaled.
    if (!(scale.x == 1.0f && scale.y == 1.0f && scale.z == 1.0f)) {
      for (int row = 0; row < 3; ++row) {
        r.m[row][0] *= scale.x;
        r.m[row][1] *= scale.y;
        r.m[row][2] *= scale.z;
      }
    }
    ts.resultFlags = TRACK_MATRIX;
    ts.matrix = r;
    ts.scale = scale;
    MarkTrackFrame(ts);
  }
}

}  // namespace

// The evaluated flag makes repeated calls no-ops until the flag is cleared. Sets flagged slowPath
// skip the fast path, and a failed fast pass falls back to the slow one.
void EvaluateAttachedAnimation(AttachedAnimState& state) {
  if (state.evaluated) return;
  if (state.animSet->slowPath || !EvaluateFast(state)) EvaluateSlow(state);
  state.evaluated = 1;
}

void EvaluateAllAttachedAnimations(Model& model) {
  // Walks every slot up to the capacity, skipping unused slots, slots without state and slots
  // already evaluated.
  for (int s = 0; s < model.attachCapacity; ++s) {
    AttachSlot& slot = model.attachSlots[s];
    if (slot.used && slot.state && !slot.state->evaluated) EvaluateAttachedAnimation(*slot.state);
  }
  // Lets UpdateFrameMatrices skip this pass until the flag is cleared.
  model.animsEvaluated = 1;
}

}  // namespace Kit
