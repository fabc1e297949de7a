// The model renderer back end on OpenGL: device buffers of model data, the per-model and
// per-mesh draw calls, batching and the physics layer's hooks. Every call is also
// recorded so that the model layer can be checked against what it handed over.
//
// Skinning: vertices with up to 4 or 8 bone weights are skinned on the device (the
// triangle list's bone matrices go to the shader); vertices with a free bone count are
// skinned on the CPU at each draw. Device buffers are made on the main thread at a
// triangle list's first draw, so models loaded in the background get theirs there.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

struct ModelBase;
struct Model;
struct ModelMesh;
struct BaseTriangleList;

// 0 when the model shaders are usable, -1 otherwise.
int PrepareModelShaders();
// Device vertex and index buffers of every triangle list of a ModelBase.
int SetupModelBaseDeviceBuffers(ObjectHandle baseHandle, int allLists, int background);
void ReleaseModelBaseDeviceBuffers(ModelBase* base);
void ReleaseTriangleListDeviceData(BaseTriangleList* list);
// Per-instance device data (own vertex copies of meshes changed by shapes).
int SetupModelDeviceBuffers(Model* model);
void ReleaseModelDeviceBuffers(Model* model);
// Batch drawing: whether the renderer offers it, and its per-base preparation.
bool RendererOffersBatchDraw();
void PrepareModelBatchData(ModelBase* base);
// Physics layer of instances whose base has bodies.
void SetupModelPhysics(Model* model);
void ReleaseModelPhysics(Model* model);
// Draws out pending 2D/3D primitives. A pending run of mesh instances is left to gather:
// each took its whole state when it was drawn.
void FlushBatchedVertices();
// How many times FlushBatchedVertices has run (tests).
long long BatchedVertexFlushCount();
void FlushModelDrawBatch();
// Drawing one model: shapes applied to its own vertices, the draw state of the model,
// each listed mesh (list -1: all of the mesh's triangle lists), the end of the model.
// Unskinned, unoutlined triangle lists drawn one after another in one state gather into a
// run drawn as one instanced GL call (drawn out like the kit's primitive batches).
void ApplyShapesToModelVertices(Model* model);
void PrepareModelDrawState(Model* model);
int IsBoxOutsideViewFrustum(const Vector3 corners[8]);
void DrawModelMeshOnDevice(ModelMesh* mesh, int list);
void FinishModelDrawState();
// Deletes every GL object of the model renderer (the scene module ends).
void ShutdownModelRenderer();
// Number of device draw calls made for model meshes since start (benchmarks, tests).
long long ModelMeshDrawCount();

// The renderer's largest texture edge in pixels.
int GetMaxTextureSize();

// What the back end has been asked to do, in call order (tests and diagnostics).
struct ModelBackendCall {
  std::string name;
  ObjectHandle handle;  // base or model handle (the mesh index for mesh draws), -1 where none applies
};
std::vector<ModelBackendCall> GetModelBackendCalls();
void ClearModelBackendCalls();
// Test hooks: make PrepareModelShaders fail, change the texture size limit.
void SetModelShadersAvailable(bool available);
void SetMaxTextureSize(int pixels);
// Tests: off draws every model mesh on its own, as before runs of instances were gathered.
void SetModelMeshRuns(bool on);

}  // namespace Kit
