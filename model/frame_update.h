// Frame hierarchy update of model instances: the dirty-bit tables, the frame world and
// skinning matrices, and the propagation of visibility, opacity and colour scales.
#pragma once
#include "model/animation.h"
#include "model/model_types.h"

namespace Kit {

void SetDirtyBits(const DirtyBitRef& ref);
void ClearDirtyBits(const DirtyBitRef& ref);
// Marks a whole live table unless the model's own bit is already set.
void MarkAllDirtyBits(uint32_t* table, int32_t bytes);
inline bool IsDirty(const DirtyBitRef& ref) { return (*ref.liveWord & ref.range->checkMask) != 0; }

// UpdateFrameMatrices(Model&) is declared in model/model.h.
void BuildLocalFrameTransform(Transform3x4& out, uint32_t resultFlags, const Vector3& translation, const Vector3& scale,
                              int order, const Vector3* pre, const Vector3& rotation, const Vector3* post,
                              const Quaternion& quaternion);
void BuildSkinBoneMatrices(Model& model, ModelFrame& frame);
// Brings the combined appearance of a frame sub-tree or of one mesh up to date; a null
// frame means the mesh's own frame.
void PropagateDrawAppearance(Model& model, ModelFrame* frame, ModelMesh* mesh);
// The combine rule of one node's own appearance with its parent's combined one.
void CombineAppearance(DrawAppearance& combined, const DrawAppearance& own, const DrawAppearance& parent);

}  // namespace Kit
