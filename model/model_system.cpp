// Model system start and end, the two handle kinds, and model instances.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_math.h"
#include "model/model_postload.h"
#include "model/model_texture.h"
#include "platform/handle_table.h"
#include "platform/model_backend.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

Model::~Model() = default;

namespace {

constexpr int MAX_MODEL_HANDLES = 32768;

struct ModelSystem {
  KitLock lock;
  std::condition_variable_any loadEnded;
  bool started = false;
  HandleTable<ModelBase> bases{HANDLE_KIND_MODEL_BASE, MAX_MODEL_HANDLES};
  HandleTable<Model> models{HANDLE_KIND_MODEL, MAX_MODEL_HANDLES};
};

ModelSystem& System() {
  static ModelSystem system;
  return system;
}

ModelLoadOptions globalOptions;

// The thread that started the model system draws: it looks the same few models up again and
// again (an effect plane is set up and drawn thousands of times a frame), so it keeps its
// last answers. An answer holds until a model is released; a model's own record never moves.
struct FoundModel {
  ObjectHandle handle = -1;
  Model* model = nullptr;
  uint64_t releases = 0;
};
constexpr int kFoundModels = 64;
FoundModel foundModels[kFoundModels];
// Each start of the model system is a new session; the thread that started it holds its
// number (read without asking for the thread's id at every look-up).
std::atomic<int> modelSystemSession{0};
thread_local int drawingSession = -1;
const HandleTable<Model>& modelTable = System().models;

void DestroyModelRecord(ObjectHandle handle, Model& model);
int DestroyBaseRequest(ObjectHandle handle, bool fromModel);

}  // namespace

ModelLoadOptions& GlobalModelLoadOptions() { return globalOptions; }

int InitModelSystem() {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (s.started) return 0;
  drawingSession = modelSystemSession.fetch_add(1, std::memory_order_relaxed) + 1;
  for (FoundModel& f : foundModels) f = FoundModel{};
  globalOptions.smoothingAngle = 1.5620697f;
  globalOptions.batchDraw = 0;
  s.started = true;
  return 0;
}

// Started and ended by the kit's scene module, which holds the 3D scene the models draw in.
// Constant-initialised pointers on the kit's side make this safe at static start-up.
[[maybe_unused]] static const bool modelSystemHooked =
    (SetModelSystemHooks([] { InitModelSystem(); }, [] { TerminateModelSystem(); }), true);

int TerminateModelSystem() {
  ModelSystem& s = System();
  {
    std::lock_guard<KitLock> lock(s.lock);
    if (!s.started) return 0;
  }
  WaitForPendingLoads();
  ReleaseAllModels();
  ReleaseAllModelBases();
  // Bases that a load made but no model ever took (none in normal use) go too.
  std::lock_guard<KitLock> lock(s.lock);
  s.bases.ForEach([](ObjectHandle, ModelBase& b) { ReleaseBaseDeviceData(b); });
  s.bases.ReleaseAll();
  s.models.ReleaseAll();
  s.started = false;
  modelSystemSession.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

bool IsModelSystemStarted() {
  std::lock_guard<KitLock> lock(System().lock);
  return System().started;
}

ObjectHandle CreateModelHandle(bool loading) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (!s.started) return -1;
  ObjectHandle h = -1;
  try {
    auto model = std::make_unique<Model>();
    Model* raw = model.get();
    raw->loading = loading;
    h = s.models.Add(std::move(model));
    if (h >= 0) raw->handle = h;
  } catch (const std::bad_alloc&) {
    LogLine("Model: no memory for a Model handle");
    return -1;
  }
  if (h < 0) LogLine("Model: no free Model handle");
  return h;
}

ObjectHandle CreateModelBaseHandle(std::unique_ptr<ModelBase> base, bool loading) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (!s.started || !base) return -1;
  ModelBase* raw = base.get();
  raw->loading = loading;
  ObjectHandle h = s.bases.Add(std::move(base));
  if (h < 0) {
    LogLine("Model: no free ModelBase handle");
    return -1;
  }
  raw->handle = h;
  return h;
}

void BeginHandleAsyncLoad(ObjectHandle handle) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (Model* m = s.models.Get(handle)) m->loading = true;
  if (ModelBase* b = s.bases.Get(handle)) b->loading = true;
}

void EndHandleAsyncLoad(ObjectHandle handle) {
  ModelSystem& s = System();
  {
    std::lock_guard<KitLock> lock(s.lock);
    if (Model* m = s.models.Get(handle)) m->loading = false;
    if (ModelBase* b = s.bases.Get(handle)) b->loading = false;
  }
  s.loadEnded.notify_all();
}

Model* FindModelAnyState(ObjectHandle handle) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (!s.started) return nullptr;
  return s.models.Get(handle);
}

ModelBase* FindModelBaseAnyState(ObjectHandle handle) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  if (!s.started) return nullptr;
  return s.bases.Get(handle);
}

Model* FindModel(ObjectHandle handle) {
  if (handle < 0 || drawingSession != modelSystemSession.load(std::memory_order_relaxed)) {
    Model* m = FindModelAnyState(handle);
    return (m && !m->loading) ? m : nullptr;
  }
  // The release count is read before the look-up: a release in between makes the answer
  // count as older than it is, never newer.
  const uint64_t releases = modelTable.ReleaseCount();
  FoundModel& f = foundModels[static_cast<uint32_t>(handle) % kFoundModels];
  if (f.handle != handle || f.releases != releases) {
    Model* m = FindModelAnyState(handle);
    if (!m) return nullptr;
    f = FoundModel{handle, m, releases};
  }
  return f.model->loading ? nullptr : f.model;
}

uint64_t NextModelLook() {
  static std::atomic<uint64_t> looks{0};
  return looks.fetch_add(1, std::memory_order_relaxed) + 1;
}

ModelBase* FindModelBase(ObjectHandle handle) {
  ModelBase* b = FindModelBaseAnyState(handle);
  return (b && !b->loading) ? b : nullptr;
}

int CountModelHandles() { return System().models.Count(); }
int CountModelBaseHandles() { return System().bases.Count(); }

int DestroyHandleRecord(ObjectHandle handle) {
  ModelSystem& s = System();
  std::unique_lock<KitLock> lock(s.lock);
  if (HandleKindOf(handle) == HANDLE_KIND_MODEL) {
    Model* m = s.models.Get(handle);
    if (!m) return -1;
    // A handle whose background load is still running is waited for first.
    while (m->loading) {
      s.loadEnded.wait(lock);
      m = s.models.Get(handle);
      if (!m) return -1;
    }
    DestroyModelRecord(handle, *m);
    return 0;
  }
  if (HandleKindOf(handle) == HANDLE_KIND_MODEL_BASE) return DestroyBaseRequest(handle, false);
  return -1;
}

namespace {

// Frees a base once no model uses it; 1 while it stays in use. Each model's destruction
// gives back the share it took. A request from elsewhere (releasing all bases) frees only
// a base that no model uses: it must not take away a share that a live model still holds.
int DestroyBaseRequest(ObjectHandle handle, bool fromModel) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  ModelBase* b = s.bases.Get(handle);
  if (!b) return -1;
  if (!fromModel && b->instanceCount > 0) return 1;
  b->useCount -= 1;
  if (b->useCount > 0) return 1;
  ReleaseBaseDeviceData(*b);
  ReleaseBaseTextureImages(*b);
  s.bases.Release(handle);
  return 0;
}

void (*modelReleaseHook)(Model&) = nullptr;

void DestroyModelRecord(ObjectHandle handle, Model& model) {
  ModelSystem& s = System();
  if (model.base) {
    if (modelReleaseHook) modelReleaseHook(model);
    ReleaseModelDeviceBuffers(model.handle);
    model.deviceData = nullptr;
    model.cache = FrameCacheSlot{};
    if (model.instanceBlock)
      for (ModelFrame& f : model.instanceBlock->frames) f.caches[0] = f.caches[1] = FrameCacheSlot{};
    if (model.base->physicsBodyCount > 0) ReleaseModelPhysics(model.handle);
    for (int i = 0; model.textures && i < model.base->textureCount; ++i) {
      ModelTexture& t = model.textures[i];
      if (t.ownImageLoaded && t.ownImage >= 0) ReleaseModelTextureImage(t.ownImage);
      t.ownImage = -1;
      t.ownImageLoaded = 0;
    }
    ModelBase* base = model.base;
    if (model.olderInstance) model.olderInstance->newerInstance = model.newerInstance;
    if (model.newerInstance) model.newerInstance->olderInstance = model.olderInstance;
    if (base->newestInstance == &model) base->newestInstance = model.olderInstance;
    if (base->oldestInstance == &model) base->oldestInstance = model.newerInstance;
    base->instanceCount -= 1;
    ObjectHandle baseHandle = model.baseHandle;
    model.base = nullptr;
    DestroyBaseRequest(baseHandle, true);
  }
  s.models.Release(handle);
}

}  // namespace

void SetModelReleaseHook(void (*hook)(Model&)) { modelReleaseHook = hook; }

int ReleaseModel(ObjectHandle model) {
  if (HandleKindOf(model) != HANDLE_KIND_MODEL || model < 0) return -1;
  FlushBatchedVertices();
  FlushModelDrawBatch();
  return DestroyHandleRecord(model) == 0 ? 0 : -1;
}

void ReleaseAllModels() {
  ModelSystem& s = System();
  std::vector<ObjectHandle> handles;
  s.models.ForEach([&](ObjectHandle h, Model&) { handles.push_back(h); });
  for (ObjectHandle h : handles) DestroyHandleRecord(h);
}

void ReleaseAllModelBases() {
  ModelSystem& s = System();
  std::vector<ObjectHandle> handles;
  s.bases.ForEach([&](ObjectHandle h, ModelBase&) { handles.push_back(h); });
  for (ObjectHandle h : handles) DestroyHandleRecord(h);
}

namespace {

using InstanceBlock = Model::InstanceBlock;

// The instance block: every per-instance array, sized from the base; both dirty-bit tables
// start all set (everything dirty).
std::unique_ptr<InstanceBlock> AllocateInstanceBlock(const ModelBase& b) {
  auto block = std::make_unique<InstanceBlock>();
  InstanceBlock& ib = *block;
  ib.frames.resize(b.frameCount);
  ib.pointerRun.assign(b.frameCount, nullptr);
  ib.meshes.resize(b.meshCount);
  ib.shapeStates.resize(b.shapeCount);
  ib.triangleLists.resize(b.triangleListCount);
  ib.materials.resize(b.materialCount);
  ib.textures.resize(b.textureCount);
  ib.physicsBodies.resize(b.physicsBodyCount);
  ib.physicsJoints.resize(b.physicsJointCount);
  ib.appearanceBits.assign((b.frameCount + b.meshCount + 32) / 32, 0xFFFFFFFFu);
  ib.matrixBits.assign((b.frameCount + 32) / 32, 0xFFFFFFFFu);
  ib.boneMatrices.resize(b.skinBoneCount);
  ib.usesList.assign(b.usesSkinBoneCount, nullptr);
  ib.shapeVertexRuns.assign(static_cast<size_t>(b.shapeInstanceCounts[0]) * 2, Vector3{0, 0, 0});
  ib.instanceVertices[0].assign(static_cast<size_t>(b.shapeInstanceCounts[1]) * 32 + 16, 0);
  ib.instanceVertices[1].assign(static_cast<size_t>(b.shapeInstanceCounts[2]) * 48 + 16, 0);
  ib.instanceVertices[2].assign(static_cast<size_t>(b.shapeInstanceCounts[3]) * 64 + 16, 0);
  ib.instanceVertices[3].assign(static_cast<size_t>(b.shapeInstanceCounts[4]) + 16, 0);
  return block;
}

// The model's array pointers into its block, the renderer vertex areas 16-byte aligned;
// every bone matrix starts as the identity.
void PointIntoBlock(Model& m, InstanceBlock& ib) {
  m.frames = ib.frames.data();
  m.meshes = ib.meshes.data();
  m.shapeStates = ib.shapeStates.data();
  m.triangleListInstances = ib.triangleLists.data();
  m.materials = ib.materials.data();
  m.textures = ib.textures.data();
  m.physicsBodies = ib.physicsBodies.data();
  m.physicsJoints = ib.physicsJoints.data();
  m.appearanceDirtyBits = ib.appearanceBits.data();
  m.appearanceDirtyBytes = static_cast<int32_t>(ib.appearanceBits.size() * 4);
  m.matrixDirtyBits = ib.matrixBits.data();
  m.matrixDirtyBytes = static_cast<int32_t>(ib.matrixBits.size() * 4);
  m.boneMatrices = ib.boneMatrices.data();
  m.usesSkinBoneRefs = ib.usesList.data();
  m.shapeVertexRuns = ib.shapeVertexRuns.data();
  for (int k = 0; k < 4; ++k) {
    uintptr_t p = reinterpret_cast<uintptr_t>(ib.instanceVertices[k].data());
    m.instanceVertices[k] = ib.instanceVertices[k].data() + ((16 - (p & 15)) & 15);
  }
  for (Transform3x4& t : ib.boneMatrices) SetIdentityTransform(t);
}

// The model's own defaults: at the origin, unturned, unscaled, visible.
void SetModelDefaults(Model& m, ModelBase& b, ObjectHandle baseHandle) {
  m.baseHandle = baseHandle;
  m.base = &b;
  m.position = Vector3D{0, 0, 0};
  m.rotationKind = 0;
  m.rotation = Vector3{0, 0, 0};
  m.scale = Vector3{1, 1, 1};
  m.matricesValid = 0;
  m.builtRotationValid = 0;
  m.shapesDirty = 1;
  m.animsEvaluated = 1;
  m.appearance = DrawAppearance{};
  SetIdentityTransform(m.modelMatrix);
}

// Textures: the base's paths, bump settings, replacement and sampling fields.
void FillTextures(InstanceBlock& ib, const ModelBase& b) {
  for (int i = 0; i < b.textureCount; ++i) {
    const BaseTexture& bt = b.textures[i];
    ModelTexture& t = ib.textures[i];
    t.base = &bt;
    t.alphaPathNarrow = bt.alphaPathNarrow;
    t.alphaPath = bt.alphaPath;
    t.colorPathNarrow = bt.colorPathNarrow;
    t.colorPath = bt.colorPath;
    t.bumpMap = bt.bumpMap;
    t.bumpHeight = bt.bumpHeight;
    t.replaced = bt.replaced;
    t.replacementImage = bt.replacementImage;
    t.replacementWidth = bt.replacementWidth;
    t.replacementHeight = bt.replacementHeight;
    t.replacementSemiTransparent = bt.replacementSemiTransparent;
    t.addressU = bt.addressU;
    t.addressV = bt.addressV;
    t.scaleU = bt.scaleU;
    t.scaleV = bt.scaleV;
    t.filterMode = bt.filter;
    t.rotateHalfTurn = bt.rotateHalfTurn;
    t.zeroAlphaAsOpaque = bt.zeroAlphaAsOpaque;
  }
}

// Materials: copies of the base's colours, layers, toon and outline settings and blend.
void FillMaterials(InstanceBlock& ib, const ModelBase& b) {
  for (int i = 0; i < b.materialCount; ++i) {
    const BaseMaterial& bm = b.materials[i];
    ModelMaterial& mm = ib.materials[i];
    mm.base = &bm;
    mm.diffuseColor = bm.diffuse;
    mm.ambientColor = bm.ambient;
    mm.specularColor = bm.specular;
    mm.emissiveColor = bm.emissive;
    mm.power = bm.power;
    mm.diffuseTextureCount = bm.diffuseLayerCount;
    mm.specularTextureCount = bm.specularLayerCount;
    for (int k = 0; k < 8; ++k) {
      mm.diffuseTextures[k] = MaterialTextureRef{static_cast<int32_t>(bm.diffuseLayers[k].texture),
                                                 {bm.diffuseLayers[k].kept, 0, 0}};
      mm.specularTextures[k] = MaterialTextureRef{static_cast<int32_t>(bm.specularLayers[k].texture),
                                                  {bm.specularLayers[k].kept, 0, 0}};
    }
    mm.toonTextureA = bm.toonTextureA;
    mm.toonTextureB = bm.toonTextureB;
    mm.sphereMapTexture = bm.sphereMapTexture;
    mm.toonBlendA = bm.toonBlendA;
    mm.toonBlendB = bm.toonBlendB;
    mm.sphereMapBlend = bm.sphereMapBlend;
    mm.outlineWidth = bm.outlineWidth;
    mm.outlineMinPixelWidth = bm.outlineMinPixelWidth;
    mm.outlineColor = bm.outlineColor;
    std::memcpy(mm.keptWords, bm.keptWords, sizeof mm.keptWords);
    mm.blendMode = bm.blendMode;
    mm.blendParam = bm.blendParam;
  }
}

// Physics bodies (with their frames) and joints, for the kit's physics layer.
void FillPhysics(InstanceBlock& ib, ModelBase& b) {
  for (int i = 0; i < b.physicsBodyCount; ++i) {
    ib.physicsBodies[i].base = &b.physicsBodies[i];
    const BaseFrame* f = b.physicsBodies[i].frame;
    ib.physicsBodies[i].frame = f ? &ib.frames[f - b.frames] : nullptr;
  }
  for (int i = 0; i < b.physicsJointCount; ++i) ib.physicsJoints[i].base = &b.physicsJoints[i];
}

// Triangle-list instances, each with its mesh; shape states with their frames, weight 0.
void FillListsAndShapes(InstanceBlock& ib, ModelBase& b) {
  for (int i = 0; i < b.triangleListCount; ++i) {
    ib.triangleLists[i].base = &b.triangleLists[i];
    ib.triangleLists[i].mesh = &ib.meshes[b.triangleLists[i].mesh - b.meshes];
  }
  for (int i = 0; i < b.shapeCount; ++i) {
    ib.shapeStates[i].base = &b.shapes[i];
    ib.shapeStates[i].frame = b.shapes[i].frame ? &ib.frames[b.shapes[i].frame - b.frames] : nullptr;
    ib.shapeStates[i].weight = 0.0f;
  }
}

// A mesh changed by shapes gets its run of shape vertex slots and, per triangle list, its
// own renderer vertices in the area of the list's type, filled from the base. False after
// logging when the rooms the base gave are too small.
bool PlaceShapedMesh(Model& m, InstanceBlock& ib, const BaseMesh& bm, ModelMesh& mm, size_t& runUsed,
                     size_t (&vertexUsed)[4]) {
  size_t need = static_cast<size_t>(bm.vertexCount) * 2;
  if (runUsed + need > ib.shapeVertexRuns.size()) {
    LogLine("Model: the per-instance shape vertex room is too small");
    return false;
  }
  mm.shapeVertexRun = ib.shapeVertexRuns.data() + runUsed;
  runUsed += need;
  for (int l = 0; l < bm.triangleListCount; ++l) {
    TriangleListInstance& li = mm.triangleLists[l];
    const BaseTriangleList& bl = *li.base;
    int type = bl.vertexType;
    size_t bytes = static_cast<size_t>(bl.vertexCount) * bl.vertexUnit;
    size_t room = ib.instanceVertices[type].size() - 16;
    if (vertexUsed[type] + bytes > room) {
      LogLine("Model: the per-instance vertex room is too small");
      return false;
    }
    li.renderVertices = m.instanceVertices[type] + vertexUsed[type];
    vertexUsed[type] += (bytes + 15) & ~static_cast<size_t>(15);
    if (vertexUsed[type] > room) vertexUsed[type] = room;
    FillInstanceVertexBuffers(li);
  }
  return true;
}

// Meshes: frame, material, appearance bit and defaults, first list; shaped meshes their own
// vertex copies. False (the model left without a base) when those do not fit.
bool FillMeshes(Model& m, InstanceBlock& ib, ModelBase& b) {
  size_t runUsed = 0;
  size_t vertexUsed[4] = {0, 0, 0, 0};
  for (int i = 0; i < b.meshCount; ++i) {
    const BaseMesh& bm = b.meshes[i];
    ModelMesh& mm = ib.meshes[i];
    mm.base = &bm;
    mm.frame = &ib.frames[bm.frame - b.frames];
    mm.material = bm.material ? &ib.materials[bm.material - b.materials] : nullptr;
    mm.appearanceBits.range = &bm.appearanceRange;
    mm.appearanceBits.liveWord = m.appearanceDirtyBits + bm.appearanceRange.word;
    mm.appearance = DrawAppearance{};
    mm.appearance.visible = bm.visible;
    mm.combinedAppearance = mm.appearance;
    mm.translucencyValid = 0;
    mm.blendModeOverride = -1;
    mm.blendParamOverride = -1;
    mm.triangleLists = bm.triangleLists ? &ib.triangleLists[bm.triangleLists - b.triangleLists] : nullptr;
    if (bm.hasShapeVertices && !PlaceShapedMesh(m, ib, bm, mm, runUsed, vertexUsed)) {
      m.base = nullptr;
      return false;
    }
  }
  return true;
}

// Frames in index order: links, dirty bits, matrices, their run of the uses list pointing
// at the bone matrices, meshes, shapes and appearance. Each takes the next child index of
// its parent (or of the top level); nextChildIndex ends as each frame's child count.
void FillFrames(Model& m, InstanceBlock& ib, ModelBase& b, std::vector<int>& nextChildIndex, int& topCount) {
  for (int i = 0; i < b.frameCount; ++i) {
    const BaseFrame& bf = b.frames[i];
    ModelFrame& f = ib.frames[i];
    f.model = &m;
    f.base = &bf;
    f.parent = bf.parent ? &ib.frames[bf.parent - b.frames] : nullptr;
    f.firstChild = bf.firstChild ? &ib.frames[bf.firstChild - b.frames] : nullptr;
    f.prevSibling = bf.prevSibling ? &ib.frames[bf.prevSibling - b.frames] : nullptr;
    f.nextSibling = bf.nextSibling ? &ib.frames[bf.nextSibling - b.frames] : nullptr;
    f.childIndex = bf.parent ? nextChildIndex[bf.parent - b.frames]++ : topCount++;
    f.matrixBits.range = &bf.matrixRange;
    f.matrixBits.liveWord = m.matrixDirtyBits + bf.matrixRange.word;
    f.appearanceBits.range = &bf.appearanceRange;
    f.appearanceBits.liveWord = m.appearanceDirtyBits + bf.appearanceRange.word;
    SetIdentityTransform(f.worldMatrix);
    f.uvMatrix = SetIdentityMatrix();
    f.uvMatrixSet = 0;
    if (bf.usesSkinBones) {
      f.usesSkinBoneRefs = m.usesSkinBoneRefs + (bf.usesSkinBones - b.usesSkinBoneList);
      for (int k = 0; k < bf.usesSkinBoneCount; ++k) {
        BaseSkinBone* bone = bf.usesSkinBones[k];
        f.usesSkinBoneRefs[k] = bone ? &m.boneMatrices[bone - b.skinBones] : nullptr;
      }
    }
    f.meshes = bf.meshes ? &ib.meshes[bf.meshes - b.meshes] : nullptr;
    f.shapes = bf.shapes ? &ib.shapeStates[bf.shapes - b.shapes] : nullptr;
    f.shapesDirty = 1;
    f.appearance = DrawAppearance{};
    f.appearance.visible = (bf.flags & FRAME_FLAG_VISIBLE) ? 1 : 0;
    f.combinedAppearance = f.appearance;
  }
}

// Pointer arrays: the top frames first, then each frame's children in frame order; every
// frame is placed in its parent's array (or the top frames) at its child index.
void GiveChildArrays(Model& m, InstanceBlock& ib, const ModelBase& b, const std::vector<int>& childCounts,
                     int topCount) {
  const int frameCount = b.frameCount;
  size_t run = 0;
  m.topFrames = ib.pointerRun.data();
  m.topFrameCount = topCount;
  run += topCount;
  for (int i = 0; i < frameCount; ++i) {
    ModelFrame& f = ib.frames[i];
    f.childCount = childCounts[i];
    if (f.childCount > 0) {
      f.children = ib.pointerRun.data() + run;
      run += f.childCount;
    }
  }
  for (int i = 0; i < frameCount; ++i) {
    ModelFrame& f = ib.frames[i];
    if (f.parent) f.parent->children[f.childIndex] = &f;
    else m.topFrames[f.childIndex] = &f;
  }
}

// Links the model at the head of the base's instance list and hands it its block.
void LinkInstance(Model& m, ModelBase& b, std::unique_ptr<InstanceBlock> block) {
  m.olderInstance = b.newestInstance;
  m.newerInstance = nullptr;
  if (b.newestInstance) b.newestInstance->newerInstance = &m;
  b.newestInstance = &m;
  if (!b.oldestInstance) b.oldestInstance = &m;
  b.instanceCount += 1;
  m.instanceBlock = std::move(block);
}

// The finished instance counts as a use of the base; its frame matrices, the base's
// bounding boxes (at the first instance), device data and physics are set up.
void FinishInstance(Model& m, ModelBase& b) {
  b.useCount += 1;
  UpdateFrameMatrices(m);
  if (!b.boxValid) ComputeModelBaseBoundsFrom(m);
  SetupModelDeviceBuffers(m.handle);
  if (b.physicsBodyCount > 0) SetupModelPhysics(m.handle);
}

// Makes m an instance of b: its own block of frames, meshes, materials and vertex copies,
// linked into the base's instance list. -1 when the base's sizes do not fit together.
int BuildInstance(Model& m, ModelBase& b, ObjectHandle baseHandle) {
  m.lookVersion = NextModelLook();
  std::unique_ptr<InstanceBlock> block = AllocateInstanceBlock(b);
  InstanceBlock& ib = *block;
  PointIntoBlock(m, ib);
  SetModelDefaults(m, b, baseHandle);

  FillTextures(ib, b);
  FillMaterials(ib, b);
  FillPhysics(ib, b);
  FillListsAndShapes(ib, b);
  if (!FillMeshes(m, ib, b)) return -1;

  std::vector<int> nextChildIndex(b.frameCount, 0);
  int topCount = 0;
  FillFrames(m, ib, b, nextChildIndex, topCount);
  GiveChildArrays(m, ib, b, nextChildIndex, topCount);

  LinkInstance(m, b, std::move(block));
  FinishInstance(m, b);
  return 0;
}

}  // namespace

int MakeModelFromBase(ObjectHandle modelHandle, ObjectHandle baseHandle, bool background) {
  ModelSystem& s = System();
  std::lock_guard<KitLock> lock(s.lock);
  ModelBase* base = FindModelBase(baseHandle);
  Model* model = FindModelAnyState(modelHandle);
  if (!base || !model || (model->loading && !background) || model->base) return -1;
  try {
    return BuildInstance(*model, *base, baseHandle);
  } catch (const std::bad_alloc&) {
    // Until the block is the model's, the model's pointers lead into the block that went
    // with the failure: no instance was made. After that the instance is whole and the
    // caller releases it.
    if (!model->instanceBlock) model->base = nullptr;
    LogModelOutOfMemory("MakeModelFromBase Error", base->path);
    return -1;
  }
}

ObjectHandle DuplicateModel(ObjectHandle model) {
  Model* src = FindModel(model);
  if (!src || !src->base) return -1;
  ObjectHandle baseHandle = src->baseHandle;
  ObjectHandle h = CreateModelHandle(false);
  if (h < 0) return -1;
  if (MakeModelFromBase(h, baseHandle, false) != 0) {
    ReleaseModel(h);
    return -1;
  }
  return h;
}

void FillInstanceVertexBuffers(TriangleListInstance& list) {
  if (list.renderVertices && list.base) WriteTriangleListVertices(*list.base, list.renderVertices);
}

namespace {

int FreeFrameCaches(ObjectHandle handle, int frame, int variant) {
  Model* m = FindModel(handle);
  if (!m || !m->base) return -1;
  if (frame >= m->base->frameCount || frame < -1) return -1;
  auto clear = [variant](FrameCacheSlot& slot) {
    if (variant < 0) {
      slot.chained.clear();
      slot.chained.shrink_to_fit();
    } else {
      slot.buffers[variant].clear();
      slot.buffers[variant].shrink_to_fit();
      slot.valid[variant] = 0;
    }
  };
  if (frame == -1) {
    clear(m->cache);
    for (int i = 0; i < m->base->frameCount; ++i) clear(m->frames[i].caches[0]), clear(m->frames[i].caches[1]);
  } else {
    clear(m->frames[frame].caches[0]);
    clear(m->frames[frame].caches[1]);
  }
  return 0;
}

}  // namespace

int FreeFrameCacheList(ObjectHandle model, int frame) { return FreeFrameCaches(model, frame, -1); }

int FreeFrameCacheVariant(ObjectHandle model, int frame, int flagA, int flagB) {
  return FreeFrameCaches(model, frame, (flagA ? 2 : 0) + (flagB ? 1 : 0));
}

}  // namespace Kit
