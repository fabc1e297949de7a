// Steps that derive drawing and animation data from a freshly read ModelBase.
#pragma once
#include "model/model_types.h"

namespace Kit {

void SetupFrameDefaults(ModelBase& base);
void ClassifyBaseMeshTranslucency(ModelBase& base);
void SetupModelBatchDraw(ModelBase& base);
// Adds face normals into the normals of every frame whose normals were made by
// smoothing, normalises them, then makes tangents for every mesh.
void RebuildModelNormals(ModelBase& base);
int BuildMeshTangents(BaseMesh& mesh);
int BuildTriangleListVertices(BaseTriangleList& list);
// Writes the renderer vertices of a list into `out` (list->vertexCount x vertexUnit bytes).
void WriteTriangleListVertices(const BaseTriangleList& list, uint8_t* out);
void BuildOutlineIndexList(BaseTriangleList& list);
// Bounding boxes of the base, computed once from an instance in its default pose.
void ComputeModelBaseBoundsFrom(Model& model);
int ComputeModelBaseBounds(ObjectHandle model, Vector3* boxMax, Vector3* boxMin, bool background);

}  // namespace Kit

namespace Kit {

// Load options that rebuild geometry (both off in this program). Each gives 0 (the
// recalculation of a frame also 1) or -1, or REBUILD_COUNT_OVERFLOW when a count it keeps
// (a frame's vertex total, one of the base's area counts) would leave the 32-bit range:
// only a damaged file's counts do that, and its load fails.
constexpr int REBUILD_COUNT_OVERFLOW = -2;
// Merges equal positions, mesh vertices and list vertices of every frame with meshes: each
// frame's positions, wherever its own meshes lie, and each own mesh's own lists.
int OptimizeModelBasePositions(ModelBase& base);
int OptimizeModelPositions(ObjectHandle base);
int OptimizeFramePositions(BaseFrame& frame);
// Recalculates every frame's normals, smoothing across faces that meet at no more than
// the angle and splitting vertices where a position needs several normals.
int RecalcModelBaseNormals(ModelBase& base, float smoothingAngle);
int RecalcModelNormals(ObjectHandle base, float smoothingAngle, bool background);
int RecalcFrameNormals(BaseFrame& frame, float smoothingAngle);

}  // namespace Kit
