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
// Lets go of the renderer back end's buffers of a base's triangle lists.
void ReleaseBaseDeviceData(ModelBase& base);

}  // namespace Kit
