// The model renderer back end: device buffers of model data and instances, batching,
// and the physics layer's hooks. Until the renderer draws models, every call records
// what it was given so that the model layer can be checked against it.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

struct ModelBase;
struct Model;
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
// Draws out pending 2D/3D primitives and a queued batched model instance.
void FlushBatchedVertices();
void FlushModelDrawBatch();
// The renderer's largest texture edge in pixels.
int GetMaxTextureSize();

// What the back end has been asked to do, in call order (tests and diagnostics).
struct ModelBackendCall {
  std::string name;
  ObjectHandle handle;  // base or model handle, -1 where none applies
};
std::vector<ModelBackendCall> GetModelBackendCalls();
void ClearModelBackendCalls();
// Test hooks: make PrepareModelShaders fail, change the texture size limit.
void SetModelShadersAvailable(bool available);
void SetMaxTextureSize(int pixels);

}  // namespace Kit
