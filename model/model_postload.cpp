/*
 * Derives what a ModelBase needs after a reader has filled it: default local and bind matrices per
 * frame, translucency flags, batch-draw limits, smoothed normals and tangent frames, packed render
 * vertices and outline indices per triangle list, and bounding boxes. WriteTriangleListVertices
 * writes the packed vertex layouts chosen by vertexType, and ComputeModelBaseBoundsFrom reads them
 * back at fixed byte offsets, so the two must change together. Frames are walked in index order,
 * and each parent's bind matrix is read while its child is processed. The bounds need the render
 * vertices already written and the model's frame matrices current.
 */
#include "model/model_postload.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/model.h"
#include "model/model_math.h"
#include "platform/model_backend.h"
#include "platform/services.h"

namespace Kit {

namespace {

// A scale within about 1e-7 of 1 counts as unit, so 0.99999 counts as a scale but 1.0 does not.
bool OutsideUnit(float v) { return v < 0.9999999f || v > 1.0000001f; }
bool NonZero(const Vector3& v) { return v.x != 0.0f || v.y != 0.0f || v.z != 0.0f; }

// Put, PutI, GetF and GetI copy four bytes through memcpy, so packed vertex fields need no
// alignment and keep host byte order. Put and PutI also advance the cursor.
void Put(uint8_t*& p, float v) {
  std::memcpy(p, &v, 4);
  p += 4;
}
void PutI(uint8_t*& p, int32_t v) {
  std::memcpy(p, &v, 4);
  p += 4;
}

float GetF(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
int32_t GetI(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

void SetupFrameDefaults(ModelBase& base) {
  for (int i = 0; i < base.frameCount; ++i) {
    BaseFrame& f = base.frames[i];
    f.defaultHasScale = (OutsideUnit(f.scale.x) || OutsideUnit(f.scale.y) || OutsideUnit(f.scale.z)) ? 1 : 0;
    bool hasPre = (f.flags & FRAME_FLAG_PRE_ROTATION) != 0;
    bool hasPost = (f.flags & FRAME_FLAG_POST_ROTATION) != 0;
    // Kind 2 builds a full matrix from the optional pre and post rotations, rotation, scale and
    // translation. Kind 1 is identity plus translation, and kind 0 is plain identity.
    if (hasPre || hasPost || NonZero(f.rotation) || f.defaultHasScale) {
      f.defaultLocalKind = 2;
      Matrix4x4 m;
      BuildDefaultLocalMatrix(hasPre ? &f.preRotation : nullptr, f.rotation, hasPost ? &f.postRotation : nullptr,
                              f.scale, f.translation, nullptr, m, f.rotationOrder);
      ConvertMatrixFToTransformF(f.defaultLocal, m);
    } else if (NonZero(f.translation)) {
      f.defaultLocalKind = 1;
      f.defaultLocal = IdentityTransform();
      f.defaultLocal.m[0][3] = f.translation.x;
      f.defaultLocal.m[1][3] = f.translation.y;
      f.defaultLocal.m[2][3] = f.translation.z;
    } else {
      f.defaultLocalKind = 0;
      f.defaultLocal = IdentityTransform();
    }
    // This reads the parent's bindWorld as already set earlier in this loop, so a parent must come
    // before its children in frames.
    if (f.parent) MultiplyTransform(f.bindWorld, f.defaultLocal, f.parent->bindWorld);
    else f.bindWorld = f.defaultLocal;
    InvertTransform(f.bindWorldInverse, f.bindWorld);
  }
}

// A mesh is opaque only when all of these hold: it has a material with blendMode 1 and blendParam
// 255; its alpha is full (no vertex alpha when vertex colours are used, otherwise diffuse alpha
// exactly 1); and its first diffuse texture, if any, is in range with no alpha. Anything else is
// flagged translucent, including a texture index past textureCount.
void ClassifyBaseMeshTranslucency(ModelBase& base) {
  for (int i = 0; i < base.meshCount; ++i) {
    BaseMesh& m = base.meshes[i];
    const BaseMaterial* mat = m.material;
    bool opaque = mat && mat->blendMode == 1 && mat->blendParam == 255;
    if (opaque) opaque = m.usesVertexColor ? m.hasVertexAlpha == 0 : mat->diffuse.a == 1.0f;
    if (opaque && mat->diffuseLayerCount > 0) {
      uint32_t t = mat->diffuseLayers[0].texture;
      opaque = t < static_cast<uint32_t>(base.textureCount) && base.textures[t].hasAlpha == 0;
    }
    m.baseTranslucent = opaque ? 0 : 1;
  }
}

void SetupModelBatchDraw(ModelBase& base) {
  if (!base.batchDraw) return;
  // Batching is switched off for a base with no triangle lists, a renderer without batch support,
  // any shape mesh, or any list of vertexType 3.
  bool off = base.triangleListCount == 0 || !RendererOffersBatchDraw() || base.shapeMeshCount > 0;
  for (int i = 0; i < base.triangleListCount && !off; ++i) off = base.triangleLists[i].vertexType == 3;
  if (off) {
    base.batchDraw = 0;
    return;
  }
  int maxV = 0, minV = INT32_MAX, maxI = 0, minI = INT32_MAX, maxB = 0, minB = INT32_MAX;
  for (int i = 0; i < base.triangleListCount; ++i) {
    const BaseTriangleList& t = base.triangleLists[i];
    int indices = t.indexCount + t.outlineIndexCount;
    // A rigid list (vertexType 0) counts as one bone. The minima and maxima over all lists become
    // the base's batch limits.
    int bones = t.vertexType == 0 ? 1 : t.usedBoneCount;
    maxV = std::max<int>(maxV, t.vertexCount), minV = std::min<int>(minV, t.vertexCount);
    maxI = std::max(maxI, indices), minI = std::min(minI, indices);
    maxB = std::max(maxB, bones), minB = std::min(minB, bones);
  }
  // If any maximum is still 0 after the scan, batching is disabled too.
  if (maxV == 0 || maxI == 0 || maxB == 0) {
    base.batchDraw = 0;
    return;
  }
  base.batchMaxVertices = maxV, base.batchMinVertices = minV;
  base.batchMaxIndices = maxI, base.batchMinIndices = minI;
  base.batchMaxBones = maxB, base.batchMinBones = minB;
  PrepareModelBatchData(base.handle);
  // The matrix count is overwritten with skin bones plus frames once the batch data is prepared.
  base.batchMatrixCount = base.skinBoneCount + base.frameCount;
}

// Only frames with autoNormals and a normal array are rebuilt. Each face adds its unit face
// normal, computed as (p1 - p0) × (p2 - p0), to the normals of its three vertices. Tangents are
// then rebuilt for every mesh in the base.
void RebuildModelNormals(ModelBase& base) {
  for (int i = 0; i < base.frameCount; ++i) {
    BaseFrame& f = base.frames[i];
    if (!f.autoNormals || !f.normals) continue;
    for (int m = 0; m < f.meshCount; ++m) {
      BaseMesh& mesh = f.meshes[m];
      // Meshes listed under this frame but owned by another frame are skipped, so their positions
      // are never read from f.
      if (mesh.frame != &f) continue;
      for (int k = 0; k < mesh.faceCount; ++k) {
        const MeshFace& face = mesh.faces[k];
        const MeshVertex* v[3];
        for (int c = 0; c < 3; ++c) v[c] = mesh.Vertex(face.vertex[c]);
        const FramePosition* p[3];
        for (int c = 0; c < 3; ++c) p[c] = f.Position(v[c]->positionIndex);
        Vector3 p0{p[0]->x, p[0]->y, p[0]->z}, p1{p[1]->x, p[1]->y, p[1]->z}, p2{p[2]->x, p[2]->y, p[2]->z};
        Vector3 n = NormalizeVectorGuarded(CrossProduct(SubtractVectors(p1, p0), SubtractVectors(p2, p0)));
        for (int c = 0; c < 3; ++c) {
          Vector3& dst = f.normals[v[c]->normalIndex].normal;
          dst.x += n.x, dst.y += n.y, dst.z += n.z;
        }
      }
    }
    // Each summed normal is renormalised afterwards. One that cancels to almost nothing becomes
    // (-1, -1, -1).
    for (int k = 0; k < f.normalCount; ++k) f.normals[k].normal = NormalizeVectorGuarded(f.normals[k].normal);
    f.flags |= FRAME_FLAG_TANGENTS;
  }
  for (int i = 0; i < base.meshCount; ++i) BuildMeshTangents(base.meshes[i]);
}

// Returns 0 when the frame has no normals, and -1 only when the mark array cannot be allocated.
int BuildMeshTangents(BaseMesh& mesh) {
  BaseFrame& f = *mesh.frame;
  if (!f.normals || f.normalCount == 0) return 0;
  std::vector<uint8_t> marks;
  try {
    marks.assign(f.normalCount, 0);
  } catch (const std::bad_alloc&) {
    LogLine("頂点の接線と従法線の作成作業に必要なメモリ領域の確保に失敗しました");
    return -1;
  }
  // Only normals used by this mesh are marked and cleared, so the final pass leaves the frame's
  // other normals alone.
  for (int v = 0; v < mesh.vertexCount; ++v) {
    uint32_t n = mesh.Vertex(v)->normalIndex;
    marks[n] = 1;
    f.normals[n].tangent = Vector3{0, 0, 0};
    f.normals[n].binormal = Vector3{0, 0, 0};
  }
  int uvStride = std::max<int>(mesh.uvComponents, 2);
  for (int k = 0; k < mesh.faceCount; ++k) {
    const MeshFace& face = mesh.faces[k];
    const MeshVertex* v[3];
    float p[3][3], s[3], t[3];
    for (int c = 0; c < 3; ++c) {
      v[c] = mesh.Vertex(face.vertex[c]);
      const FramePosition* fp = f.Position(v[c]->positionIndex);
      p[c][0] = fp->x, p[c][1] = fp->y, p[c][2] = fp->z;
      // Only the first two components of the vertex's first UV set are used. With no UV set, s and
      // t stay 0.
      s[c] = mesh.uvSetCount > 0 ? v[c]->Uv()[0] : 0.0f;
      t[c] = mesh.uvSetCount > 0 ? v[c]->Uv()[1] : 0.0f;
    }
    (void)uvStride;
    // For edges E1 = p1 - p0 and E2 = p2 - p0, each axis gets tangent (dt2·E1 - dt1·E2)/fd and
    // binormal (ds1·E2 - ds2·E1)/fd, where fd = ds1·dt2 - ds2·dt1. For example, UV edges (1,0) and
    // (0,1) give fd = 1, tangent E1 and binormal E2.
    float ds1 = s[1] - s[0], dt1 = t[1] - t[0], ds2 = s[2] - s[0], dt2 = t[2] - t[0];
    float fd = dt2 * ds1 - ds2 * dt1;
    float tangent[3], binormal[3];
    for (int a = 0; a < 3; ++a) {
      float e1 = p[1][a] - p[0][a], e2 = p[2][a] - p[0][a];
      float g = e2 * dt1 - dt2 * e1;
      float h = ds2 * e1 - e2 * ds1;
      // An axis that fails the test keeps tangent 1 and binormal 0. With no UVs every axis fails,
      // giving tangent (1, 1, 1).
      float tv = 1.0f, bv = 0.0f;
      if (fd * fd + g * g + h * h >= 1e-7f && fd != 0.0f) {
        // Texture coordinates that span no area leave f at zero; the quotient is then
        // meaningless and the fallback below is used instead of an infinity.
        float qt = -g / fd, qb = -h / fd;
        if (std::isfinite(qt) && std::isfinite(qb)) tv = qt, bv = qb;
      }
      tangent[a] = tv;
      binormal[a] = bv;
    }
    // Each face's tangent and binormal are summed into the normals of its three vertices before
    // the normalising pass.
    for (int c = 0; c < 3; ++c) {
      FrameNormal& n = f.normals[v[c]->normalIndex];
      n.tangent.x += tangent[0], n.tangent.y += tangent[1], n.tangent.z += tangent[2];
      n.binormal.x += binormal[0], n.binormal.y += binormal[1], n.binormal.z += binormal[2];
    }
  }
  for (int k = 0; k < f.normalCount; ++k) {
    if (!marks[k]) continue;
    FrameNormal& n = f.normals[k];
    // The stored normal is not used here. T is the summed tangent normalised, N is T × binormal,
    // and B is N × T, so T and B come out as orthogonal unit vectors unless a step falls back to
    // (-1, -1, -1).
    Vector3 T = NormalizeVectorGuarded(n.tangent);
    Vector3 N = NormalizeVectorGuarded(CrossProduct(T, n.binormal));
    Vector3 B = NormalizeVectorGuarded(CrossProduct(N, T));
    n.tangent = T;
    n.binormal = B;
  }
  return 0;
}

// Packs each vertex of the list into vertexUnit bytes, zeroed first so any unwritten padding is 0.
// Type 0 writes position with w=1 and normal with w=0 (32 bytes). Type 1 writes four weights,
// position with w=1, normal and four slot bytes (48 bytes). Type 2 writes eight weights, normal,
// slots 0-3, position and slots 4-7 (64 bytes). Any other type writes position and normal as type
// 0 does, then maxBonesPerVertex bone-id and weight pairs.
void WriteTriangleListVertices(const BaseTriangleList& t, uint8_t* out) {
  const BaseMesh& mesh = *t.mesh;
  const BaseFrame& f = *mesh.frame;
  for (int v = 0; v < t.vertexCount; ++v) {
    uint8_t* p = out + static_cast<size_t>(v) * t.vertexUnit;
    std::memset(p, 0, t.vertexUnit);
    const MeshVertex* mv = mesh.Vertex(t.vertexIndexMap[v]);
    const FramePosition* pos = f.Position(mv->positionIndex);
    const Vector3& n = f.normals[mv->normalIndex].normal;
    const BoneWeight* w = pos->Weights();
    int weights = 0;
    while (weights < f.maxWeights && w[weights].bone >= 0) ++weights;
    // Bone ids become indices into usedBones. An id not in the list gives usedBoneCount.
    auto slotOf = [&t](int32_t bone) {
      for (int k = 0; k < t.usedBoneCount; ++k)
        if (t.usedBones[k] == bone) return k;
      return t.usedBoneCount;
    };
    switch (t.vertexType) {
      case 0:
        Put(p, pos->x), Put(p, pos->y), Put(p, pos->z), Put(p, 1.0f);
        Put(p, n.x), Put(p, n.y), Put(p, n.z), Put(p, 0.0f);
        break;
      case 1: {
        for (int k = 0; k < 4; ++k) Put(p, k < weights ? w[k].weight : 0.0f);
        Put(p, pos->x), Put(p, pos->y), Put(p, pos->z), Put(p, 1.0f);
        Put(p, n.x), Put(p, n.y), Put(p, n.z);
        for (int k = 0; k < 4; ++k) *p++ = static_cast<uint8_t>(k < weights ? slotOf(w[k].bone) : 0);
        break;
      }
      case 2: {
        for (int k = 0; k < 8; ++k) Put(p, k < weights ? w[k].weight : 0.0f);
        Put(p, n.x), Put(p, n.y), Put(p, n.z);
        for (int k = 0; k < 4; ++k) *p++ = static_cast<uint8_t>(k < weights ? slotOf(w[k].bone) : 0);
        Put(p, pos->x), Put(p, pos->y), Put(p, pos->z);
        for (int k = 4; k < 8; ++k) *p++ = static_cast<uint8_t>(k < weights ? slotOf(w[k].bone) : 0);
        break;
      }
      default: {
        Put(p, pos->x), Put(p, pos->y), Put(p, pos->z), Put(p, 1.0f);
        Put(p, n.x), Put(p, n.y), Put(p, n.z), Put(p, 0.0f);
        for (int k = 0; k < t.maxBonesPerVertex; ++k) {
          // Unused pairs get bone -1 and weight 0, which the bounds pass treats as the end of the
          // list.
          PutI(p, k < weights ? w[k].bone : -1);
          Put(p, k < weights ? w[k].weight : 0.0f);
        }
        break;
      }
    }
  }
}

int BuildTriangleListVertices(BaseTriangleList& list) {
  // Writes render vertices only when the buffer exists and the list has vertices, and returns 0 in
  // every case.
  if (list.renderVertices && list.vertexCount > 0) WriteTriangleListVertices(list, list.renderVertices);
  return 0;
}

// Keeps each triangle whose three vertices all have an outlineFactor of at least 0.0001. Since
// every triangle may qualify, outlineIndices must hold up to indexCount entries. A missing buffer
// leaves the count at 0.
void BuildOutlineIndexList(BaseTriangleList& t) {
  t.outlineIndexCount = 0;
  if (!t.outlineIndices) return;
  const BaseMesh& mesh = *t.mesh;
  for (int k = 0; k + 2 < t.indexCount; k += 3) {
    bool all = true;
    for (int c = 0; c < 3 && all; ++c)
      all = mesh.Vertex(t.vertexIndexMap[t.indices[k + c]])->outlineFactor >= 0.0001f;
    if (!all) continue;
    for (int c = 0; c < 3; ++c) t.outlineIndices[t.outlineIndexCount++] = t.indices[k + c];
  }
}

namespace {

void Widen(Vector3& mx, Vector3& mn, const Vector3& p) {
  mx.x = std::max(mx.x, p.x), mx.y = std::max(mx.y, p.y), mx.z = std::max(mx.z, p.z);
  mn.x = std::min(mn.x, p.x), mn.y = std::min(mn.y, p.y), mn.z = std::min(mn.z, p.z);
}

// Adds s times every element of m, translation included, so weights that sum to 1 blend several
// bone matrices into one.
void AddScaled(Transform3x4& acc, const Transform3x4& m, float s) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) acc.m[r][c] += m.m[r][c] * s;
}

}  // namespace

// Runs only while boxValid is clear. Mesh boxes come from the packed positions as stored. The base
// box uses those positions moved by the model's current matrices, so it reflects the pose at the
// time of the call.
void ComputeModelBaseBoundsFrom(Model& model) {
  ModelBase& b = *model.base;
  if (b.boxValid) return;
  // Boxes start inverted at ±1e8 so the first point widens them to itself.
  const Vector3 big{1e8f, 1e8f, 1e8f}, low{-1e8f, -1e8f, -1e8f};
  b.boxMax = low;
  b.boxMin = big;
  for (int i = 0; i < b.frameCount; ++i) {
    BaseFrame& f = b.frames[i];
    const ModelFrame& mf = model.frames[i];
    // Frames without meshes get a zero box and are not marked valid.
    if (f.meshCount == 0) {
      f.boxMax = f.boxMin = Vector3{0, 0, 0};
      continue;
    }
    f.boxMax = low;
    f.boxMin = big;
    for (int m = 0; m < f.meshCount; ++m) {
      BaseMesh& mesh = f.meshes[m];
      mesh.boxMax = low;
      mesh.boxMin = big;
      const BaseFrame& owner = *mesh.frame;
      // Skin bone matrices come from the mesh's owning frame, which can differ from the frame
      // whose mesh list holds it.
      const ModelFrame& ownerFrame = model.frames[owner.index];
      for (int l = 0; l < mesh.triangleListCount; ++l) {
        const BaseTriangleList& t = mesh.triangleLists[l];
        if (!t.renderVertices) continue;
        for (int v = 0; v < t.vertexCount; ++v) {
          const uint8_t* p = t.renderVertices + static_cast<size_t>(v) * t.vertexUnit;
          Vector3 pos;
          Transform3x4 m{};
          bool any = false;
          // A bone id from the vertex is an index into the owner's uses-skin-bone list. An
          // out-of-range id, or a frame without refs, gives null, and that weight is skipped.
          auto boneMatrix = [&](int usesPosition) -> const Transform3x4* {
            if (usesPosition < 0 || usesPosition >= owner.usesSkinBoneCount || !ownerFrame.usesSkinBoneRefs) return nullptr;
            return ownerFrame.usesSkinBoneRefs[usesPosition];
          };
          switch (t.vertexType) {
            case 0:
              pos = Vector3{GetF(p), GetF(p + 4), GetF(p + 8)};
              m = mf.worldMatrix;
              any = true;
              break;
            case 1:
            // The offsets follow WriteTriangleListVertices: weights start at 0, slots 0-3 sit at
            // 44 in both layouts, position is at 16 for type 1 or 48 for type 2, and slots 4-7 are
            // at 60.
            case 2: {
              int n = t.vertexType == 1 ? 4 : 8;
              const uint8_t* slots = t.vertexType == 1 ? p + 44 : p + 44;
              pos = t.vertexType == 1 ? Vector3{GetF(p + 16), GetF(p + 20), GetF(p + 24)}
                                      : Vector3{GetF(p + 48), GetF(p + 52), GetF(p + 56)};
              for (int k = 0; k < n; ++k) {
                float w = GetF(p + 4 * k);
                if (w == 0.0f) continue;
                int slot = k < 4 ? slots[k] : p[60 + (k - 4)];
                if (slot >= t.usedBoneCount) continue;
                const Transform3x4* bm = boneMatrix(t.usedBones[slot]);
                if (!bm) continue;
                AddScaled(m, *bm, w);
                any = true;
              }
              break;
            }
            default: {
              pos = Vector3{GetF(p), GetF(p + 4), GetF(p + 8)};
              // A first weight of exactly 1.0 takes that one bone's matrix directly. Otherwise the
              // weighted matrices are summed until a bone of -1 is reached.
              if (t.maxBonesPerVertex > 0 && GetF(p + 36) == 1.0f) {
                if (const Transform3x4* bm = boneMatrix(GetI(p + 32))) m = *bm, any = true;
              } else {
                for (int k = 0; k < t.maxBonesPerVertex; ++k) {
                  int32_t bone = GetI(p + 32 + 8 * k);
                  if (bone < 0) break;
                  if (const Transform3x4* bm = boneMatrix(bone)) AddScaled(m, *bm, GetF(p + 36 + 8 * k)), any = true;
                }
              }
              break;
            }
          }
          Widen(mesh.boxMax, mesh.boxMin, pos);
          Vector3 world = pos;
          // A vertex whose bones all resolved to null is added to the base box untransformed.
          if (any) TransformPoint(world, pos, m);
          Widen(b.boxMax, b.boxMin, world);
        }
      }
      // The frame box is widened by both corners of each mesh box, so it covers every mesh's local
      // box.
      Widen(f.boxMax, f.boxMin, mesh.boxMax);
      Widen(f.boxMax, f.boxMin, mesh.boxMin);
    }
    f.boxValid = 1;
  }
  b.boxValid = 1;
}

// Background calls look the model up with FindModelAnyState instead of FindModel. Returns -1 when
// the model or its base is missing, and either output pointer may be null.
int ComputeModelBaseBounds(ObjectHandle handle, Vector3* boxMax, Vector3* boxMin, bool background) {
  Model* m = background ? FindModelAnyState(handle) : FindModel(handle);
  if (!m || !m->base) return -1;
  if (!m->base->boxValid) ComputeModelBaseBoundsFrom(*m);
  if (boxMax) *boxMax = m->base->boxMax;
  if (boxMin) *boxMin = m->base->boxMin;
  return 0;
}

}  // namespace Kit
