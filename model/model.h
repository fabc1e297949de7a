// The model interface: loading model files, instances, and the model system's handles.
#pragma once
#include <cstdint>
#include <string>

#include "model/model_types.h"
#include "platform/kit_types.h"

namespace Kit {

// ---- Model system -------------------------------------------------------------------
// Started with the kit (graphics up); nothing when already started / not started.
int InitModelSystem();
int TerminateModelSystem();
bool IsModelSystemStarted();

// Global model-load options (the game leaves them at their defaults).
struct ModelLoadOptions {
  int32_t recalcNormals = 0;
  float smoothingAngle = 1.5620697f;
  int32_t ignoreScale = 0;
  int32_t optimizePositions = 0;
  int32_t physicsMode = 0;
  int32_t batchDraw = 0;
  int32_t batchMatrixCount = 0;
};
ModelLoadOptions& GlobalModelLoadOptions();

// ---- Load path ----------------------------------------------------------------------
// Narrow path in code page 932; returns a new Model handle (kind 14) or -1. With
// background loading on the handle comes back at once and counts as loading until the
// job ends.
ObjectHandle LoadModelFile(const char* path);
void InitModelLoadParams(ModelLoadParams& params);
ObjectHandle LoadModelWithHandle(const ModelLoadParams& params, const std::u16string& path, bool background);
// Splits a path into the file name without extension and the absolute folder.
void SplitModelPath(const std::u16string& path, std::u16string& name, std::u16string& folder);
int LoadModelFromFile(const ModelLoadParams& params, ObjectHandle model, const std::u16string& path,
                      const std::u16string& folder, const std::u16string& name, bool background);

// The log line of a load or instancing step that ran out of memory; the step gives -1.
void LogModelOutOfMemory(const char* step, const std::u16string& path);
// Runs one reader of the load chain: running out of memory inside it gives -1 and a log
// line headed by errorTitle.
using ModelReaderFn = ObjectHandle (*)(const ModelReaderInput& input, bool background);
ObjectHandle RunModelReader(ModelReaderFn read, const ModelReaderInput& input, bool background,
                            const char* errorTitle);

// Readers of the load chain: a ModelBase handle, or -1 (-1 without a message: not this
// format). Running out of memory gives -1 too.
ObjectHandle ReadModelFile(const ModelReaderInput& input, bool background);
ObjectHandle LoadMqoModelBase(const ModelReaderInput& input, bool background);
ObjectHandle LoadXFileModelBase(const ModelReaderInput& input, bool background);

// ---- Instances ----------------------------------------------------------------------
int MakeModelFromBase(ObjectHandle model, ObjectHandle base, bool background);
ObjectHandle DuplicateModel(ObjectHandle model);
int ReleaseModel(ObjectHandle model);
void ReleaseAllModels();
void ReleaseAllModelBases();

// ---- Handles (used by the readers, the load path and the model operations) ----------
// Creates an empty record; `loading` marks it as loading from the start.
ObjectHandle CreateModelHandle(bool loading);
ObjectHandle CreateModelBaseHandle(std::unique_ptr<ModelBase> base, bool loading);
void BeginHandleAsyncLoad(ObjectHandle handle);
void EndHandleAsyncLoad(ObjectHandle handle);
// Destroys a handle: a Model at once; a ModelBase once no Model uses it any more.
// 0 destroyed, 1 kept (base still in use), -1 not a live handle.
int DestroyHandleRecord(ObjectHandle handle);
// The full handle check of the model operations: system started, live handle of the
// right kind, no background load pending. nullptr on failure.
Model* FindModel(ObjectHandle handle);
// A look number no model has had (Model::lookVersion).
uint64_t NextModelLook();
ModelBase* FindModelBase(ObjectHandle handle);
// As above but also returns records that are still loading (the loader's own use).
Model* FindModelAnyState(ObjectHandle handle);
ModelBase* FindModelBaseAnyState(ObjectHandle handle);
int CountModelHandles();
int CountModelBaseHandles();

// ---- Instance helpers ---------------------------------------------------------------
// Frame matrices of the instance (default pose while nothing is attached).
void UpdateFrameMatrices(Model& model);
// Writes one triangle-list instance's own renderer vertices from the base data.
void FillInstanceVertexBuffers(TriangleListInstance& list);
// Called for every model being destroyed, before its data goes (the animation code
// detaches its slots here).
void SetModelReleaseHook(void (*hook)(Model&));
// Releases an image made for a model texture.
void ReleaseModelTextureImage(ObjectHandle image);
int FreeFrameCacheList(ObjectHandle model, int frame);
int FreeFrameCacheVariant(ObjectHandle model, int frame, int flagA, int flagB);

}  // namespace Kit
