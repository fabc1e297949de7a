// In-memory records of a loaded model file (ModelBase) and of its drawable instances
// (Model). The base is shared and read-only once loaded; every Model made from it points
// into it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit_types.h"

namespace Kit {

struct ModelBase;
struct Model;
struct BaseFrame;
struct BaseMesh;
struct BaseMaterial;
struct BaseTexture;
struct BaseSkinBone;
struct BaseTriangleList;
struct BaseShape;
struct BaseShapeMesh;
struct PhysicsBody;
struct AnimSet;

// The kit's image-loading defaults handed on to the texture loader.
struct ImageCreateParams {
  int32_t filter = 1;        // 0 nearest, 1 bilinear
  int32_t mipmaps = 0;
  int32_t premultiplied = 0;
};
void InitImageCreateParams(ImageCreateParams& params);

// Every option of one model load; copied whole into a background job.
struct ModelLoadParams {
  ImageCreateParams imageParams;
  int32_t recalcNormals = 0;
  float smoothingAngle = 1.5620697f;
  int32_t ignoreScale = 0;
  int32_t optimizePositions = 0;
  int32_t otherReaderOption0 = 0;
  int32_t physicsMode = 0;
  int32_t otherReaderOption1 = 0;
  float otherReaderOption2 = 0.0f;
  int32_t otherReaderOption3 = 0;
  int32_t otherReaderOption4 = 0;
  int32_t batchDraw = 0;
  int32_t batchMatrixCount = 54;
  std::string nameTable;  // read only by the other formats' readers
  int32_t stringFlag = 0;
  std::string extraString0, extraString1;
};

// What every reader of the load chain receives.
struct ModelReaderInput {
  ModelLoadParams params;
  const uint8_t* fileImage = nullptr;  // whole file followed by one zero byte
  int32_t fileSize = 0;
  std::u16string path;    // as passed to the loader
  std::u16string name;    // file name without folder and extension
  std::u16string folder;  // absolute folder of the file
  void* reserved = nullptr;
};

// A node's bits in one of the instance's dirty-bit tables.
struct DirtyBitRange {
  int32_t word = 0;                      // word holding the node's own bit
  const uint32_t* fillWords = nullptr;   // bits of the node and its whole sub-tree, or null
  int32_t wordCount = 0;
  uint32_t checkMask = 0;                // the node's own bit within `word`
};

struct DirtyBitRef {
  const DirtyBitRange* range = nullptr;
  uint32_t* liveWord = nullptr;
};

// One position entry of a frame: x, y, z then maxWeights {bone, weight} pairs.
struct BoneWeight {
  int32_t bone;  // position in the frame's uses list, -1 ends the list
  float weight;
};
struct FramePosition {
  float x, y, z;
  BoneWeight* Weights() { return reinterpret_cast<BoneWeight*>(this + 1); }
  const BoneWeight* Weights() const { return reinterpret_cast<const BoneWeight*>(this + 1); }
};
static_assert(sizeof(FramePosition) == 12);

struct FrameNormal {
  Vector3 normal;
  Vector3 tangent;
  Vector3 binormal;
};
static_assert(sizeof(FrameNormal) == 36);

// One mesh vertex; `vertexUnit` bytes, followed by the texture-coordinate sets (u, v floats).
struct MeshVertex {
  uint32_t positionIndex;
  uint32_t normalIndex;
  uint8_t diffuse[4];   // blue, green, red, alpha
  uint8_t specular[4];  // blue, green, red, alpha
  float outlineFactor;
  float* Uv() { return reinterpret_cast<float*>(this + 1); }
  const float* Uv() const { return reinterpret_cast<const float*>(this + 1); }
};
static_assert(sizeof(MeshVertex) == 20);

struct MeshFace {
  uint16_t vertexType;
  uint16_t listPosition;  // the list's position within its mesh's lists
  uint32_t vertex[3];     // mesh-vertex indices
};
static_assert(sizeof(MeshFace) == 16);

struct ShapeVertex {
  uint32_t meshVertex;
  Vector3 positionDelta;
  Vector3 normalDelta;
};
static_assert(sizeof(ShapeVertex) == 28);

struct SkinBoneUser {
  int32_t frameIndex;
  int32_t usesPosition;  // position of the bone in that frame's uses list
};

struct BaseFrame {
  ModelBase* owner = nullptr;
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  DirtyBitRange appearanceRange;
  DirtyBitRange matrixRange;
  int32_t subtreeMeshCount = 0;
  int32_t descendantCount = 0;
  BaseFrame* parent = nullptr;
  BaseFrame* firstChild = nullptr;
  BaseFrame* lastChild = nullptr;
  BaseFrame* prevSibling = nullptr;
  BaseFrame* nextSibling = nullptr;
  Vector3 translation{0, 0, 0};
  Vector3 scale{1, 1, 1};
  Vector3 rotation{0, 0, 0};
  int32_t rotationOrder = 0;
  float quaternion[4] = {0, 0, 0, 1};
  uint32_t flags = 0;
  int32_t ignoreParent = 0;
  int32_t noBoxCulling = 0;
  int32_t triangleCount = 0;
  int32_t vertexCount = 0;
  int32_t meshCount = 0;
  BaseMesh* meshes = nullptr;
  int32_t skinBoneCount = 0;
  BaseSkinBone* firstSkinBone = nullptr;
  int32_t usesSkinBoneCount = 0;
  BaseSkinBone** usesSkinBones = nullptr;
  struct BaseLight* light = nullptr;
  uint16_t positionFlags = 0;
  uint16_t maxWeights = 0;
  float smoothingAngle = 0.0f;
  int32_t autoNormals = 0;
  int32_t positionCount = 0;
  int32_t normalCount = 0;
  int32_t shapeCount = 0;
  BaseShape* shapes = nullptr;
  Vector3 preRotation{0, 0, 0};
  Vector3 postRotation{0, 0, 0};
  int32_t positionUnit = 12;
  uint8_t* positions = nullptr;  // positionCount entries of positionUnit bytes
  FrameNormal* normals = nullptr;
  // Bind pose and default local transform.
  Transform3x4 bindWorld{};
  Transform3x4 bindWorldInverse{};
  int32_t defaultLocalKind = 0;  // 0 identity, 1 translation, 2 general
  Transform3x4 defaultLocal{};
  uint8_t defaultHasScale = 0;
  Vector3 boxMax{0, 0, 0};
  Vector3 boxMin{0, 0, 0};
  int32_t boxValid = 0;
  // Arrays that a rebuild allocated on their own (freed with the base).
  std::vector<uint8_t> ownedPositions;
  std::vector<FrameNormal> ownedNormals;

  FramePosition* Position(int i) { return reinterpret_cast<FramePosition*>(positions + static_cast<size_t>(i) * positionUnit); }
  const FramePosition* Position(int i) const {
    return reinterpret_cast<const FramePosition*>(positions + static_cast<size_t>(i) * positionUnit);
  }
};

// Frame flag bits.
constexpr uint32_t FRAME_FLAG_VISIBLE = 0x1;
constexpr uint32_t FRAME_FLAG_IGNORE_PARENT = 0x2;
constexpr uint32_t FRAME_FLAG_PRE_ROTATION = 0x4;
constexpr uint32_t FRAME_FLAG_POST_ROTATION = 0x8;
constexpr uint32_t FRAME_FLAG_TANGENTS = 0x10;

struct BaseMaterial;
struct BaseMesh {
  int32_t index = 0;
  BaseFrame* frame = nullptr;
  BaseMaterial* material = nullptr;
  DirtyBitRange appearanceRange;
  int32_t usesVertexColor = 0;
  int32_t keptWord28 = 0;
  uint8_t hasVertexAlpha = 0;
  uint8_t hasShapeVertices = 0;
  int32_t triangleListCount = 0;
  BaseTriangleList* triangleLists = nullptr;
  uint8_t visible = 1;
  uint8_t keptByte39 = 0;
  uint8_t uvSetCount = 0;
  uint8_t uvComponents = 2;
  uint32_t vertexFlags = 0;
  int32_t vertexCount = 0;
  int32_t vertexUnit = 20;
  uint8_t* vertices = nullptr;  // vertexCount entries of vertexUnit bytes
  MeshFace* faces = nullptr;
  int32_t faceCount = 0;
  int32_t faceCapacity = 0;     // room reserved in the face area
  Vector3 boxMax{0, 0, 0};
  Vector3 boxMin{0, 0, 0};
  int32_t baseTranslucent = 0;
  std::vector<uint8_t> ownedVertices;
  std::vector<MeshFace> ownedFaces;

  MeshVertex* Vertex(int i) { return reinterpret_cast<MeshVertex*>(vertices + static_cast<size_t>(i) * vertexUnit); }
  const MeshVertex* Vertex(int i) const {
    return reinterpret_cast<const MeshVertex*>(vertices + static_cast<size_t>(i) * vertexUnit);
  }
};

struct MaterialLayer {
  uint32_t texture;  // texture index
  uint32_t kept;     // the word stored with it
};

struct BaseMaterial {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  FloatColor diffuse{1, 1, 1, 1};
  FloatColor ambient{0, 0, 0, 0};
  FloatColor specular{0, 0, 0, 0};
  FloatColor emissive{0, 0, 0, 0};
  float power = 0.0f;
  int32_t diffuseLayerCount = 0;
  MaterialLayer diffuseLayers[8] = {};
  int32_t specularLayerCount = 0;
  MaterialLayer specularLayers[8] = {};
  int32_t normalLayerCount = 0;
  MaterialLayer normalLayers[8] = {};
  uint32_t keptWords[3] = {};
  int32_t blendMode = 0;
  int32_t blendParam = 0;
  int32_t materialKind = 0;
  int32_t toonTextureA = -1;
  int32_t toonTextureB = -1;
  int32_t toonBlendA = 2;
  int32_t toonBlendB = 1;
  float outlineWidth = 0.0f;
  FloatColor outlineColor{0, 0, 0, 1};
  float outlineMinPixelWidth = 0.0f;
  int32_t sphereMapTexture = -1;
  int32_t sphereMapBlend = 2;
};

struct BaseTexture {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  const char* colorPathNarrow = nullptr;
  const char16_t* colorPath = nullptr;
  const char* alphaPathNarrow = nullptr;
  const char16_t* alphaPath = nullptr;
  int32_t bumpMap = 0;
  float bumpHeight = 0.0f;
  int32_t addressU = 0;
  int32_t addressV = 0;
  int32_t filter = 0;
  uint8_t rotateHalfTurn = 0;
  uint8_t zeroAlphaAsOpaque = 0;
  float scaleU = 1.0f;
  float scaleV = 1.0f;
  std::vector<uint8_t> colorFile;
  int32_t colorFileSize = 0;
  std::vector<uint8_t> alphaFile;
  int32_t alphaFileSize = 0;
  ObjectHandle image = -1;
  int32_t hasAlpha = 0;
  int32_t usesFallbackImage = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t replaced = 0;
  ObjectHandle replacementImage = 0;
  int32_t replacementWidth = 0;
  int32_t replacementHeight = 0;
  int32_t replacementSemiTransparent = 0;
};

struct BaseLight {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  int32_t words[2] = {};
  FloatColor colors[3] = {};
  float values[7] = {};
};

struct BaseSkinBone {
  int32_t index = 0;
  int32_t keptWord = 0;
  Transform3x4 boneOffset{};
  int32_t offsetIsTranslation = 0;
  int32_t userCount = 0;
  SkinBoneUser* users = nullptr;
};

constexpr int TRIANGLE_LIST_MAX_BONES = 54;

struct BaseTriangleList {
  int32_t index = 0;
  BaseMesh* mesh = nullptr;
  uint16_t vertexType = 0;  // 0 plain, 1 up to 4 bones, 2 up to 8, 3 free bone count
  uint16_t dataFlags = 0;
  uint16_t vertexCount = 0;
  uint16_t indexCount = 0;
  int32_t usedBoneCount = 0;
  int32_t usedBones[TRIANGLE_LIST_MAX_BONES] = {};
  int32_t maxBonesPerVertex = 0;
  uint32_t* vertexIndexMap = nullptr;
  uint16_t* indices = nullptr;
  int32_t vertexUnit = 32;
  uint8_t* renderVertices = nullptr;  // 16-byte aligned
  uint16_t* outlineIndices = nullptr;
  int32_t outlineIndexCount = 0;
  void* deviceData = nullptr;  // the renderer back end's
  std::vector<uint32_t> ownedVertexIndexMap;
  std::vector<uint8_t> ownedRenderVertices;
};

struct BaseShapeMesh {
  int32_t index = 0;
  BaseMesh* mesh = nullptr;
  int32_t vertexCount = 0;
  ShapeVertex* vertices = nullptr;
  std::vector<ShapeVertex> ownedVertices;
};

struct BaseShape {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  BaseFrame* frame = nullptr;
  int32_t meshCount = 0;
  BaseShapeMesh* meshes = nullptr;
};

struct PhysicsBody {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  BaseFrame* frame = nullptr;
  uint32_t params[19] = {};
};

struct PhysicsJoint {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  PhysicsBody* bodies[2] = {};
  Vector3 vectors[8] = {};
};

struct AnimKeySet {
  uint8_t keyType = 0;   // 0 quaternion, 1 vector, 2 matrix, 5 float, 7 quaternion (standard form)
  uint8_t target = 0;
  uint8_t timeKind = 0;  // 0 fixed step, 1 time table
  uint16_t flags = 0;
  int32_t shapeIndex = 0;
  int32_t keyCount = 0;
  float step = 1.0f;
  float startTime = 0.0f;         // fixed step
  const float* timeTable = nullptr;  // time table
  const float* keys = nullptr;
};

struct AnimTrack {
  int32_t index = 0;
  AnimSet* animSet = nullptr;
  int32_t frameIndex = 0;
  BaseFrame* frame = nullptr;
  int32_t keptWords[2] = {};
  int32_t keySetCount = 0;
  AnimKeySet* keySets = nullptr;
};

struct AnimSet {
  const char* nameNarrow = nullptr;
  const char16_t* name = nullptr;
  int32_t index = 0;
  float totalTime = 0.0f;
  int32_t trackCount = 0;
  AnimTrack* tracks = nullptr;
  uint8_t additive = 0;
  uint8_t slowPath = 0;
  uint8_t thirdFlag = 0;
};

// Shared, read-only data of one loaded model file.
struct ModelBase {
  ObjectHandle handle = -1;
  bool loading = false;
  int32_t instanceCount = 0;
  Model* newestInstance = nullptr;
  Model* oldestInstance = nullptr;
  int32_t useCount = 0;
  int32_t batchDraw = 0;
  int32_t batchMatrixCount = 0;
  int32_t batchMaxVertices = 0, batchMinVertices = 0;
  int32_t batchMaxIndices = 0, batchMinIndices = 0;
  int32_t batchMaxBones = 0, batchMinBones = 0;
  uint32_t headerWord = 0;
  std::u16string name, path, folder;
  int32_t appearanceFillSize = 0;
  int32_t matrixFillSize = 0;
  std::vector<uint32_t> appearanceFill;
  std::vector<uint32_t> matrixFill;
  int32_t frameCount = 0;
  BaseFrame* frames = nullptr;
  int32_t topFrameCount = 0;
  BaseFrame* firstTopFrame = nullptr;
  BaseFrame* lastTopFrame = nullptr;
  int32_t usesSkinBoneCount = 0;
  BaseSkinBone** usesSkinBoneList = nullptr;
  int32_t materialCount = 0;
  BaseMaterial* materials = nullptr;
  int32_t textureCount = 0;
  BaseTexture* textures = nullptr;
  int32_t meshCount = 0;
  BaseMesh* meshes = nullptr;
  int32_t lightCount = 0;
  BaseLight* lights = nullptr;
  Vector3 boxMax{0, 0, 0};
  Vector3 boxMin{0, 0, 0};
  int32_t boxValid = 0;
  int32_t skinBoneCount = 0;
  BaseSkinBone* skinBones = nullptr;
  int32_t skinBoneUserCount = 0;
  SkinBoneUser* skinBoneUsers = nullptr;
  int32_t shapeCount = 0;
  BaseShape* shapes = nullptr;
  int32_t shapeMeshCount = 0;
  BaseShapeMesh* shapeMeshes = nullptr;
  ShapeVertex* shapeVertices = nullptr;
  int32_t shapeVertexTotal = 0;
  // Per-instance vertex copies that meshes with shapes need: entries of 24 bytes, renderer
  // vertices of 32, 48 and 64 bytes, and bytes of free-bone-count vertices.
  int32_t shapeInstanceCounts[5] = {};
  int32_t physicsBodyCount = 0;
  PhysicsBody* physicsBodies = nullptr;
  int32_t physicsJointCount = 0;
  struct PhysicsJoint* physicsJoints = nullptr;
  int32_t physicsKind = 0;
  int32_t triangleListCount = 0;
  BaseTriangleList* triangleLists = nullptr;
  // The vertex block and its areas.
  uint8_t* vertexBlock = nullptr;
  size_t vertexBlockSize = 0;
  uint8_t* plainVertices = nullptr;     // 32 bytes each
  uint8_t* skin4Vertices = nullptr;     // 48 bytes each
  uint8_t* skin8Vertices = nullptr;     // 64 bytes each
  uint8_t* freeBoneVertices = nullptr;  // bytes
  uint32_t* vertexIndexMaps = nullptr;
  MeshFace* faceArea = nullptr;
  FrameNormal* normalArea = nullptr;
  uint8_t* positionArea = nullptr;
  uint8_t* meshVertexArea = nullptr;
  ShapeVertex* shapeVertexArea = nullptr;
  // Counts from the header (kept up to date by the rebuilds).
  int32_t plainVertexCount = 0, skin4VertexCount = 0, skin8VertexCount = 0, freeBoneVertexBytes = 0;
  int32_t positionBytes = 0, normalTotal = 0, meshVertexBytes = 0, faceTotal = 0;
  int32_t vertexMapTotal = 0, indexTotal = 0;
  uint16_t* indexArea = nullptr;  // 2 x indexTotal entries: indices, then outline indices
  int32_t triangleTotal = 0;
  int32_t listVertexTotal = 0;
  // Strings: the narrow copy of a Shift-JIS table, and the converted strings.
  std::vector<char> narrowTable;
  std::deque<std::string> narrowStrings;
  std::deque<std::u16string> wideStrings;
  // Animation data.
  std::vector<float> keyData;
  size_t keyDataEnd = 0;  // in floats
  int32_t keySetCount = 0;
  AnimKeySet* keySets = nullptr;
  int32_t trackCount = 0;
  AnimTrack* tracks = nullptr;
  int32_t animSetCount = 0;
  AnimSet* animSets = nullptr;
  std::vector<AnimTrack*> trackTable;  // [set index x frameCount + frame index]
  uint8_t sortByMaterial = 0;

  // Record arrays (the data block).
  std::vector<BaseFrame> frameArray;
  std::vector<BaseSkinBone*> usesSkinBoneArray;
  std::vector<BaseMaterial> materialArray;
  std::vector<BaseLight> lightArray;
  std::vector<BaseTexture> textureArray;
  std::vector<BaseMesh> meshArray;
  std::vector<BaseSkinBone> skinBoneArray;
  std::vector<SkinBoneUser> skinBoneUserArray;
  std::vector<BaseTriangleList> triangleListArray;
  std::vector<uint16_t> indexArray;
  std::vector<AnimKeySet> keySetArray;
  std::vector<AnimTrack> trackArray;
  std::vector<AnimSet> animSetArray;
  std::vector<BaseShape> shapeArray;
  std::vector<BaseShapeMesh> shapeMeshArray;
  std::vector<PhysicsBody> physicsBodyArray;
  std::vector<PhysicsJoint> physicsJointArray;
  std::unique_ptr<uint8_t[]> vertexStorage;

  ModelBase() = default;
  ModelBase(const ModelBase&) = delete;
  ModelBase& operator=(const ModelBase&) = delete;
};

// Visibility, opacity and colour scales of a model, frame or mesh.
struct DrawAppearance {
  uint8_t visible = 1;
  uint8_t usesColorScale = 0;
  FloatColor diffuseScale{1, 1, 1, 1};
  FloatColor specularScale{1, 1, 1, 1};
  FloatColor ambientScale{1, 1, 1, 1};
  FloatColor emissiveScale{1, 1, 1, 1};
  float opacity = 1.0f;
};

struct ModelMaterial;
struct ModelMesh;
struct ShapeState;
struct TriangleListInstance;

struct FrameCacheSlot {
  std::vector<uint8_t> buffers[4];
  uint8_t valid[4] = {};
  std::vector<uint8_t> chained;
};

struct ModelFrame {
  Model* model = nullptr;
  int32_t childIndex = 0;
  const BaseFrame* base = nullptr;
  ModelFrame* parent = nullptr;
  ModelFrame* firstChild = nullptr;
  ModelFrame* prevSibling = nullptr;
  ModelFrame* nextSibling = nullptr;
  int32_t childCount = 0;
  ModelFrame** children = nullptr;
  DirtyBitRef matrixBits;
  Transform3x4 worldMatrix{};
  uint8_t worldHasScale = 0;
  uint8_t userMatrixSet = 0;
  Transform3x4 userMatrix{};
  Matrix4x4 uvMatrix{};
  uint8_t uvMatrixSet = 0;
  Transform3x4** usesSkinBoneRefs = nullptr;  // the frame's run of the model's list
  FrameCacheSlot caches[2];
  ModelMesh* meshes = nullptr;
  ShapeState* shapes = nullptr;
  uint8_t shapesDirty = 1;
  DirtyBitRef appearanceBits;
  DrawAppearance appearance;
  DrawAppearance combinedAppearance;
};

struct ModelMesh {
  ModelFrame* frame = nullptr;
  const BaseMesh* base = nullptr;
  ModelMaterial* material = nullptr;
  DirtyBitRef appearanceBits;
  DrawAppearance appearance;
  DrawAppearance combinedAppearance;
  uint8_t translucencyValid = 0;
  uint8_t translucent = 0;
  Vector3* shapeVertexRun = nullptr;  // position and normal per vertex (two Vector3 each)
  TriangleListInstance* triangleLists = nullptr;
  int32_t blendModeOverride = -1;
  int32_t blendParamOverride = -1;
};

struct MaterialTextureRef {
  int32_t texture;
  uint32_t words[3];
};

struct ModelMaterial {
  const BaseMaterial* base = nullptr;
  FloatColor diffuseColor{}, ambientColor{}, specularColor{}, emissiveColor{};
  float power = 0.0f;
  int32_t diffuseTextureCount = 0;
  MaterialTextureRef diffuseTextures[8] = {};
  int32_t specularTextureCount = 0;
  MaterialTextureRef specularTextures[8] = {};
  int32_t toonTextureA = -1, toonTextureB = -1, sphereMapTexture = -1;
  int32_t toonBlendA = 2, toonBlendB = 1, sphereMapBlend = 2;
  float outlineWidth = 0.0f, outlineMinPixelWidth = 0.0f;
  FloatColor outlineColor{0, 0, 0, 1};
  uint32_t keptWords[3] = {};
  int32_t blendMode = 0, blendParam = 0;
};

struct ModelTexture {
  const BaseTexture* base = nullptr;
  const char* alphaPathNarrow = nullptr;
  const char16_t* alphaPath = nullptr;
  std::vector<uint8_t> ownAlphaFile;
  const char* colorPathNarrow = nullptr;
  const char16_t* colorPath = nullptr;
  std::vector<uint8_t> ownColorFile;
  int32_t bumpMap = 0;
  float bumpHeight = 0.0f;
  int32_t ownImageLoaded = 0;
  ObjectHandle ownImage = -1;
  int32_t replaced = 0;
  ObjectHandle replacementImage = 0;
  int32_t replacementWidth = 0;
  int32_t replacementHeight = 0;
  int32_t replacementSemiTransparent = 0;
  // The kit's count of image size changes when the replacement's size was read.
  uint64_t replacementSizeChanges = ~uint64_t{0};
  int32_t addressU = 0, addressV = 0;
  float scaleU = 1.0f, scaleV = 1.0f;
  int32_t filterMode = 0;
  uint8_t rotateHalfTurn = 0;
  uint8_t zeroAlphaAsOpaque = 0;
};

struct TriangleListInstance {
  ModelMesh* mesh = nullptr;
  const BaseTriangleList* base = nullptr;
  uint8_t* renderVertices = nullptr;  // meshes with shape vertices only
  void* deviceData = nullptr;
};

struct ShapeState {
  ModelFrame* frame = nullptr;
  const BaseShape* base = nullptr;
  float weight = 0.0f;
};

struct PhysicsBodyInstance {
  const PhysicsBody* base = nullptr;
  ModelFrame* frame = nullptr;
};
struct PhysicsJointInstance {
  const PhysicsJoint* base = nullptr;
};

// The animation side of an instance (attach slots, links) is laid out by the animation
// code; the instance only owns the storage.
struct AttachSlot;
struct FrameAnimLink;

// A drawable instance of a ModelBase.
struct Model {
  ObjectHandle handle = -1;
  bool loading = false;
  // The per-instance arrays (the instance block); the pointer fields below point into them.
  struct InstanceBlock;
  std::unique_ptr<InstanceBlock> instanceBlock;
  Model* olderInstance = nullptr;
  Model* newerInstance = nullptr;
  ObjectHandle baseHandle = -1;
  ModelBase* base = nullptr;
  uint32_t* appearanceDirtyBits = nullptr;
  int32_t appearanceDirtyBytes = 0;
  uint32_t* matrixDirtyBits = nullptr;
  int32_t matrixDirtyBytes = 0;
  Vector3D position{0, 0, 0};
  int32_t rotationKind = 0;
  Vector3 rotation{0, 0, 0};
  Vector3 scale{1, 1, 1};
  uint8_t userMatrixSet = 0;
  uint8_t defaultPose = 0;
  uint8_t matricesValid = 0;
  // Changes whenever a setter changes how the model's meshes look (material, blend, colour,
  // opacity, visibility, texture, filter, UV transform); unique among all models. A mesh drawn
  // again under the same number looks as it did, so the back end draws it as prepared then.
  uint64_t lookVersion = 0;
  Transform3x4 modelMatrix{};
  uint8_t modelHasScale = 0;
  // The rotation matrix last built and the rotation it was built from: runs of effects
  // drawn with one model mostly share their rotation, and only move or scale it.
  uint8_t builtRotationValid = 0;
  Vector3 builtRotation{0, 0, 0};
  Transform3x4 builtRotationMatrix{};
  ModelFrame* frames = nullptr;
  int32_t topFrameCount = 0;
  ModelFrame** topFrames = nullptr;
  Transform3x4** usesSkinBoneRefs = nullptr;
  Transform3x4* boneMatrices = nullptr;
  Vector3* shapeVertexRuns = nullptr;
  uint8_t shapesDirty = 1;
  PhysicsBodyInstance* physicsBodies = nullptr;
  PhysicsJointInstance* physicsJoints = nullptr;
  TriangleListInstance* triangleListInstances = nullptr;
  ModelMesh* meshes = nullptr;
  ShapeState* shapeStates = nullptr;
  ModelMaterial* materials = nullptr;
  ModelTexture* textures = nullptr;
  uint8_t texturesAllocatedApart = 0;
  uint8_t* instanceVertices[4] = {};  // per-instance renderer vertices of types 0 to 3
  FrameCacheSlot cache;
  int32_t attachCount = 0;
  int32_t attachCapacity = 0;
  AttachSlot* attachSlots = nullptr;
  FrameAnimLink* frameAnimLinks = nullptr;
  void* attachBlock = nullptr;  // owned by the animation code
  uint8_t animsEvaluated = 1;
  DrawAppearance appearance;
  void* deviceData = nullptr;  // the renderer back end's

  Model() = default;
  ~Model();
  Model(const Model&) = delete;
  Model& operator=(const Model&) = delete;
};

struct Model::InstanceBlock {
  std::vector<ModelFrame> frames;
  std::vector<ModelFrame*> pointerRun;  // topFrames, then each frame's children
  std::vector<ModelMesh> meshes;
  std::vector<ShapeState> shapeStates;
  std::vector<TriangleListInstance> triangleLists;
  std::vector<ModelMaterial> materials;
  std::vector<ModelTexture> textures;
  std::vector<PhysicsBodyInstance> physicsBodies;
  std::vector<PhysicsJointInstance> physicsJoints;
  std::vector<uint32_t> appearanceBits;
  std::vector<uint32_t> matrixBits;
  std::vector<Transform3x4> boneMatrices;
  std::vector<Transform3x4*> usesList;
  std::vector<Vector3> shapeVertexRuns;
  std::vector<uint8_t> instanceVertices[4];
};

}  // namespace Kit
