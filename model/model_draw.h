// The drawing entry of model instances.
#pragma once
#include "model/model_types.h"

namespace Kit {

// 0 when drawn, hidden, or when drawing failed for lack of memory; -1 for a bad handle.
int DrawModel(ObjectHandle model);
void DrawModelBody(Model& model);
// 1 translucent, 0 opaque, -1 bad handle or index; the answer is cached in the mesh.
int RefreshMeshTranslucency(ObjectHandle model, int meshIndex);
int RefreshMeshTranslucency(Model& model, ModelMesh& mesh);
// The corners of a frame's box through a world matrix, as TransformPoint gives each one;
// corner c takes the box's maximum on x, y and z where bits 0, 1 and 2 of c are set.
void BoxCornersInWorld(const BaseFrame& frame, const Transform3x4& world, Vector3 corners[8]);
// Lets go of the renderer back end's buffers of a base's triangle lists.
void ReleaseBaseDeviceData(ModelBase& base);

}  // namespace Kit
