// Data tool (the placeholder data and the tests): writes model files in the kit's binary
// model format from a plain description (frames in a hierarchy, meshes with materials and
// textures, skinned meshes, shapes and animations with key sets), using whichever of the
// format's encodings its caller asks for.
// It shares no code with the game's reader.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/kit_types.h"

namespace ModelWriter {

struct Weight {
  int bone;  // position in the frame's uses list
  float weight;
};

struct Position {
  float x, y, z;
  std::vector<Weight> weights;
};

struct Normal {
  float n[3];
  float tangent[3] = {0, 0, 0};
  float binormal[3] = {0, 0, 0};
};

struct Frame {
  std::string name;
  int parent = -1;  // must be below the frame's own index
  Kit::Vector3 translation{0, 0, 0};
  Kit::Vector3 scale{1, 1, 1};
  Kit::Vector3 rotation{0, 0, 0};
  int rotationOrder = 0;
  float quaternion[4] = {0, 0, 0, 1};
  uint32_t flags = 1;  // bit 0 visible, bit 1 ignores parent
  bool hasPreRotation = false, hasPostRotation = false;
  Kit::Vector3 preRotation{0, 0, 0}, postRotation{0, 0, 0};
  int noBoxCulling = 0;
  std::vector<Position> positions;
  int maxWeights = 0;
  std::vector<Normal> normals;
  std::vector<int> usesBones;  // skin bone indices, in uses-list order
  int autoNormals = 0;
  float smoothingAngle = 0.0f;
  int light = -1;
  // Encodings.
  bool compressPositions = false;  // 0x4
  bool omitWeights = false;        // 0x8
  bool wideBones = false;          // 0x10
  bool wideWeights = false;        // 0x20
  bool tangents = false;           // 0x40: normals carry tangent and binormal
  int normalCode = 3;              // 0 none stored, 1 s8, 2 s16, 3 f32
  int shapeFirst = -1, shapeCount = 0;
};

struct Vertex {
  uint32_t position = 0;
  uint32_t normal = 0;
  uint8_t diffuse[4] = {255, 255, 255, 255};
  uint8_t specular[4] = {0, 0, 0, 0};
  std::vector<float> uv;  // uvSets x 2
  bool outline = true;    // with outline bits: true = takes part in the outline
};

struct TriangleList {
  int vertexType = 0;  // 0 plain, 1 up to 4 bones, 2 up to 8, 3 free count
  std::vector<int> usedBones;
  int maxBonesPerVertex = 0;
  std::vector<uint32_t> map;       // list vertex -> mesh vertex
  std::vector<uint16_t> indices;   // three per triangle
  int mapCode = 2;                 // 0 u8, 1 u16, 2 u32, 3 none
  int indexCode = 1;               // 0 u8, 1 u16, 2 none
};

struct Mesh {
  int frame = 0;  // meshes of one frame must follow one another, frames in order
  int material = 0;
  std::vector<Vertex> vertices;
  int uvSets = 1;
  int uvComponents = 2;
  int usesVertexColor = 0;
  int hasVertexAlpha = 0;
  int hasShapeVertices = 0;
  int visible = 1;
  std::vector<TriangleList> lists;
  // Encodings.
  int positionIndexCode = 3;  // 0 none, 1 u8, 2 u16, 3 u32
  int normalIndexCode = 3;
  bool sharedColour = false;  // 0x20
  bool compressUv = false;    // 0x10
  bool outlineBits = false;   // 0x40
  int extraFaces = 0;         // reserve more face room than the lists need
};

struct Material {
  std::string name;
  Kit::FloatColor diffuse{1, 1, 1, 1}, ambient{0, 0, 0, 0}, specular{0, 0, 0, 0}, emissive{0, 0, 0, 0};
  float power = 0.0f;
  std::vector<int> diffuseTextures, specularTextures, normalTextures;
  int blendMode = 1, blendParam = 255;
  bool extension = false;
  int materialKind = 0, toonA = -1, toonB = -1, toonBlendA = 2, toonBlendB = 1;
  float outlineWidth = 0.0f, outlineMinPixelWidth = 0.0f;
  Kit::FloatColor outlineColor{0, 0, 0, 1};
  bool sphereMap = false;
  int sphereMapBlend = 2, sphereMapTexture = -1;
};

struct Texture {
  std::string name;
  std::string colorPath;  // relative to the model's folder; empty = none
  std::string alphaPath;  // empty = none
  int bumpMap = 0;
  float bumpHeight = 0.0f;
  int addressU = 1, addressV = 1, filter = 1;
  bool rotate = false, zeroAlphaOpaque = false;
  bool uvScale = false;
  float scaleU = 1.0f, scaleV = 1.0f;
};

inline Texture TextureFile(const std::string& colour, const std::string& alpha = {}) {
  Texture t;
  t.name = "t";
  t.colorPath = colour;
  t.alphaPath = alpha;
  return t;
}

struct SkinBone {
  int frame = 0;  // the frame that drives the bone; bones of one frame follow one another
  Kit::Transform3x4 offset{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  int offsetIsTranslation = 0;
  bool writeUsers = true;  // false: leave the user-table offset 0 so the reader rebuilds it
};

struct KeySet {
  uint8_t keyType = 1;  // 0/7 quaternion, 1 vector, 2 matrix, 5 float
  uint8_t target = 10;
  int shapeIndex = 0;
  std::vector<float> times;  // empty: fixed step
  float startTime = 0.0f, step = 1.0f;
  std::vector<float> values;  // per key 4, 3, 12 or 1 floats
  // Encodings.
  bool single = false;        // 0x1
  int countWidth = 4;         // 1, 2 or 4 bytes
  bool startAsU16 = false;    // 0x10
  bool startOmitted = false;  // 0x20 (start 0)
  bool stepAsU16 = false;     // 0x40
  bool compressTimes = false; // 0x80 with a scale header
  uint8_t timeHeader[2] = {0x80, 0x01};
  bool compressValues = false;  // 0x100
  int angleMode = 0;            // 0x200 (-pi..pi) or 0x400 (0..2pi) for vector and float keys
  uint8_t valueHeader[2] = {0x80, 0x01};
  std::vector<uint16_t> rawValues;  // with compressValues: the stored u16 of each value
  std::vector<uint16_t> rawTimes;   // with compressTimes: the stored u16 of each time
};

struct Track {
  int frame = 0;
  std::vector<KeySet> keySets;
};

struct AnimSet {
  std::string name;
  float totalTime = 0.0f;
  std::vector<Track> tracks;
  bool additive = false, slowPath = false;
};

struct ShapeVertex {
  uint32_t meshVertex;
  Kit::Vector3 position, normal;
};
struct ShapeMesh {
  int mesh;
  std::vector<ShapeVertex> vertices;
};
struct Shape {
  std::string name;
  int frame;
  std::vector<ShapeMesh> meshes;
};

struct PhysicsBody {
  std::string name;
  int frame = 0;
};

struct Light {
  std::string name;
};

struct Description {
  std::vector<Frame> frames;
  std::vector<Material> materials;
  std::vector<Texture> textures;
  std::vector<Mesh> meshes;
  std::vector<SkinBone> skinBones;
  std::vector<AnimSet> animSets;
  std::vector<Shape> shapes;
  std::vector<PhysicsBody> physicsBodies;
  std::vector<Light> lights;
  bool utf8 = false;
  bool sortByMaterial = false;
  uint32_t headerWord = 0x1234;
};

// The decoded model image (byte 0 is where the magic would be; offsets count from it).
std::vector<uint8_t> WriteModelImage(const Description& description);
// The whole file: the magic "MV11" and the image (from byte 4) as one LZ stream.
std::vector<uint8_t> WriteModelFile(const Description& description);
// Packs an already made image (tests that damage a field first).
std::vector<uint8_t> PackModelImage(const std::vector<uint8_t>& image);

// Header offsets tests patch.
constexpr size_t HEADER_FRAME_COUNT = 0x20;
constexpr size_t HEADER_FIRST_FRAME = 0x24;
constexpr size_t HEADER_MESH_COUNT = 0x4C;
constexpr size_t HEADER_FIRST_MESH = 0x50;
constexpr size_t HEADER_FIRST_LIST = 0x70;
constexpr size_t HEADER_POSITION_BYTES = 0x8C;
constexpr size_t HEADER_LIST_VERTEX_TOTAL = 0xA8;
constexpr size_t HEADER_STRING_SIZE = 0xAC;
constexpr size_t HEADER_KEY_BYTES = 0xB4;
constexpr size_t HEADER_TRACK_COUNT = 0xCC;
constexpr size_t HEADER_FIRST_ANIM_SET = 0xDC;
constexpr size_t HEADER_SHAPE_BLOCK = 0xF0;

uint32_t ReadU32(const std::vector<uint8_t>& image, size_t offset);
void PatchU32(std::vector<uint8_t>& image, size_t offset, uint32_t value);

// A small test model: a root frame with a child frame, each with one textured quad mesh.
Description MakeTwoFrameQuads();
// Gives a frame a shape that moves one vertex of one of its meshes (the mesh then keeps
// per-instance vertex copies). The frame's shapes must not be set yet.
void AddShape(Description& d, int frame, int mesh, uint32_t meshVertex);
// A skinned strip of `triangles` triangles on one frame driven by `bones` bones, with
// `animations` animation sets of `keys` keys each on every bone frame.
Description MakeSkinnedModel(int triangles, int bones, int animations, int keys);

}  // namespace ModelWriter
