// Model setters: each stores only a changed value, draws out pending kit drawing first
// where the value affects drawing state, and marks what the next draw must derive again.
#include "model/model_settings.h"

#include <cstring>

#include "model/frame_update.h"
#include "model/model.h"
#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/kit_math.h"
#include "platform/model_backend.h"

namespace Kit {
namespace {

// Compares bit patterns rather than values, so 0.0f and -0.0f count as different and a NaN equals
// the same NaN; any change of sign or payload is stored.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }
bool SameBits(const FloatColor& a, const FloatColor& b) {
  return SameBits(a.r, b.r) && SameBits(a.g, b.g) && SameBits(a.b, b.b) && SameBits(a.a, b.a);
}
bool IsExactlyOne(const FloatColor& c) { return c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f; }

// The model's look is about to change: pending drawing is drawn out first, and the meshes
// drawn from now on are prepared again.
void Flush(Model& m) {
  // Batched vertices go first, then the model draw batch, so everything queued so far draws with
  // the old state. The look number from NextModelLook is a process-wide counter that only grows,
  // so meshes prepared under the old number are seen as stale.
  FlushBatchedVertices();
  FlushModelDrawBatch();
  m.lookVersion = NextModelLook();
}

void MarkAllMatrices(Model& m) {
  // Clearing matricesValid and setting every matrix dirty bit makes the next update rebuild the
  // model matrix and every frame's world matrix.
  m.matricesValid = 0;
  MarkAllDirtyBits(m.matrixDirtyBits, m.matrixDirtyBytes);
}

void MarkAllAppearance(Model& m) { MarkAllDirtyBits(m.appearanceDirtyBits, m.appearanceDirtyBytes); }

void MarkMeshesOfMaterial(Model& m, const ModelMaterial* material) {
  for (int i = 0; i < m.base->meshCount; ++i) {
    ModelMesh& mesh = m.meshes[i];
    if (mesh.material != material) continue;
    mesh.translucencyValid = 0;
    // The mesh's bits are set only when they are not already dirty; translucencyValid is cleared
    // either way.
    if (!IsDirty(mesh.appearanceBits)) SetDirtyBits(mesh.appearanceBits);
  }
}

// Only models that are already instances of a base are returned, and FindModel also refuses one
// whose load is still running, so every setter returns -1 for such handles.
Model* Find(ObjectHandle handle) {
  Model* m = FindModel(handle);
  return (m && m->base) ? m : nullptr;
}

ModelMaterial* FindMaterial(ObjectHandle handle, int material, Model*& model) {
  model = Find(handle);
  // Material and texture indexes are checked against the base's counts; an index out of range
  // gives -1 from the setter.
  if (!model || material < 0 || material >= model->base->materialCount) return nullptr;
  return &model->materials[material];
}

ModelTexture* FindTexture(ObjectHandle handle, int texture, Model*& model) {
  model = Find(handle);
  if (!model || texture < 0 || texture >= model->base->textureCount) return nullptr;
  return &model->textures[texture];
}

}  // namespace

int SetModelPosition(ObjectHandle handle, Vector3 p) {
  Model* m = Find(handle);
  if (!m) return -1;
  // Position is held in doubles; the floats are widened and compared exactly, so only an identical
  // position is skipped.
  if (m->position.x == static_cast<double>(p.x) && m->position.y == static_cast<double>(p.y) &&
      m->position.z == static_cast<double>(p.z))
    return 0;
  m->position = Vector3D{p.x, p.y, p.z};
  MarkAllMatrices(*m);
  return 0;
}

int SetModelRotationXYZ(ObjectHandle handle, Vector3 r) {
  Model* m = Find(handle);
  if (!m) return -1;
  // A rotation of another kind is always replaced, even by equal angles, because rotationKind 0
  // marks this XYZ form.
  if (m->rotationKind == 0 && SameBits(m->rotation.x, r.x) && SameBits(m->rotation.y, r.y) && SameBits(m->rotation.z, r.z))
    return 0;
  m->rotationKind = 0;
  m->rotation = r;
  MarkAllMatrices(*m);
  return 0;
}

int SetModelScale(ObjectHandle handle, Vector3 s) {
  Model* m = Find(handle);
  if (!m) return -1;
  if (SameBits(m->scale.x, s.x) && SameBits(m->scale.y, s.y) && SameBits(m->scale.z, s.z)) return 0;
  m->scale = s;
  MarkAllMatrices(*m);
  return 0;
}

int SetModelOpacity(ObjectHandle handle, float rate) {
  Model* m = Find(handle);
  if (!m) return -1;
  if (rate < 0.0f) rate = 0.0f;
  if (rate > 1.0f) rate = 1.0f;
  if (SameBits(rate, m->appearance.opacity)) return 0;
  m->appearance.opacity = rate;
  Flush(*m);
  MarkAllAppearance(*m);
  return 0;
}

int SetModelVisible(ObjectHandle handle, int visible) {
  Model* m = Find(handle);
  if (!m) return -1;
  // Only the low byte is kept: visible 256 stores 0.
  uint8_t v = static_cast<uint8_t>(visible & 0xFF);
  if (v == m->appearance.visible) return 0;
  m->appearance.visible = v;
  Flush(*m);
  MarkAllAppearance(*m);
  return 0;
}

bool SetAppearanceEmissiveScale(DrawAppearance& a, const DirtyBitRef* ref, const FloatColor& c) {
  if (SameBits(a.emissiveScale, c)) return false;
  a.emissiveScale = c;
  // The colour-scale flag is cleared only when all four scales are exactly 1. For example,
  // emissive (1,1,1,1) with diffuse (1,1,1,0.5) leaves the flag at 1, while any emissive scale
  // other than one sets it.
  if (IsExactlyOne(c)) {
    if (IsExactlyOne(a.diffuseScale) && IsExactlyOne(a.specularScale) && IsExactlyOne(a.ambientScale)) a.usesColorScale = 0;
  } else {
    a.usesColorScale = 1;
  }
  if (ref) SetDirtyBits(*ref);
  return true;
}

int SetModelEmissiveScale(ObjectHandle handle, FloatColor c) {
  Model* m = Find(handle);
  if (!m) return -1;
  // No reference is passed here; the whole model's appearance bits are marked below instead.
  if (!SetAppearanceEmissiveScale(m->appearance, nullptr, c)) return 0;
  Flush(*m);
  MarkAllAppearance(*m);
  return 0;
}

int SetMaterialBlendMode(ObjectHandle handle, int material, int mode) {
  Model* m;
  ModelMaterial* mat = FindMaterial(handle, material, m);
  if (!mat) return -1;
  if (mat->blendMode == mode) return 0;
  // Flushing before the store lets pending drawing finish with the old mode. Only the meshes of
  // this material are marked again.
  Flush(*m);
  mat->blendMode = mode;
  MarkMeshesOfMaterial(*m, mat);
  return 0;
}

int SetMaterialBlendParam(ObjectHandle handle, int material, int param) {
  Model* m;
  ModelMaterial* mat = FindMaterial(handle, material, m);
  if (!mat) return -1;
  if (mat->blendParam == param) return 0;
  Flush(*m);
  mat->blendParam = param;
  MarkMeshesOfMaterial(*m, mat);
  return 0;
}

int SetMaterialEmissiveColor(ObjectHandle handle, int material, FloatColor c) {
  Model* m;
  ModelMaterial* mat = FindMaterial(handle, material, m);
  if (!mat) return -1;
  if (SameBits(mat->emissiveColor, c)) return 0;
  Flush(*m);
  mat->emissiveColor = c;
  MarkMeshesOfMaterial(*m, mat);
  return 0;
}

int SetMaterialOutlineMinPixelWidth(ObjectHandle handle, int material, float width) {
  Model* m;
  ModelMaterial* mat = FindMaterial(handle, material, m);
  if (!mat) return -1;
  // Plain == is used here, so -0.0f and 0.0f count as the same width.
  if (width == mat->outlineMinPixelWidth) return 0;
  Flush(*m);
  mat->outlineMinPixelWidth = width;
  MarkMeshesOfMaterial(*m, mat);
  return 0;
}

int SetModelTextureImage(ObjectHandle handle, int texture, ObjectHandle image, int semiTransparent) {
  Model* m;
  ModelTexture* t = FindTexture(handle, texture, m);
  if (!t) return -1;
  // Restoring clears the replacement only if one was set; otherwise nothing is flushed.
  if (image == -1) {
    if (t->replaced) {
      Flush(*m);
      t->replaced = 0;
      t->replacementImage = 0;
      // Meshes using the texture decide their translucency again.
      for (int i = 0; i < m->base->meshCount; ++i) m->meshes[i].translucencyValid = 0;
    }
    return 0;
  }
  // The size is read again only when an image was released or finished loading since it
  // was last read: the same image then shows at its loaded size.
  const bool same = t->replaced && t->replacementImage == image && t->replacementSemiTransparent == semiTransparent;
  const uint64_t sizeChanges = ImageSizeChanges();
  if (same && t->replacementSizeChanges == sizeChanges) return 0;
  int width = 0, height = 0;
  QueryImageSize(image, &width, &height);
  // Same image at the same size: only the counter is recorded, so the next call skips the size
  // query; nothing is flushed.
  if (same && t->replacementWidth == width && t->replacementHeight == height) {
    t->replacementSizeChanges = sizeChanges;
    return 0;
  }
  Flush(*m);
  t->replacementSizeChanges = sizeChanges;
  t->replacementWidth = width;
  t->replacementHeight = height;
  t->replaced = 1;
  t->replacementImage = image;
  t->replacementSemiTransparent = semiTransparent;
  // Every mesh of the model decides its translucency again, not only the meshes using this
  // texture.
  for (int i = 0; i < m->base->meshCount; ++i) m->meshes[i].translucencyValid = 0;
  return 0;
}

int SetModelTextureFilter(ObjectHandle handle, int texture, int mode) {
  Model* m;
  ModelTexture* t = FindTexture(handle, texture, m);
  if (!t) return -1;
  if (t->filterMode == mode) return 0;
  // Filtering changes no mesh state, so only a flush is needed.
  Flush(*m);
  t->filterMode = mode;
  return 0;
}

int SetFrameUvTransform(ObjectHandle handle, int frame, float transU, float transV, float scaleU, float scaleV,
                        float centreU, float centreV, float angle) {
  Model* m = Find(handle);
  if (!m || frame < 0 || frame >= m->base->frameCount) return -1;
  Matrix4x4 mat = SetIdentityMatrix();
  uint8_t set = 0;
  // With the centre in row 2 of a, the product a·R·b moves the centre to the origin, turns by
  // angle and moves it back. With angle 0, no move and scale 1, the matrix stays identity and set
  // stays 0.
  if (angle != 0.0f) {
    Matrix4x4 a = SetIdentityMatrix();
    a.m[2][0] = -centreU;
    a.m[2][1] = -centreV;
    Matrix4x4 b = SetIdentityMatrix();
    b.m[2][0] = centreU;
    b.m[2][1] = centreV;
    mat = MultiplyMatrices(MultiplyMatrices(a, MakeRotationZMatrix(angle)), b);
    set = 1;
  }
  if (transU != 0.0f || transV != 0.0f) {
    Matrix4x4 t = SetIdentityMatrix();
    t.m[2][0] = transU;
    t.m[2][1] = transV;
    mat = MultiplyMatrices(mat, t);
    set = 1;
  }
  if (scaleU != 1.0f || scaleV != 1.0f) {
    mat = MultiplyMatrices(mat, MakeScalingMatrix(Vector3{scaleU, scaleV, 1.0f}));
    set = 1;
  }
  ModelFrame& f = m->frames[frame];
  // A flush is needed when the new or the old transform is not identity. There is no comparison
  // with the stored matrix, so any call while a transform is set flushes.
  if (set || f.uvMatrixSet) Flush(*m);
  f.uvMatrixSet = set;
  f.uvMatrix = mat;
  return 0;
}

int GetModelFrameCount(ObjectHandle handle) {
  Model* m = Find(handle);
  // -1 means the handle is no built, loaded model.
  return m ? m->base->frameCount : -1;
}

}  // namespace Kit
