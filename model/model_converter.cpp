#include "model/model_converter.h"

#include <array>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <tuple>

#include "model/model.h"
#include "model/model_math.h"
#include "model/model_postload.h"
#include "model/model_reader.h"
#include "model/model_texture.h"
#include "platform/services.h"

namespace Kit {

namespace {

const char* Keep(ModelBase& b, const std::string& utf8, const char16_t** wide) {
  b.wideStrings.push_back(Utf8ToUtf16(utf8));
  *wide = b.wideStrings.back().c_str();
  b.narrowStrings.push_back(Utf8ToCp932(utf8));
  return b.narrowStrings.back().c_str();
}

// One mesh to make: the faces of one frame that use one material.
struct MeshPlan {
  int frame, material;
  std::vector<const SimpleFace*> faces;
};

// Where the dirty bits fall: how many meshes each frame has and each mesh's bit.
struct BitLayout {
  std::vector<int> meshesOf;
  std::vector<int> meshBit;
};

// The triangle lists the meshes were split into, before they become records.
struct ListPlans {
  std::vector<std::vector<uint32_t>> maps;
  std::vector<std::vector<uint16_t>> indices;
  std::vector<int> mesh;
};

// Every index the simple data holds must name something; what is wrong, or null.
const char* CheckSimpleModel(const SimpleModel& in, int materialCount) {
  const int frameCount = static_cast<int>(in.frames.size());
  if (frameCount == 0) return "no frames";
  for (int f = 0; f < frameCount; ++f) {
    const SimpleFrame& fr = in.frames[f];
    if (fr.parent >= f) return "frame parent after its child";
    for (const SimpleFace& face : fr.faces) {
      for (int c = 0; c < 3; ++c) {
        if (face.corners[c] < 0 || face.corners[c] >= static_cast<int>(fr.positions.size()))
          return "face names no vertex";
        if (face.normals[c] >= static_cast<int>(fr.normals.size())) return "face names no normal";
      }
      if (face.material < 0 || face.material >= materialCount) return "face names no material";
    }
  }
  return nullptr;
}

// The base's own names: the path as loaded, the file name and the folder ending in '/'.
void SetBaseNames(ModelBase& b, const ModelReaderInput& input) {
  b.path = input.path;
  b.name = input.name;
  b.folder = input.folder;
  if (!b.folder.empty() && b.folder.back() != u'/' && b.folder.back() != u'\\') b.folder.push_back(u'/');
}

// Meshes: one per (frame, material) that has faces, in frame order.
std::vector<MeshPlan> PlanMeshes(const SimpleModel& in) {
  std::vector<MeshPlan> plans;
  for (int f = 0; f < static_cast<int>(in.frames.size()); ++f) {
    std::map<int, size_t> byMaterial;
    for (const SimpleFace& face : in.frames[f].faces) {
      auto it = byMaterial.find(face.material);
      if (it == byMaterial.end()) {
        it = byMaterial.emplace(face.material, plans.size()).first;
        plans.push_back(MeshPlan{f, face.material, {}});
      }
      plans[it->second].faces.push_back(&face);
    }
  }
  return plans;
}

// The frame, mesh and material arrays with their counts.
void SizeRecordArrays(ModelBase& b, int frameCount, int meshCount, int materialCount) {
  b.frameCount = frameCount;
  b.meshCount = meshCount;
  b.materialCount = materialCount;
  b.frameArray.resize(frameCount);
  b.meshArray.resize(meshCount);
  b.materialArray.resize(materialCount);
  b.frames = b.frameArray.data();
  b.meshes = b.meshArray.data();
  b.materials = b.materialArray.data();
}

// Dirty-bit tables: frames in index order, each frame's bit then its meshes' bits; a
// frame's appearance range is its own bit plus the bits of its meshes (the whole sub-tree
// is marked through the children's own ranges when the model is walked).
BitLayout LayOutDirtyBits(ModelBase& b, const std::vector<MeshPlan>& plans) {
  const int frameCount = b.frameCount;
  const int meshCount = b.meshCount;
  BitLayout bits;
  bits.meshesOf.assign(frameCount, 0);
  for (const MeshPlan& p : plans) bits.meshesOf[p.frame]++;
  std::vector<int> appearanceBit(frameCount);
  int next = 1;
  bits.meshBit.resize(meshCount);
  int mi = 0;
  for (int f = 0; f < frameCount; ++f) {
    appearanceBit[f] = next++;
    for (int k = 0; k < bits.meshesOf[f]; ++k) bits.meshBit[mi++] = next++;
  }
  b.appearanceFill.assign(static_cast<size_t>(frameCount) * ((meshCount + 64) / 32 + 2), 0);
  b.matrixFill.assign(static_cast<size_t>(frameCount) * 2, 0);
  size_t fillAt = 0;
  for (int f = 0; f < frameCount; ++f) {
    BaseFrame& bf = b.frames[f];
    SetupDirtyBitRange(bf.appearanceRange, b.appearanceFill.data() + fillAt, appearanceBit[f],
                       1 + bits.meshesOf[f]);
    fillAt += bf.appearanceRange.wordCount;
    SetupDirtyBitRange(bf.matrixRange, b.matrixFill.data() + 2 * f, 1 + f, 1);
  }
  b.appearanceFillSize = static_cast<int32_t>(b.appearanceFill.size() * 4);
  b.matrixFillSize = static_cast<int32_t>(b.matrixFill.size() * 4);
  return bits;
}

// Materials, the default one where the data has none; each texture a material names gets
// the next texture index. Returns the textures' paths in index order.
std::vector<std::string> FillMaterials(ModelBase& b, const SimpleModel& in) {
  std::vector<int> textureOf(b.materialCount, -1);
  std::vector<std::string> texturePaths;
  for (int m = 0; m < b.materialCount; ++m) {
    SimpleMaterial src = m < static_cast<int>(in.materials.size()) ? in.materials[m] : DefaultSimpleMaterial();
    BaseMaterial& bm = b.materials[m];
    bm.nameNarrow = Keep(b, src.name, &bm.name);
    bm.index = m;
    bm.diffuse = src.diffuse;
    bm.ambient = src.ambient;
    bm.specular = src.specular;
    bm.emissive = src.emissive;
    bm.power = src.power;
    bm.blendMode = 1;
    bm.blendParam = 255;
    if (!src.texture.empty()) {
      textureOf[m] = static_cast<int>(texturePaths.size());
      texturePaths.push_back(src.texture);
      bm.diffuseLayerCount = 1;
      bm.diffuseLayers[0].texture = static_cast<uint32_t>(textureOf[m]);
    }
  }
  return texturePaths;
}

// Textures, each loaded at once against the model's folder; false after logging the first
// that cannot be made.
bool LoadTextures(ModelBase& b, const std::vector<std::string>& texturePaths, bool background,
                  const char* formatName) {
  b.textureCount = static_cast<int32_t>(texturePaths.size());
  b.textureArray.resize(b.textureCount);
  b.textures = b.textureArray.data();
  for (int t = 0; t < b.textureCount; ++t) {
    BaseTexture& bt = b.textures[t];
    bt.nameNarrow = Keep(b, texturePaths[t], &bt.name);
    bt.colorPathNarrow = Keep(b, texturePaths[t], &bt.colorPath);
    bt.index = t;
    bt.filter = 1;
    if (LoadBaseTexture(bt, b.folder, background) != 0) {
      std::string name = texturePaths[t];
      LogLine("%s Load Error : Texture Load Error : %s", formatName, name.c_str());
      return false;
    }
  }
  return true;
}

// The local transform is taken as translation, Euler angles and scale.
void SetFrameTransform(BaseFrame& bf, const Transform3x4& m) {
  bf.translation = Vector3{m.m[0][3], m.m[1][3], m.m[2][3]};
  Vector3 sc{std::sqrt(m.m[0][0] * m.m[0][0] + m.m[1][0] * m.m[1][0] + m.m[2][0] * m.m[2][0]),
             std::sqrt(m.m[0][1] * m.m[0][1] + m.m[1][1] * m.m[1][1] + m.m[2][1] * m.m[2][1]),
             std::sqrt(m.m[0][2] * m.m[0][2] + m.m[1][2] * m.m[1][2] + m.m[2][2] * m.m[2][2])};
  bf.scale = sc;
  float r20 = sc.x > 0 ? m.m[2][0] / sc.x : 0.0f;
  r20 = std::fmax(-1.0f, std::fmin(1.0f, r20));
  float ry = -std::asin(r20);
  float rx = sc.z > 0 ? std::atan2(m.m[2][1] / sc.y, m.m[2][2] / sc.z) : 0.0f;
  float rz = sc.x > 0 ? std::atan2(m.m[1][0] / sc.x, m.m[0][0] / sc.x) : 0.0f;
  bf.rotation = Vector3{rx, ry, rz};
  bf.rotationOrder = 0;
}

// The frame's positions (no bone weights) and its normals; without stored normals, every
// position gets its own normal, made from the faces.
void SetFramePositionData(BaseFrame& bf, const SimpleFrame& src) {
  bf.maxWeights = 0;
  bf.positionUnit = 12;
  bf.positionCount = static_cast<int32_t>(src.positions.size());
  bf.ownedPositions.resize(src.positions.size() * 12);
  bf.positions = bf.ownedPositions.data();
  for (size_t p = 0; p < src.positions.size(); ++p) std::memcpy(&bf.ownedPositions[p * 12], &src.positions[p], 12);
  bool makeNormals = src.normals.empty();
  bf.autoNormals = makeNormals ? 1 : 0;
  bf.smoothingAngle = 1.5620697f;
  bf.normalCount = static_cast<int32_t>(makeNormals ? src.positions.size() : src.normals.size());
  bf.ownedNormals.assign(bf.normalCount, FrameNormal{});
  bf.normals = bf.normalCount ? bf.ownedNormals.data() : nullptr;
  if (!makeNormals)
    for (size_t n = 0; n < src.normals.size(); ++n) bf.normals[n].normal = src.normals[n];
}

// Frames in index order: name, parent, visibility, default transform and position data.
void FillFrames(ModelBase& b, const SimpleModel& in) {
  for (int f = 0; f < b.frameCount; ++f) {
    const SimpleFrame& src = in.frames[f];
    BaseFrame& bf = b.frames[f];
    bf.owner = &b;
    bf.nameNarrow = Keep(b, src.name, &bf.name);
    bf.index = f;
    bf.parent = src.parent >= 0 ? &b.frames[src.parent] : nullptr;
    bf.flags = src.visible ? FRAME_FLAG_VISIBLE : 0;
    SetFrameTransform(bf, src.local);
    SetFramePositionData(bf, src);
  }
}

// Links between frames: children and siblings in index order, then the subtree counts
// gathered from the last frame up.
void LinkFrames(ModelBase& b, const std::vector<int>& meshesOf) {
  const int frameCount = b.frameCount;
  std::vector<BaseFrame*> lastChild(frameCount, nullptr);
  BaseFrame* lastTop = nullptr;
  for (int f = 0; f < frameCount; ++f) {
    BaseFrame& bf = b.frames[f];
    BaseFrame*& prev = bf.parent ? lastChild[bf.parent->index] : lastTop;
    if (prev) prev->nextSibling = &bf, bf.prevSibling = prev;
    else if (bf.parent) bf.parent->firstChild = &bf;
    else b.firstTopFrame = &bf;
    prev = &bf;
    if (bf.parent) bf.parent->lastChild = &bf;
    else b.topFrameCount++;
  }
  b.lastTopFrame = lastTop;
  for (int f = frameCount - 1; f >= 0; --f) {
    BaseFrame& bf = b.frames[f];
    if (bf.parent) {
      bf.parent->descendantCount += 1 + bf.descendantCount;
      bf.parent->subtreeMeshCount += meshesOf[f] + bf.subtreeMeshCount;
    }
  }
}

// The mesh record itself: its frame, material, appearance bit and vertex layout.
void SetMeshRecord(ModelBase& b, BaseMesh& bm, int m, const MeshPlan& p, int meshBit) {
  BaseFrame& bf = b.frames[p.frame];
  bm.index = m;
  bm.frame = &bf;
  bm.material = &b.materials[p.material];
  bm.appearanceRange.word = meshBit / 32;
  bm.appearanceRange.checkMask = 1u << (meshBit % 32);
  bm.appearanceRange.wordCount = 1;
  bm.visible = 1;
  bm.uvSetCount = 1;
  bm.uvComponents = 2;
  bm.vertexUnit = 28;
  if (!bf.meshes) bf.meshes = &bm;
  bf.meshCount++;
}

// The mesh's vertices and faces: one vertex per distinct (position, normal, uv) corner, in
// order of first use.
void BuildMeshVertices(BaseMesh& bm, const SimpleFrame& src, const MeshPlan& p) {
  std::map<std::tuple<int, int, float, float>, uint32_t> unique;
  std::vector<MeshVertex> verts;
  std::vector<std::array<float, 2>> uvs;
  bm.ownedFaces.reserve(p.faces.size());
  for (const SimpleFace* face : p.faces) {
    MeshFace mf{};
    for (int c = 0; c < 3; ++c) {
      int normal = src.normals.empty() ? face->corners[c] : std::max(face->normals[c], 0);
      if (!src.normals.empty() && face->normals[c] < 0) normal = 0;
      auto key = std::make_tuple(face->corners[c], normal, face->uv[c][0], face->uv[c][1]);
      auto it = unique.find(key);
      if (it == unique.end()) {
        MeshVertex v{};
        v.positionIndex = static_cast<uint32_t>(face->corners[c]);
        v.normalIndex = static_cast<uint32_t>(normal);
        std::memset(v.diffuse, 255, 4);
        v.outlineFactor = 1.0f;
        it = unique.emplace(key, static_cast<uint32_t>(verts.size())).first;
        verts.push_back(v);
        uvs.push_back({face->uv[c][0], face->uv[c][1]});
      }
      mf.vertex[c] = it->second;
    }
    bm.ownedFaces.push_back(mf);
  }
  bm.vertexCount = static_cast<int32_t>(verts.size());
  bm.ownedVertices.resize(verts.size() * 28);
  for (size_t v = 0; v < verts.size(); ++v) {
    std::memcpy(&bm.ownedVertices[v * 28], &verts[v], 20);
    std::memcpy(&bm.ownedVertices[v * 28 + 20], uvs[v].data(), 8);
  }
  bm.vertices = bm.ownedVertices.data();
  bm.faces = bm.ownedFaces.data();
  bm.faceCount = bm.faceCapacity = static_cast<int32_t>(bm.ownedFaces.size());
}

// The mesh's faces split into plain triangle lists of at most 65535 vertices and indices
// each; every face learns its list's position.
void SplitTriangleLists(BaseMesh& bm, int m, ListPlans& lists) {
  size_t face = 0;
  int position = 0;
  while (face < bm.ownedFaces.size()) {
    std::vector<uint32_t> map;
    std::vector<uint16_t> idx;
    std::map<uint32_t, uint16_t> local;
    while (face < bm.ownedFaces.size() && map.size() + 3 <= 65535 && idx.size() + 3 <= 65535) {
      MeshFace& mf = bm.ownedFaces[face++];
      mf.listPosition = static_cast<uint16_t>(position);
      for (int c = 0; c < 3; ++c) {
        auto it = local.find(mf.vertex[c]);
        if (it == local.end()) {
          it = local.emplace(mf.vertex[c], static_cast<uint16_t>(map.size())).first;
          map.push_back(mf.vertex[c]);
        }
        idx.push_back(it->second);
      }
    }
    lists.maps.push_back(std::move(map));
    lists.indices.push_back(std::move(idx));
    lists.mesh.push_back(m);
    ++position;
  }
}

// Meshes, their vertices, faces and one plain triangle list each (split to stay within
// 65535 vertices per list).
ListPlans FillMeshes(ModelBase& b, const SimpleModel& in, const std::vector<MeshPlan>& plans,
                     const std::vector<int>& meshBit) {
  ListPlans lists;
  for (int m = 0; m < b.meshCount; ++m) {
    const MeshPlan& p = plans[m];
    BaseFrame& bf = b.frames[p.frame];
    BaseMesh& bm = b.meshes[m];
    SetMeshRecord(b, bm, m, p, meshBit[m]);
    BuildMeshVertices(bm, in.frames[p.frame], p);
    bf.vertexCount += bm.vertexCount;
    bf.triangleCount += bm.faceCount;
    SplitTriangleLists(bm, m, lists);
  }
  return lists;
}

// Triangle list records: each list's indices in the index area (its outline slot in the
// second half) and its renderer vertices in an aligned area of its own.
void FillTriangleLists(ModelBase& b, const ListPlans& lists) {
  b.triangleListCount = static_cast<int32_t>(lists.maps.size());
  b.triangleListArray.resize(b.triangleListCount);
  b.triangleLists = b.triangleListArray.data();
  size_t indexTotal = 0;
  for (const auto& idx : lists.indices) indexTotal += idx.size();
  b.indexTotal = static_cast<int32_t>(indexTotal);
  b.indexArray.assign(2 * indexTotal, 0);
  b.indexArea = b.indexArray.data();
  size_t used = 0;
  for (int l = 0; l < b.triangleListCount; ++l) {
    BaseTriangleList& t = b.triangleLists[l];
    BaseMesh& bm = b.meshes[lists.mesh[l]];
    t.index = l;
    t.mesh = &bm;
    if (!bm.triangleLists) bm.triangleLists = &t;
    bm.triangleListCount++;
    t.vertexType = 0;
    t.vertexUnit = 32;
    t.vertexCount = static_cast<uint16_t>(lists.maps[l].size());
    t.indexCount = static_cast<uint16_t>(lists.indices[l].size());
    t.ownedVertexIndexMap = lists.maps[l];
    t.vertexIndexMap = t.ownedVertexIndexMap.data();
    t.indices = b.indexArea + used;
    t.outlineIndices = b.indexArea + indexTotal + used;
    std::memcpy(t.indices, lists.indices[l].data(), lists.indices[l].size() * 2);
    used += lists.indices[l].size();
    t.ownedRenderVertices.assign(static_cast<size_t>(t.vertexCount) * 32 + 16, 0);
    uintptr_t a = reinterpret_cast<uintptr_t>(t.ownedRenderVertices.data());
    t.renderVertices = t.ownedRenderVertices.data() + ((16 - (a & 15)) & 15);
    b.plainVertexCount += t.vertexCount;
    b.listVertexTotal += t.vertexCount;
    b.triangleTotal += t.indexCount / 3;
  }
}

// The steps after the records, as after reading a model file: normals, default transforms,
// translucency, renderer vertices and outline lists.
void RunPostSteps(ModelBase& b) {
  RebuildModelNormals(b);
  SetupFrameDefaults(b);
  ClassifyBaseMeshTranslucency(b);
  for (int l = 0; l < b.triangleListCount; ++l) {
    BuildTriangleListVertices(b.triangleLists[l]);
    BuildOutlineIndexList(b.triangleLists[l]);
  }
}

// The body of BuildModelBaseFromSimple; base holds the base until it is handed over.
ObjectHandle BuildBase(const SimpleModel& in, const ModelReaderInput& input, bool background, const char* formatName,
                       std::unique_ptr<ModelBase>& base) {
  std::string path = Utf16ToUtf8(input.path);
  auto fail = [&](const char* what) {
    LogLine("%s Load Error : %s : %s", formatName, what, path.c_str());
    return -1;
  };
  const int frameCount = static_cast<int>(in.frames.size());
  const int materialCount = std::max<int>(1, static_cast<int>(in.materials.size()));
  if (const char* wrong = CheckSimpleModel(in, materialCount)) return fail(wrong);

  base = std::make_unique<ModelBase>();
  ModelBase& b = *base;
  SetBaseNames(b, input);
  std::vector<MeshPlan> plans = PlanMeshes(in);
  SizeRecordArrays(b, frameCount, static_cast<int>(plans.size()), materialCount);
  BitLayout bits = LayOutDirtyBits(b, plans);
  std::vector<std::string> texturePaths = FillMaterials(b, in);
  if (!LoadTextures(b, texturePaths, background, formatName)) return -1;
  FillFrames(b, in);
  LinkFrames(b, bits.meshesOf);
  ListPlans lists = FillMeshes(b, in, plans, bits.meshBit);
  FillTriangleLists(b, lists);
  RunPostSteps(b);

  ObjectHandle h = CreateModelBaseHandle(std::move(base), false);
  if (h < 0) return fail("no free ModelBase handle");
  return h;
}

}  // namespace

ObjectHandle BuildModelBaseFromSimple(const SimpleModel& in, const ModelReaderInput& input, bool background,
                                      const char* formatName) {
  std::unique_ptr<ModelBase> base;
  ObjectHandle h = -1;
  try {
    h = BuildBase(in, input, background, formatName, base);
  } catch (const std::bad_alloc&) {
    LogModelOutOfMemory(formatName, input.path);
  }
  // A base never handed over takes its texture pictures with it.
  if (base) ReleaseBaseTextureImages(*base);
  return h;
}

}  // namespace Kit
