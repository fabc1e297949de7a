// DrawModel: derived state, visibility, box culling, the opaque and translucent lists,
// and the hand-over of every listed mesh to the renderer back end.
#include "model/model_draw.h"

#include <cstddef>
#include <new>
#include <vector>

#include "model/frame_update.h"
#include "model/model.h"
#include "model/model_math.h"
#include "platform/model_backend.h"

namespace Kit {
namespace {

// The shared work array: list 1 at 0, list 2 at meshCount, list 3 at 2 x meshCount.
std::vector<ModelMesh*> drawLists;

bool ReserveDrawLists(int meshCount) {
  size_t need = static_cast<size_t>(meshCount) * 3;
  if (drawLists.size() >= need) return true;
  std::vector<ModelMesh*>().swap(drawLists);
  try {
    drawLists.resize(need);
  } catch (const std::bad_alloc&) {
    std::vector<ModelMesh*>().swap(drawLists);
    return false;
  }
  return true;
}

// The back end reads mesh vertices by these offsets.
static_assert(offsetof(MeshVertex, diffuse) == RENDER_MESH_VERTEX_DIFFUSE);
static_assert(offsetof(MeshVertex, specular) == RENDER_MESH_VERTEX_SPECULAR);
static_assert(sizeof(MeshVertex) == RENDER_MESH_VERTEX_UV);

// The lists of the mesh being handed over, kept from draw to draw.
std::vector<RenderList> renderLists;

FloatColor Scaled(const FloatColor& c, const FloatColor& s, bool use) {
  return use ? FloatColor{c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a} : c;
}

// A triangle list as the back end reads it.
RenderList RenderListOf(BaseTriangleList& list) {
  RenderList r;
  r.device = &list.deviceData;
  r.vertexType = list.vertexType;
  r.vertexCount = list.vertexCount;
  r.vertexUnit = list.vertexUnit;
  r.renderVertices = list.renderVertices;
  r.maxBonesPerVertex = list.maxBonesPerVertex;
  r.indices = list.indices;
  r.indexCount = list.indexCount;
  r.outlineIndices = list.outlineIndices;
  r.outlineIndexCount = list.outlineIndexCount;
  r.vertexIndexMap = list.vertexIndexMap;
  if (const BaseMesh* mesh = list.mesh; mesh && mesh->vertices) {
    r.meshVertices = mesh->vertices;
    r.meshVertexStride = mesh->vertexUnit;
    r.meshVertexCount = mesh->vertexCount;
    r.meshHasUv = mesh->uvSetCount > 0;
  }
  r.usedBones = list.usedBones;
  r.usedBoneCount = list.usedBoneCount;
  return r;
}

// Hands one mesh to the back end: its look after the model's settings (blend overrides,
// colour scales, replaced textures), its frame's matrices and its triangle lists.
void DrawMeshOnDevice(Model& model, ModelMesh& mesh) {
  const BaseMesh& bm = *mesh.base;
  const ModelFrame& frame = *mesh.frame;
  const int meshIndex = static_cast<int>(&mesh - model.meshes);
  // Drawn again in the look it was last handed over in: only the matrix is new.
  if (DrawModelMeshAgain(&mesh, model.lookVersion, meshIndex, frame.worldMatrix)) return;
  const ModelMaterial& mat = *mesh.material;
  const DrawAppearance& app = mesh.combinedAppearance;
  const bool scales = app.usesColorScale != 0;
  try {
    if (renderLists.size() < static_cast<size_t>(bm.triangleListCount)) renderLists.resize(bm.triangleListCount);
  } catch (const std::bad_alloc&) {
    return;
  }
  RenderMeshDraw d;
  d.meshIndex = meshIndex;
  d.key = &mesh;
  d.look = model.lookVersion;
  d.blendMode = mesh.blendModeOverride != -1 ? mesh.blendModeOverride : mat.blendMode;
  d.blendParam = mesh.blendParamOverride != -1 ? mesh.blendParamOverride : mat.blendParam;
  d.opacity = app.opacity;
  d.usesVertexColor = bm.usesVertexColor != 0;
  const FloatColor white{1, 1, 1, 1};
  d.diffuse = Scaled(bm.usesVertexColor ? white : mat.diffuseColor, app.diffuseScale, scales);
  d.specular = Scaled(bm.usesVertexColor ? white : mat.specularColor, app.specularScale, scales);
  d.ambient = Scaled(mat.ambientColor, app.ambientScale, scales);
  d.emissive = Scaled(mat.emissiveColor, app.emissiveScale, scales);
  d.power = mat.power;
  // The texture of the first diffuse layer, replaced per model or on the base.
  if (mat.diffuseTextureCount > 0) {
    int index = mat.diffuseTextures[0].texture;
    if (index >= 0 && index < model.base->textureCount) {
      const ModelTexture& tex = model.textures[index];
      d.image = tex.replaced         ? tex.replacementImage
                : tex.base->replaced ? tex.base->replacementImage
                                     : tex.base->image;
      d.filter = tex.filterMode;
      d.addressU = tex.addressU;
      d.addressV = tex.addressV;
      d.scaleU = tex.scaleU;
      d.scaleV = tex.scaleV;
    }
  }
  if (frame.uvMatrixSet) {
    d.uvMatrix = frame.uvMatrix;
  } else {
    for (int i = 0; i < 4; ++i) d.uvMatrix.m[i][i] = 1.0f;
  }
  d.world = &frame.worldMatrix;
  d.bones = frame.usesSkinBoneRefs;
  d.boneCount = frame.base->usesSkinBoneCount;
  d.outlineWidth = mat.outlineWidth;
  d.outlineMinPixelWidth = mat.outlineMinPixelWidth;
  d.outlineColor = mat.outlineColor;
  for (int i = 0; i < bm.triangleListCount; ++i) renderLists[i] = RenderListOf(bm.triangleLists[i]);
  d.lists = renderLists.data();
  d.listCount = bm.triangleListCount;
  DrawModelMeshOnDevice(d);
}

bool TextureIsOpaque(const Model& model, const ModelMaterial& mat) {
  if (mat.diffuseTextureCount <= 0) return true;
  int index = mat.diffuseTextures[0].texture;
  if (index < 0 || index >= model.base->textureCount) return true;
  const ModelTexture& t = model.textures[index];
  if (t.replaced) return !t.replacementSemiTransparent;
  if (t.base->replaced) return !t.base->replacementSemiTransparent;
  return !t.base->hasAlpha;
}

}  // namespace

// The eight corners of a frame's box in the world, corner c taking the box's maximum on x,
// y and z as bits 0, 1 and 2 of c are set. Each corner is summed as TransformPoint sums it;
// the products of each axis are made once for both of its ends.
void BoxCornersInWorld(const BaseFrame& bf, const Transform3x4& m, Vector3 corners[8]) {
  const float ends[3][2] = {{bf.boxMin.x, bf.boxMax.x}, {bf.boxMin.y, bf.boxMax.y}, {bf.boxMin.z, bf.boxMax.z}};
  float product[3][3][2];  // [row][axis][end]
  for (int row = 0; row < 3; ++row) {
    for (int axis = 0; axis < 3; ++axis) {
      for (int end = 0; end < 2; ++end) product[row][axis][end] = m.m[row][axis] * ends[axis][end];
    }
  }
  for (int c = 0; c < 8; ++c) {
    const int x = c & 1, y = (c >> 1) & 1, z = (c >> 2) & 1;
    float r[3];
    for (int row = 0; row < 3; ++row) {
      r[row] = product[row][0][x] + product[row][1][y] + product[row][2][z] + m.m[row][3];
    }
    corners[c] = Vector3{r[0], r[1], r[2]};
  }
}

int RefreshMeshTranslucency(Model& model, ModelMesh& mesh) {
  if (IsDirty(mesh.appearanceBits)) PropagateDrawAppearance(model, nullptr, &mesh);
  if (mesh.translucencyValid) return mesh.translucent;
  mesh.translucent = 1;
  const ModelMaterial& mat = *mesh.material;
  int mode = mesh.blendModeOverride != -1 ? mesh.blendModeOverride : mat.blendMode;
  int param = mesh.blendParamOverride != -1 ? mesh.blendParamOverride : mat.blendParam;
  bool opaque = mode == 1 && param == 255;
  if (opaque) {
    if (mesh.base->usesVertexColor) {
      opaque = !mesh.base->hasVertexAlpha;
    } else if (mat.diffuseColor.a != 1.0f) {
      opaque = false;
    } else {
      const DrawAppearance& c = mesh.combinedAppearance;
      opaque = !c.usesColorScale || c.diffuseScale.a == 1.0f;
    }
  }
  if (opaque) opaque = mesh.combinedAppearance.opacity == 1.0f;
  if (opaque) opaque = TextureIsOpaque(model, mat);
  if (opaque) mesh.translucent = 0;
  mesh.translucencyValid = 1;
  return mesh.translucent;
}

int RefreshMeshTranslucency(ObjectHandle handle, int meshIndex) {
  Model* model = FindModel(handle);
  if (!model || !model->base || meshIndex < 0 || meshIndex >= model->base->meshCount) return -1;
  return RefreshMeshTranslucency(*model, model->meshes[meshIndex]);
}

int DrawModel(ObjectHandle handle) {
  Model* model = FindModel(handle);
  if (!model || !model->base) return -1;
  if (!model->appearance.visible) return 0;
  FlushBatchedVertices();
  if (!model->matricesValid) UpdateFrameMatrices(*model);
  DrawModelBody(*model);
  return 0;
}

void DrawModelBody(Model& model) {
  ModelBase& base = *model.base;
  // Textures showing movies would advance here; this kit's images carry none.
  const int meshCount = base.meshCount;
  if (!ReserveDrawLists(meshCount)) return;
  int lengths[3] = {0, 0, 0};
  ModelMesh** lists[3] = {drawLists.data(), drawLists.data() + meshCount, drawLists.data() + 2 * meshCount};
  if (base.shapeMeshCount > 0) {
    ApplyShapesToModelVertices(model.handle);
    model.shapesDirty = 0;
  }
  PrepareModelDrawState(model.handle);
  for (int fi = 0; fi < base.frameCount; ++fi) {
    ModelFrame& f = model.frames[fi];
    const BaseFrame& bf = *f.base;
    if (bf.meshCount <= 0) continue;
    if (IsDirty(f.appearanceBits)) PropagateDrawAppearance(model, &f, nullptr);
    if (!f.combinedAppearance.visible) continue;
    if (!bf.noBoxCulling) {
      // Most boxes lie clearly inside or outside; the others are decided by their corners.
      int outside = IsPlacedBoxOutsideViewFrustum(f.worldMatrix, bf.boxMin, bf.boxMax);
      if (outside < 0) {
        Vector3 corners[8];
        BoxCornersInWorld(bf, f.worldMatrix, corners);
        outside = IsBoxOutsideViewFrustum(corners);
      }
      if (outside == 1) continue;
    }
    for (int mi = 0; mi < bf.meshCount; ++mi) {
      ModelMesh& mesh = f.meshes[mi];
      if (IsDirty(mesh.appearanceBits)) PropagateDrawAppearance(model, nullptr, &mesh);
      if (!mesh.combinedAppearance.visible) continue;
      if (!base.sortByMaterial) {
        if (!mesh.translucencyValid) RefreshMeshTranslucency(model, mesh);
        int list = !mesh.translucent ? 0 : (mesh.base->baseTranslucent == 0 ? 1 : 2);
        lists[list][lengths[list]++] = &mesh;
      } else {
        // Ordered by material index; equal indices keep the order they were met in.
        int material = static_cast<int>(mesh.material - model.materials);
        int at = lengths[0];
        for (int k = 0; k < lengths[0]; ++k) {
          if (static_cast<int>(lists[0][k]->material - model.materials) > material) {
            at = k;
            break;
          }
        }
        for (int k = lengths[0]; k > at; --k) lists[0][k] = lists[0][k - 1];
        lists[0][at] = &mesh;
        lengths[0] += 1;
      }
    }
  }
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < lengths[l]; ++k) DrawMeshOnDevice(model, *lists[l][k]);
  FinishModelDrawState();
}

void ReleaseBaseDeviceData(ModelBase& base) {
  ReleaseModelBaseDeviceBuffers(base.handle);
  for (int i = 0; i < base.triangleListCount; ++i) ReleaseRenderListDevice(base.triangleLists[i].deviceData);
}

}  // namespace Kit
