// The model renderer back end on OpenGL: device buffers of model data, the per-model and
// per-mesh draw calls, batching and the physics layer's hooks. It knows nothing of the model
// layer's records: the model layer describes each mesh it draws in the types below. Every
// call can be recorded so that the model layer can be checked against what it handed over.
//
// Skinning: vertices with up to 4 or 8 bone weights are skinned on the device (the
// triangle list's bone matrices go to the shader); vertices with a free bone count are
// skinned on the CPU at each draw. Device buffers are made on the main thread at a
// triangle list's first draw, so models loaded in the background get theirs there.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

// ---- What the back end is given to draw ---------------------------------------------
// Renderer vertices, by the list's vertex type (byte offsets in one vertex):
//   0 plain, 32 bytes: position 0, normal 16.
//   1 up to 4 bones, 48 bytes: weights 0, position 16, normal 32, bone slots 44 (4 bytes).
//   2 up to 8 bones, 64 bytes: weights 0 and 16, normal 32, bone slots 44, position 48,
//     bone slots 60.
//   3 free bone count, vertexUnit bytes: position 0, normal 16, then maxBonesPerVertex pairs
//     of (bone slot int32, weight float) from 32.
// Mesh vertices give a list vertex its colours and texture coordinates: diffuse at byte 8 and
// specular at 12 (blue, green, red, alpha), the first texture coordinates from 20.
constexpr int RENDER_MESH_VERTEX_DIFFUSE = 8;
constexpr int RENDER_MESH_VERTEX_SPECULAR = 12;
constexpr int RENDER_MESH_VERTEX_UV = 20;

// One triangle list of a mesh.
struct RenderList {
  void** device = nullptr;  // the list's slot for the back end's buffers, filled at its first draw
  int vertexType = 0;
  int vertexCount = 0;
  int vertexUnit = 32;
  const uint8_t* renderVertices = nullptr;
  int maxBonesPerVertex = 0;
  const uint16_t* indices = nullptr;
  int indexCount = 0;
  const uint16_t* outlineIndices = nullptr;
  int outlineIndexCount = 0;
  // The mesh vertex each list vertex shows; without them the list is white and untextured.
  const uint32_t* vertexIndexMap = nullptr;
  const uint8_t* meshVertices = nullptr;
  int meshVertexStride = 0;
  int meshVertexCount = 0;
  bool meshHasUv = false;
  // Bone slot s of the list is the mesh's bone usedBones[s].
  const int32_t* usedBones = nullptr;
  int usedBoneCount = 0;
};

// One mesh as it is drawn now: its look after the model's settings, its frame's matrices
// and its triangle lists.
struct RenderMeshDraw {
  int meshIndex = 0;  // recorded in place of a handle
  int blendMode = 1;
  int blendParam = 255;
  float opacity = 1.0f;
  bool usesVertexColor = false;
  FloatColor diffuse{1, 1, 1, 1}, specular{0, 0, 0, 0}, ambient{0, 0, 0, 0}, emissive{0, 0, 0, 0};
  float power = 0.0f;
  ObjectHandle image = -1;  // picture of the first diffuse layer; -1 untextured
  int filter = 1, addressU = 1, addressV = 1;
  float scaleU = 1.0f, scaleV = 1.0f;
  Matrix4x4 uvMatrix{};  // texture coordinates (u, v, 1) as a row vector through it
  const Transform3x4* world = nullptr;
  // The mesh's bones; a slot naming none, or a null matrix, skins by a zero matrix.
  Transform3x4* const* bones = nullptr;
  int boneCount = 0;
  float outlineWidth = 0.0f, outlineMinPixelWidth = 0.0f;
  FloatColor outlineColor{0, 0, 0, 1};
  const RenderList* lists = nullptr;
  int listCount = 0;
  // The mesh drawn (any address that stays its own while it lives) and its look number: a
  // draw handed over with both can be drawn again by DrawModelMeshAgain. No key: never.
  const void* key = nullptr;
  uint64_t look = 0;
};

// ---- Calls ----------------------------------------------------------------------------
// 0 when the model shaders are usable, -1 otherwise.
int PrepareModelShaders();
// Device vertex and index buffers of a ModelBase's triangle lists (made at each list's
// first draw), and their release.
int SetupModelBaseDeviceBuffers(ObjectHandle baseHandle, int allLists, int background);
void ReleaseModelBaseDeviceBuffers(ObjectHandle baseHandle);
// Deletes the buffers in a triangle list's slot and empties it.
void ReleaseRenderListDevice(void*& device);
// Per-instance device data (own vertex copies of meshes changed by shapes).
int SetupModelDeviceBuffers(ObjectHandle model);
void ReleaseModelDeviceBuffers(ObjectHandle model);
// Batch drawing: whether the renderer offers it, and its per-base preparation.
bool RendererOffersBatchDraw();
void PrepareModelBatchData(ObjectHandle baseHandle);
// Physics layer of instances whose base has bodies.
void SetupModelPhysics(ObjectHandle model);
void ReleaseModelPhysics(ObjectHandle model);
// Draws out pending 2D/3D primitives. A pending run of mesh instances is left to gather:
// each took its whole state when it was drawn.
void FlushBatchedVertices();
// How many times FlushBatchedVertices has run (tests).
long long BatchedVertexFlushCount();
void FlushModelDrawBatch();
// Drawing one model: shapes applied to its own vertices, the draw state of the model,
// each listed mesh, the end of the model.
// Unskinned, unoutlined triangle lists drawn one after another in one state gather into a
// run drawn as one instanced GL call (drawn out like the kit's primitive batches).
void ApplyShapesToModelVertices(ObjectHandle model);
void PrepareModelDrawState(ObjectHandle model);
int IsBoxOutsideViewFrustum(const Vector3 corners[8]);
// The box (boxMin, boxMax) placed by `world`: 1 outside the view, 0 inside, -1 when only
// its eight corners (IsBoxOutsideViewFrustum) can tell.
int IsPlacedBoxOutsideViewFrustum(const Transform3x4& world, Vector3 boxMin, Vector3 boxMax);
void DrawModelMeshOnDevice(const RenderMeshDraw& mesh);
// Draws a mesh as it was last handed over with the same key and look number, at another
// world matrix; recorded as DrawModelMeshOnDevice. False (nothing drawn) when the back end
// holds no such draw any more, or when what it was prepared from (pictures, device buffers,
// drawing switches) has changed since: the mesh is then handed over in full.
bool DrawModelMeshAgain(const void* key, uint64_t look, int meshIndex, const Transform3x4& world);
void FinishModelDrawState();
// Deletes every GL object of the model renderer (the scene module ends).
void ShutdownModelRenderer();
// The model system sits above the kit: it hands over its start and end here, and the
// scene module starts it once the 3D scene is ready and ends it before the scene ends.
// Without them the scene runs with no model system.
void SetModelSystemHooks(void (*start)(), void (*stop)());
// Number of device draw calls made for model meshes since start (benchmarks, tests).
long long ModelMeshDrawCount();

// The renderer's largest texture edge in pixels.
int GetMaxTextureSize();

// What the back end has been asked to do, in call order, while a test records it.
struct ModelBackendCall {
  std::string name;
  ObjectHandle handle;  // base or model handle (the mesh index for mesh draws), -1 where none applies
};
void RecordModelBackendCalls(bool on);
std::vector<ModelBackendCall> GetModelBackendCalls();
void ClearModelBackendCalls();
// Test hooks: make PrepareModelShaders fail, change the texture size limit.
void SetModelShadersAvailable(bool available);
void SetMaxTextureSize(int pixels);
// Tests: off draws every model mesh on its own, as before runs of instances were gathered.
void SetModelMeshRuns(bool on);

}  // namespace Kit
