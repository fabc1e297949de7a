/*
 * Builds model images in one binary layout from a Description and packs them as "MV11" followed by
 * one LZ stream of the rest. WriteModelImage reserves a 0x100-byte header and appends the
 * dirty-bit fill tables. It then reserves every fixed-size record array up front, so records can
 * hold each other's absolute offsets before any variable data is appended. Frames, textures,
 * materials, lights, bones, meshes, shapes, physics bodies and animation are filled in that order,
 * with their variable data appended as each is written. The string table and header come last. In
 * records an offset of 0 stands for none. The builders at the end make small two-frame and skinned
 * test descriptions.
 */
#include "tools/lib/model_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <stdexcept>

#include "platform/services.h"
#include "tools/lib/lz_encoder.h"

namespace ModelWriter {

namespace {

// Growing byte buffer: appenders copy values in the host's byte order, and Put* patch bytes
// already reserved, so their offset must lie inside data.
class Bytes {
 public:
  std::vector<uint8_t> data;
  size_t Size() const { return data.size(); }
  void Align(size_t a) {
    while (data.size() % a) data.push_back(0);
  }
  // Returns the offset of n zeroed bytes added at the end, used for records and blocks filled in
  // later.
  size_t Reserve(size_t n) {
    size_t at = data.size();
    data.resize(at + n, 0);
    return at;
  }
  void U8(uint8_t v) { data.push_back(v); }
  void U16(uint16_t v) { Raw(&v, 2); }
  void U32(uint32_t v) { Raw(&v, 4); }
  void I8(int8_t v) { Raw(&v, 1); }
  void I16(int16_t v) { Raw(&v, 2); }
  void F32(float v) { Raw(&v, 4); }
  void Raw(const void* p, size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    data.insert(data.end(), b, b + n);
  }
  void Put32(size_t at, uint32_t v) { std::memcpy(&data[at], &v, 4); }
  void PutF(size_t at, float v) { std::memcpy(&data[at], &v, 4); }
  void Put16(size_t at, uint16_t v) { std::memcpy(&data[at], &v, 2); }
  void Put8(size_t at, uint8_t v) { data[at] = v; }
};

// Throws std::invalid_argument with the message, which is how WriteModelImage rejects descriptions
// its layout cannot express.
void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(what);
}

// String table: each distinct source text is stored once, NUL-terminated, and Add returns its
// offset within the table, not within the image.
struct Strings {
  bool utf8;
  std::vector<uint8_t> table;
  std::map<std::string, uint32_t> seen;
  uint32_t Add(const std::string& s) {
    auto it = seen.find(s);
    if (it != seen.end()) return it->second;
    // Text is kept as UTF-8 or converted to code page 932, chosen by the description's utf8 flag;
    // the cache is keyed by the unconverted text.
    std::string bytes = utf8 ? s : Kit::Utf8ToCp932(s);
    uint32_t at = static_cast<uint32_t>(table.size());
    table.insert(table.end(), bytes.begin(), bytes.end());
    table.push_back(0);
    seen[s] = at;
    return at;
  }
};

// Bits from `a`, `n` long, as words starting at word a / 32.
std::vector<uint32_t> FillWords(int a, int n) {
  // Word count covers bits a % 32 to a % 32 + n - 1: a = 30, n = 5 gives 2 words, with bits 30 and
  // 31 in the first and 0 to 2 in the second.
  int count = (n + a % 32 + 31) / 32;
  std::vector<uint32_t> w(count, 0);
  for (int k = 0; k < n; ++k) {
    int bit = a % 32 + k;
    w[bit / 32] |= 1u << (bit % 32);
  }
  return w;
}

// Bytes per vertex: the three fixed layouts, else (the free bone count, or a type the
// format does not know) the free layout's size for the list's bone count.
int VertexUnit(const TriangleList& l) {
  static const int units[3] = {32, 48, 64};
  if (l.vertexType >= 0 && l.vertexType < 3) return units[l.vertexType];
  // The free layout gives 8 bytes per bone slot plus 32, rounded up to 16: 3 bones gives 56 + 15 =
  // 71, masked to 64.
  return ((l.maxBonesPerVertex + 4) * 8 + 15) & ~15;
}

int ValuesPerKey(int keyType) {
  // Number of values per key for each key type; other types give 0, which makes the writer count
  // no keys for that set.
  switch (keyType) {
    case 0: case 7: return 4;
    case 1: return 3;
    case 2: return 12;
    case 5: return 1;
    default: return 0;
  }
}

}  // namespace

uint32_t ReadU32(const std::vector<uint8_t>& image, size_t offset) {
  uint32_t v;
  // at() checks the last of the four bytes, so a word that runs past the end throws
  // std::out_of_range before the copy.
  std::memcpy(&v, &image.at(offset + 3) - 3, 4);
  return v;
}

void PatchU32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  std::memcpy(&image.at(offset + 3) - 3, &value, 4);
}

std::vector<uint8_t> WriteModelImage(const Description& d) {
  const int frameCount = static_cast<int>(d.frames.size());
  const int meshCount = static_cast<int>(d.meshes.size());
  Bytes out;
  // The header area stays zero until the end, where its fields are filled.
  out.Reserve(0x100);  // magic and header
  Strings strings{d.utf8, {}, {}};

  // Hierarchy: children in index order, subtree sizes, dirty-bit numbering (pre-order).
  std::vector<std::vector<int>> children(frameCount);
  std::vector<int> tops;
  for (int i = 0; i < frameCount; ++i) {
    // With every parent before its child, one pass builds each child list in index order, and
    // frames without a parent become the top list.
    Require(d.frames[i].parent < i, "a frame's parent must come before it");
    if (d.frames[i].parent < 0) tops.push_back(i);
    else children[d.frames[i].parent].push_back(i);
  }
  std::vector<std::vector<int>> meshesOf(frameCount);
  for (int m = 0; m < meshCount; ++m) {
    Require(d.meshes[m].frame >= 0 && d.meshes[m].frame < frameCount, "mesh frame");
    // Meshes must be sorted by frame, so each frame's meshes are consecutive and the frame can
    // point at the first one.
    Require(m == 0 || d.meshes[m].frame >= d.meshes[m - 1].frame, "meshes must be grouped by frame in order");
    meshesOf[d.meshes[m].frame].push_back(m);
  }
  std::vector<int> descendants(frameCount, 0), subtreeMeshes(frameCount, 0);
  // Going from the last index down finishes each child before it is added to its parent;
  // descendants counts all frames below, and subtreeMeshes counts only the meshes of those frames.
  for (int i = frameCount - 1; i >= 0; --i) {
    subtreeMeshes[i] += 0;
    int p = d.frames[i].parent;
    if (p >= 0) {
      descendants[p] += 1 + descendants[i];
      subtreeMeshes[p] += static_cast<int>(meshesOf[i].size()) + subtreeMeshes[i];
    }
  }
  std::vector<int> appearanceBit(frameCount), matrixBit(frameCount), meshBit(meshCount);
  int nextAppearance = 1, nextMatrix = 1;
  // Depth-first pre-order with an explicit stack, children pushed reversed so the lowest index is
  // popped first; a frame takes an appearance bit, then its meshes take the next ones, and matrix
  // bits number frames only, both starting at 1. In the two-frame quads the root gets 1, its mesh
  // 2, the child 3 and the child's mesh 4.
  std::vector<int> stack(tops.rbegin(), tops.rend());
  while (!stack.empty()) {
    int f = stack.back();
    stack.pop_back();
    appearanceBit[f] = nextAppearance++;
    for (int m : meshesOf[f]) meshBit[m] = nextAppearance++;
    matrixBit[f] = nextMatrix++;
    for (auto it = children[f].rbegin(); it != children[f].rend(); ++it) stack.push_back(*it);
  }
  // Fill tables.
  Bytes appearanceFill, matrixFill;
  std::vector<std::pair<size_t, int>> appearanceRanges(frameCount), matrixRanges(frameCount);
  for (int i = 0; i < frameCount; ++i) {
    // A frame's appearance range is n bits from its own bit, and its matrix range 1 + descendants
    // bits; for the quads' root n = 1 + 1 + 1 = 3.
    int n = 1 + descendants[i] + subtreeMeshes[i];
    auto w = FillWords(appearanceBit[i], n);
    // Each range is kept as a byte offset within its fill table and a word count, converted to
    // absolute offsets when frames are written.
    appearanceRanges[i] = {appearanceFill.Size(), static_cast<int>(w.size())};
    for (uint32_t x : w) appearanceFill.U32(x);
    auto mw = FillWords(matrixBit[i], 1 + descendants[i]);
    matrixRanges[i] = {matrixFill.Size(), static_cast<int>(mw.size())};
    for (uint32_t x : mw) matrixFill.U32(x);
  }
  size_t appearanceFillAt = out.Size();
  // The fill tables go straight after the header, before any record.
  out.Raw(appearanceFill.data.data(), appearanceFill.Size());
  size_t matrixFillAt = out.Size();
  out.Raw(matrixFill.data.data(), matrixFill.Size());

  // Record placement: fixed-size records first so references can be made.
  auto place = [&](size_t count, size_t bytes) {
    // Each array starts 4-aligned and comes back zeroed; an empty array reserves nothing, so its
    // offset can equal the next array's.
    out.Align(4);
    size_t at = out.Reserve(count * bytes);
    return at;
  };
  // Record sizes in bytes, used both to reserve the arrays and to turn indexes into offsets.
  const size_t FRAME = 0x100, MESH = 0x50, MATERIAL = 0x2D0, TEXTURE = 0x40, LIGHT = 0x64, BONE = 84, LIST = 0x20,
               KEYSET = 20, TRACK = 0x20, SET = 0x30, SHAPE = 0x20, SHAPEMESH = 0x20, BODY = 0x60;
  int listCount = 0;
  for (const Mesh& m : d.meshes) listCount += static_cast<int>(m.lists.size());
  int trackCount = 0, keySetCount = 0;
  for (const AnimSet& s : d.animSets)
    for (const Track& t : s.tracks) ++trackCount, keySetCount += static_cast<int>(t.keySets.size());
  int shapeMeshCount = 0, shapeVertexTotal = 0;
  for (const Shape& s : d.shapes)
    for (const ShapeMesh& sm : s.meshes) ++shapeMeshCount, shapeVertexTotal += static_cast<int>(sm.vertices.size());

  size_t frameAt = place(frameCount, FRAME);
  size_t meshAt = place(meshCount, MESH);
  size_t materialAt = place(d.materials.size(), MATERIAL);
  size_t textureAt = place(d.textures.size(), TEXTURE);
  size_t lightAt = place(d.lights.size(), LIGHT);
  size_t boneAt = place(d.skinBones.size(), BONE);
  size_t listAt = place(listCount, LIST);
  size_t keySetAt = place(keySetCount, KEYSET);
  size_t trackAt = place(trackCount, TRACK);
  size_t setAt = place(d.animSets.size(), SET);
  size_t shapeAt = place(d.shapes.size(), SHAPE);
  size_t shapeMeshAt = place(shapeMeshCount, SHAPEMESH);
  size_t bodyAt = place(d.physicsBodies.size(), BODY);
  // Index to absolute record offset, with a negative index giving 0.
  auto frameOff = [&](int i) -> uint32_t { return i < 0 ? 0 : static_cast<uint32_t>(frameAt + FRAME * i); };
  auto meshOff = [&](int i) -> uint32_t { return i < 0 ? 0 : static_cast<uint32_t>(meshAt + MESH * i); };
  // Offset of the next record in the same array, or 0 after the last; every record stores it at
  // +0x04, chaining the array.
  auto chainNext = [&](size_t first, size_t bytes, size_t count, size_t i) -> uint32_t {
    return i + 1 < count ? static_cast<uint32_t>(first + bytes * (i + 1)) : 0;
  };

  // Uses table and skin bone users.
  out.Align(4);
  // For each frame in order, the offsets of the skin bones it lists, stored back to back; usesOf
  // keeps where each frame's run begins.
  size_t usesAt = out.Size();
  std::vector<size_t> usesOf(frameCount, 0);
  for (int i = 0; i < frameCount; ++i) {
    usesOf[i] = out.Size();
    for (int b : d.frames[i].usesBones) {
      Require(b >= 0 && b < static_cast<int>(d.skinBones.size()), "uses list names no bone");
      out.U32(static_cast<uint32_t>(boneAt + BONE * b));
    }
  }
  int usesCount = static_cast<int>((out.Size() - usesAt) / 4);
  // The inverse of the uses lists: for each bone, (frame index, position in that frame's list)
  // pairs in frame order.
  std::vector<std::vector<std::pair<int, int>>> usersOf(d.skinBones.size());
  for (int i = 0; i < frameCount; ++i)
    for (size_t k = 0; k < d.frames[i].usesBones.size(); ++k) usersOf[d.frames[i].usesBones[k]].push_back({i, static_cast<int>(k)});
  size_t usersAt = out.Size();
  std::vector<size_t> usersRun(d.skinBones.size());
  int userCount = 0;
  for (size_t b = 0; b < d.skinBones.size(); ++b) {
    usersRun[b] = out.Size();
    // Each user takes 8 bytes; usersRun keeps where each bone's run starts.
    for (auto& u : usersOf[b]) out.U32(u.first), out.U32(u.second), ++userCount;
  }

  // Totals for the header.
  int64_t plain = 0, skin4 = 0, skin8 = 0, freeBytes = 0, positionBytes = 0, normals = 0, faces = 0, maps = 0,
          indices = 0, triangles = 0, listVertices = 0, keyBytes = 0;

  // Frames.
  std::vector<int> firstBoneOf(frameCount, -1), boneCountOf(frameCount, 0);
  // Bones must be grouped by frame so a frame can be described by its first bone and a count.
  for (size_t b = 0; b < d.skinBones.size(); ++b) {
    int f = d.skinBones[b].frame;
    Require(f >= 0 && f < frameCount, "skin bone frame");
    Require(b == 0 || f >= d.skinBones[b - 1].frame, "skin bones must be grouped by frame in order");
    if (firstBoneOf[f] < 0) firstBoneOf[f] = static_cast<int>(b);
    boneCountOf[f]++;
  }
  for (int i = 0; i < frameCount; ++i) {
    const Frame& f = d.frames[i];
    size_t o = frameAt + FRAME * i;
    out.Put32(o + 0x04, chainNext(frameAt, FRAME, frameCount, i));
    out.Put32(o + 0x08, strings.Add(f.name));
    out.Put32(o + 0x0C, i);
    // Bit numbers split into a word index and a mask: bit 37 gives word 1 and mask 1 << 5.
    out.Put32(o + 0x10, appearanceBit[i] / 32);
    out.Put32(o + 0x14, static_cast<uint32_t>(appearanceFillAt + appearanceRanges[i].first));
    out.Put32(o + 0x18, 1u << (appearanceBit[i] % 32));
    out.Put32(o + 0x1C, appearanceRanges[i].second);
    out.Put32(o + 0x20, matrixBit[i] / 32);
    out.Put32(o + 0x24, static_cast<uint32_t>(matrixFillAt + matrixRanges[i].first));
    out.Put32(o + 0x28, 1u << (matrixBit[i] % 32));
    out.Put32(o + 0x2C, matrixRanges[i].second);
    out.Put32(o + 0x30, subtreeMeshes[i]);
    out.Put32(o + 0x34, descendants[i]);
    out.Put32(o + 0x38, frameOff(f.parent));
    out.Put32(o + 0x3C, children[i].empty() ? 0 : frameOff(children[i].front()));
    out.Put32(o + 0x40, children[i].empty() ? 0 : frameOff(children[i].back()));
    // Top frames are siblings of each other; prev and next point to neighbouring frames in the
    // same list.
    const std::vector<int>& sibs = f.parent < 0 ? tops : children[f.parent];
    size_t pos = std::find(sibs.begin(), sibs.end(), i) - sibs.begin();
    out.Put32(o + 0x44, pos > 0 ? frameOff(sibs[pos - 1]) : 0);
    out.Put32(o + 0x48, pos + 1 < sibs.size() ? frameOff(sibs[pos + 1]) : 0);
    const float vals[9] = {f.translation.x, f.translation.y, f.translation.z, f.scale.x, f.scale.y, f.scale.z,
                           f.rotation.x,    f.rotation.y,    f.rotation.z};
    for (int k = 0; k < 9; ++k) out.PutF(o + 0x4C + 4 * k, vals[k]);
    out.Put32(o + 0x70, f.rotationOrder);
    for (int k = 0; k < 4; ++k) out.PutF(o + 0x74 + 4 * k, f.quaternion[k]);
    // The 4 and 8 bits follow the pre- and post-rotation switches, on top of whatever f.flags
    // holds.
    uint32_t flags = f.flags | (f.hasPreRotation ? 4u : 0u) | (f.hasPostRotation ? 8u : 0u);
    out.Put32(o + 0x84, flags);
    out.Put32(o + 0x88, f.noBoxCulling);
    int tri = 0, verts = 0;
    for (int m : meshesOf[i]) {
      verts += static_cast<int>(d.meshes[m].vertices.size());
      for (const TriangleList& l : d.meshes[m].lists) tri += static_cast<int>(l.indices.size() / 3);
    }
    out.Put32(o + 0x8C, tri);
    out.Put32(o + 0x90, verts);
    out.Put32(o + 0x94, static_cast<uint32_t>(meshesOf[i].size()));
    out.Put32(o + 0x98, meshesOf[i].empty() ? 0 : meshOff(meshesOf[i].front()));
    out.Put32(o + 0x9C, boneCountOf[i]);
    out.Put32(o + 0xA0, firstBoneOf[i] < 0 ? 0 : static_cast<uint32_t>(boneAt + BONE * firstBoneOf[i]));
    out.Put32(o + 0xA4, static_cast<uint32_t>(f.usesBones.size()));
    out.Put32(o + 0xA8, f.usesBones.empty() ? 0 : static_cast<uint32_t>(usesOf[i]));
    out.Put32(o + 0xAC, f.light < 0 ? 0 : static_cast<uint32_t>(lightAt + LIGHT * f.light));
    uint16_t pflags = static_cast<uint16_t>(f.normalCode & 3) | (f.compressPositions ? 0x4 : 0) |
                      (f.omitWeights ? 0x8 : 0) | (f.wideBones ? 0x10 : 0) | (f.wideWeights ? 0x20 : 0) |
                      (f.tangents ? 0x40 : 0);
    out.Put16(o + 0xB0, pflags);
    out.Put16(o + 0xB2, static_cast<uint16_t>(f.maxWeights));
    out.PutF(o + 0xB4, f.smoothingAngle);
    out.Put32(o + 0xB8, f.autoNormals);
    out.Put32(o + 0xBC, static_cast<uint32_t>(f.positions.size()));
    out.Put32(o + 0xC0, static_cast<uint32_t>(f.normals.size()));
    // Header total: 12 bytes per position plus 8 per weight slot, whether or not positions are
    // compressed.
    positionBytes += static_cast<int64_t>(f.positions.size()) * (12 + 8 * f.maxWeights);
    normals += static_cast<int64_t>(f.normals.size());
    if (f.hasPreRotation)
      out.PutF(o + 0xDC, f.preRotation.x), out.PutF(o + 0xE0, f.preRotation.y), out.PutF(o + 0xE4, f.preRotation.z);
    if (f.hasPostRotation)
      out.PutF(o + 0xE8, f.postRotation.x), out.PutF(o + 0xEC, f.postRotation.y), out.PutF(o + 0xF0, f.postRotation.z);
    // The shape pair (count, offset of the first shape record) goes into the variable data, and
    // the frame points at it.
    if (f.shapeCount > 0) {
      size_t pair = out.Size();
      out.U32(f.shapeCount);
      out.U32(static_cast<uint32_t>(shapeAt + SHAPE * f.shapeFirst));
      out.Put32(o + 0xD8, static_cast<uint32_t>(pair));
    }
    // A frame without positions leaves its data offset at 0 and writes no weights or normals, even
    // when it has normals.
    if (f.positions.empty()) continue;
    // Position data.
    out.Put32(o + 0xC4, static_cast<uint32_t>(out.Size()));
    if (f.compressPositions) {
      // Compressed positions start with each axis's minimum and extent as floats, followed by
      // three 16-bit values per position.
      float mn[3] = {1e30f, 1e30f, 1e30f}, mx[3] = {-1e30f, -1e30f, -1e30f};
      for (const Position& p : f.positions) {
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) mn[a] = std::min(mn[a], c[a]), mx[a] = std::max(mx[a], c[a]);
      }
      for (int a = 0; a < 3; ++a) out.F32(mn[a]), out.F32(mx[a] - mn[a]);
      for (const Position& p : f.positions) {
        const float c[3] = {p.x, p.y, p.z};
        for (int a = 0; a < 3; ++a) {
          float size = mx[a] - mn[a];
          // Each coordinate maps to 0 to 60000 within its axis range: min 0, max 2 and x = 0.5
          // gives 15000; an axis of zero extent writes 0.
          double u = size > 0 ? std::round((c[a] - mn[a]) / size * 60000.0) : 0.0;
          out.U16(static_cast<uint16_t>(std::clamp(u, 0.0, 65535.0)));
        }
      }
    } else {
      for (const Position& p : f.positions) out.F32(p.x), out.F32(p.y), out.F32(p.z);
    }
    // Weights are written per position as bone then weight, each 1 or 2 bytes; weight 0.75 gives
    // 191 narrow and 49151 wide.
    if (!f.omitWeights) {
      for (const Position& p : f.positions) {
        Require(static_cast<int>(p.weights.size()) <= f.maxWeights, "more weights than maxWeights");
        for (const Weight& w : p.weights) {
          if (f.wideBones) out.U16(static_cast<uint16_t>(w.bone));
          else out.U8(static_cast<uint8_t>(w.bone));
          if (f.wideWeights) out.U16(static_cast<uint16_t>(std::lround(w.weight * 65535.0f)));
          else out.U8(static_cast<uint8_t>(std::lround(w.weight * 255.0f)));
        }
        // A position with fewer than maxWeights weights ends with one 0xFF or 0xFFFF bone and no
        // weight, so positions differ in length.
        if (static_cast<int>(p.weights.size()) < f.maxWeights) {
          if (f.wideBones) out.U16(0xFFFF);
          else out.U8(0xFF);
        }
      }
    }
    // Normal code 1 writes signed bytes scaled by 127, 2 writes int16 scaled by 32767, any other
    // nonzero code writes floats, and 0 writes nothing.
    if (f.normalCode != 0) {
      for (const Normal& n : f.normals) {
        float v[9] = {n.n[0], n.n[1], n.n[2], n.tangent[0], n.tangent[1], n.tangent[2],
                      n.binormal[0], n.binormal[1], n.binormal[2]};
        // With tangents each normal writes nine values (normal, tangent, binormal), otherwise
        // three.
        int per = f.tangents ? 9 : 3;
        for (int k = 0; k < per; ++k) {
          if (f.normalCode == 1) out.I8(static_cast<int8_t>(std::lround(v[k] * 127.0f)));
          else if (f.normalCode == 2) out.I16(static_cast<int16_t>(std::lround(v[k] * 32767.0f)));
          else out.F32(v[k]);
        }
      }
    }
  }

  // Textures.
  for (size_t i = 0; i < d.textures.size(); ++i) {
    const Texture& t = d.textures[i];
    size_t o = textureAt + TEXTURE * i;
    out.Put32(o + 0x04, chainNext(textureAt, TEXTURE, d.textures.size(), i));
    out.Put32(o + 0x08, strings.Add(t.name));
    out.Put32(o + 0x0C, static_cast<uint32_t>(i));
    out.Put32(o + 0x10, t.colorPath.empty() ? 0 : strings.Add(t.colorPath));
    out.Put32(o + 0x14, t.alphaPath.empty() ? 0 : strings.Add(t.alphaPath));
    out.Put32(o + 0x18, t.bumpMap);
    out.PutF(o + 0x1C, t.bumpHeight);
    out.Put32(o + 0x20, t.addressU);
    out.Put32(o + 0x24, t.addressV);
    out.Put32(o + 0x28, t.filter);
    // One flag byte: rotate 1, zero-alpha-opaque 2, UV scale 4.
    out.Put8(o + 0x34, (t.rotate ? 1 : 0) | (t.zeroAlphaOpaque ? 2 : 0) | (t.uvScale ? 4 : 0));
    out.PutF(o + 0x38, t.scaleU);
    out.PutF(o + 0x3C, t.scaleV);
  }
  // Materials.
  for (size_t i = 0; i < d.materials.size(); ++i) {
    const Material& m = d.materials[i];
    size_t o = materialAt + MATERIAL * i;
    out.Put32(o + 0x04, chainNext(materialAt, MATERIAL, d.materials.size(), i));
    out.Put32(o + 0x08, strings.Add(m.name));
    out.Put32(o + 0x0C, static_cast<uint32_t>(i));
    // Diffuse, ambient, specular and emissive, 16 bytes each from +0x10.
    const Kit::FloatColor cs[4] = {m.diffuse, m.ambient, m.specular, m.emissive};
    for (int c = 0; c < 4; ++c) {
      out.PutF(o + 0x10 + 16 * c, cs[c].r), out.PutF(o + 0x14 + 16 * c, cs[c].g);
      out.PutF(o + 0x18 + 16 * c, cs[c].b), out.PutF(o + 0x1C + 16 * c, cs[c].a);
    }
    out.PutF(o + 0x50, m.power);
    const std::vector<int>* layers[3] = {&m.diffuseTextures, &m.specularTextures, &m.normalTextures};
    // Three layer groups, each a count followed by 24-byte slots from +4; the groups start 0xC4
    // bytes apart, room for eight slots after the count.
    const size_t at[3] = {0x58, 0x11C, 0x1E0};
    for (int g = 0; g < 3; ++g) {
      out.Put32(o + at[g], static_cast<uint32_t>(layers[g]->size()));
      for (size_t k = 0; k < layers[g]->size(); ++k) {
        out.Put32(o + at[g] + 4 + 24 * k, (*layers[g])[k]);
        out.Put32(o + at[g] + 8 + 24 * k, 0x77);
      }
    }
    out.Put32(o + 0x2B0, m.blendMode);
    out.Put32(o + 0x2B4, m.blendParam);
    // The 0x30-byte extension is appended into the variable data, and the material points at it
    // from +0x2C8.
    if (m.extension) {
      size_t e = out.Size();
      out.Reserve(0x30);
      out.Put32(e, m.materialKind), out.Put32(e + 4, m.toonA), out.Put32(e + 8, m.toonB);
      out.Put32(e + 0x0C, m.toonBlendA), out.Put32(e + 0x10, m.toonBlendB);
      out.PutF(e + 0x14, m.outlineWidth);
      out.PutF(e + 0x18, m.outlineColor.r), out.PutF(e + 0x1C, m.outlineColor.g);
      out.PutF(e + 0x20, m.outlineColor.b), out.PutF(e + 0x24, m.outlineColor.a);
      out.PutF(e + 0x28, m.outlineMinPixelWidth);
      out.Put8(e + 0x2C, m.sphereMap ? 1 : 0);
      out.Put8(e + 0x2D, static_cast<uint8_t>(m.sphereMapBlend));
      out.Put16(e + 0x2E, static_cast<uint16_t>(static_cast<int16_t>(m.sphereMapTexture)));
      out.Put32(o + 0x2C8, static_cast<uint32_t>(e));
    }
  }
  // Lights.
  for (size_t i = 0; i < d.lights.size(); ++i) {
    size_t o = lightAt + LIGHT * i;
    out.Put32(o + 0x04, chainNext(lightAt, LIGHT, d.lights.size(), i));
    out.Put32(o + 0x08, strings.Add(d.lights[i].name));
    out.Put32(o + 0x0C, static_cast<uint32_t>(i));
  }
  // Skin bones.
  for (size_t i = 0; i < d.skinBones.size(); ++i) {
    const SkinBone& b = d.skinBones[i];
    size_t o = boneAt + BONE * i;
    out.Put32(o + 0x04, chainNext(boneAt, BONE, d.skinBones.size(), i));
    out.Put32(o + 0x08, static_cast<uint32_t>(i));
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) out.PutF(o + 0x10 + 16 * r + 4 * c, b.offset.m[r][c]);
    out.Put32(o + 0x40, b.offsetIsTranslation);
    out.Put32(o + 0x44, static_cast<uint32_t>(usersOf[i].size()));
    // The user count is always written, but the run offset only when writeUsers is set and the
    // bone has users.
    out.Put32(o + 0x48, b.writeUsers && !usersOf[i].empty() ? static_cast<uint32_t>(usersRun[i]) : 0);
  }
  // Meshes and their triangle lists.
  int listIndex = 0;
  for (int i = 0; i < meshCount; ++i) {
    const Mesh& m = d.meshes[i];
    size_t o = meshAt + MESH * i;
    out.Put32(o + 0x04, chainNext(meshAt, MESH, meshCount, i));
    out.Put32(o + 0x08, i);
    out.Put32(o + 0x0C, frameOff(m.frame));
    out.Put32(o + 0x10, static_cast<uint32_t>(materialAt + MATERIAL * m.material));
    // The mesh's appearance bit as word index and mask, like the frame's.
    out.Put32(o + 0x14, meshBit[i] / 32);
    out.Put32(o + 0x1C, 1u << (meshBit[i] % 32));
    out.Put32(o + 0x20, 1);
    out.Put32(o + 0x24, m.usesVertexColor);
    out.Put8(o + 0x2C, static_cast<uint8_t>(m.hasVertexAlpha));
    out.Put8(o + 0x2D, static_cast<uint8_t>(m.hasShapeVertices));
    out.Put32(o + 0x30, static_cast<uint32_t>(m.lists.size()));
    out.Put32(o + 0x34, m.lists.empty() ? 0 : static_cast<uint32_t>(listAt + LIST * listIndex));
    out.Put8(o + 0x38, static_cast<uint8_t>(m.visible));
    out.Put8(o + 0x3A, static_cast<uint8_t>(m.uvSets));
    out.Put8(o + 0x3B, static_cast<uint8_t>(m.uvComponents));
    // Both index codes take 2 bits each, followed by the compressed-UV, shared-colour and outline
    // switches.
    uint32_t vflags = static_cast<uint32_t>(m.positionIndexCode & 3) | ((m.normalIndexCode & 3) << 2) |
                      (m.compressUv ? 0x10 : 0) | (m.sharedColour ? 0x20 : 0) | (m.outlineBits ? 0x40 : 0);
    out.Put32(o + 0x3C, vflags);
    out.Put32(o + 0x40, static_cast<uint32_t>(m.vertices.size()));
    // The face count adds extraFaces to the list triangles and feeds the header total.
    int meshFaces = m.extraFaces;
    for (const TriangleList& l : m.lists) meshFaces += static_cast<int>(l.indices.size() / 3);
    out.Put32(o + 0x44, meshFaces);
    faces += meshFaces;
    // Vertex data.
    out.Put32(o + 0x48, static_cast<uint32_t>(out.Size()));
    // With a shared colour, one diffuse and specular pair from the first vertex comes before the
    // index arrays; otherwise each vertex's pair comes after them.
    if (m.sharedColour && !m.vertices.empty()) out.Raw(m.vertices[0].diffuse, 4), out.Raw(m.vertices[0].specular, 4);
    // Index codes 1, 2 and 3 write 1, 2 and 4 bytes; code 0 writes nothing.
    auto index = [&](int code, uint32_t v) {
      if (code == 1) out.U8(static_cast<uint8_t>(v));
      else if (code == 2) out.U16(static_cast<uint16_t>(v));
      else if (code == 3) out.U32(v);
    };
    for (const Vertex& v : m.vertices) index(m.positionIndexCode, v.position);
    for (const Vertex& v : m.vertices) index(m.normalIndexCode, v.normal);
    if (!m.sharedColour)
      for (const Vertex& v : m.vertices) out.Raw(v.diffuse, 4), out.Raw(v.specular, 4);
    for (const Vertex& v : m.vertices) {
      // Each vertex gets uvSets * 2 values, with missing ones 0; compressed values are clamped to
      // 0..1 and scaled by 65535.
      for (int s = 0; s < m.uvSets * 2; ++s) {
        float x = s < static_cast<int>(v.uv.size()) ? v.uv[s] : 0.0f;
        if (m.compressUv) out.U16(static_cast<uint16_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * 65535.0f)));
        else out.F32(x);
      }
    }
    if (m.outlineBits) {
      // A set bit marks a vertex without outline, least significant bit first and eight per byte,
      // and a final partial byte is still written: 10 vertices give 2 bytes.
      uint8_t byte = 0;
      for (size_t k = 0; k < m.vertices.size(); ++k) {
        if (!m.vertices[k].outline) byte |= static_cast<uint8_t>(1u << (k % 8));
        if (k % 8 == 7 || k + 1 == m.vertices.size()) out.U8(byte), byte = 0;
      }
    }
    // listIndex carries over between meshes, so list records are consecutive across the whole
    // model.
    for (size_t l = 0; l < m.lists.size(); ++l, ++listIndex) {
      const TriangleList& t = m.lists[l];
      size_t lo = listAt + LIST * listIndex;
      out.Put32(lo + 0x04, chainNext(listAt, LIST, listCount, listIndex));
      out.Put32(lo + 0x08, listIndex);
      out.Put32(lo + 0x0C, meshOff(i));
      out.Put16(lo + 0x10, static_cast<uint16_t>(t.vertexType));
      out.Put16(lo + 0x12, static_cast<uint16_t>((t.mapCode & 3) | ((t.indexCode & 3) << 2)));
      out.Put16(lo + 0x14, static_cast<uint16_t>(t.map.size()));
      out.Put16(lo + 0x16, static_cast<uint16_t>(t.indices.size()));
      out.Put32(lo + 0x18, static_cast<uint32_t>(out.Size()));
      // Types 1 and 2 start with a used-bone count and list, type 3 with the bone count per
      // vertex, and type 0 with nothing.
      if (t.vertexType == 1 || t.vertexType == 2) {
        out.U16(static_cast<uint16_t>(t.usedBones.size()));
        for (int b : t.usedBones) out.U16(static_cast<uint16_t>(b));
      } else if (t.vertexType == 3) {
        out.U16(static_cast<uint16_t>(t.maxBonesPerVertex));
      }
      // Map entries take 1, 2 or 4 bytes for codes 0, 1 and 2, and indices 1 or 2 bytes for codes
      // 0 and 1.
      for (uint32_t e : t.map) {
        if (t.mapCode == 0) out.U8(static_cast<uint8_t>(e));
        else if (t.mapCode == 1) out.U16(static_cast<uint16_t>(e));
        else if (t.mapCode == 2) out.U32(e);
      }
      for (uint16_t e : t.indices) {
        if (t.indexCode == 0) out.U8(static_cast<uint8_t>(e));
        else if (t.indexCode == 1) out.U16(e);
      }
      int64_t nv = static_cast<int64_t>(t.map.size());
      // Header totals count vertices by type, except the free layout, counted in bytes through
      // VertexUnit.
      if (t.vertexType == 0) plain += nv;
      else if (t.vertexType == 1) skin4 += nv;
      else if (t.vertexType == 2) skin8 += nv;
      else freeBytes += nv * VertexUnit(t);
      maps += nv;
      indices += static_cast<int64_t>(t.indices.size());
      triangles += static_cast<int64_t>(t.indices.size() / 3);
      listVertices += nv;
    }
  }

  // Shapes.
  int shapeMeshIndex = 0;
  size_t shapeBlock = 0;
  // Shape records and the shape block are written only when shapes exist; otherwise the header's
  // shape field stays 0.
  if (!d.shapes.empty()) {
    for (size_t i = 0; i < d.shapes.size(); ++i) {
      const Shape& s = d.shapes[i];
      size_t o = shapeAt + SHAPE * i;
      out.Put32(o + 0x04, chainNext(shapeAt, SHAPE, d.shapes.size(), i));
      out.Put32(o + 0x08, strings.Add(s.name));
      out.Put32(o + 0x0C, static_cast<uint32_t>(i));
      out.Put32(o + 0x10, frameOff(s.frame));
      out.Put32(o + 0x14, static_cast<uint32_t>(s.meshes.size()));
      out.Put32(o + 0x18, s.meshes.empty() ? 0 : static_cast<uint32_t>(shapeMeshAt + SHAPEMESH * shapeMeshIndex));
      for (const ShapeMesh& sm : s.meshes) {
        size_t so = shapeMeshAt + SHAPEMESH * shapeMeshIndex;
        out.Put32(so + 0x04, chainNext(shapeMeshAt, SHAPEMESH, shapeMeshCount, shapeMeshIndex));
        out.Put32(so + 0x08, shapeMeshIndex);
        out.Put32(so + 0x0C, meshOff(sm.mesh));
        out.Put32(so + 0x14, static_cast<uint32_t>(sm.vertices.size()));
        out.Put32(so + 0x18, static_cast<uint32_t>(out.Size()));
        // Each shape vertex takes 28 bytes: mesh vertex index, position and normal.
        for (const ShapeVertex& v : sm.vertices) {
          out.U32(v.meshVertex);
          out.F32(v.position.x), out.F32(v.position.y), out.F32(v.position.z);
          out.F32(v.normal.x), out.F32(v.normal.y), out.F32(v.normal.z);
        }
        ++shapeMeshIndex;
      }
    }
    out.Align(4);
    shapeBlock = out.Reserve(0x40);
    out.Put32(shapeBlock + 0x08, static_cast<uint32_t>(d.shapes.size()));
    out.Put32(shapeBlock + 0x0C, static_cast<uint32_t>(shapeAt));
    out.Put32(shapeBlock + 0x10, shapeMeshCount);
    out.Put32(shapeBlock + 0x14, static_cast<uint32_t>(shapeMeshAt));
    out.Put32(shapeBlock + 0x18, shapeVertexTotal);
    // Vertex totals by type over meshes flagged as having shape vertices; the free layout adds its
    // byte size plus 16 per list.
    int shapeVerts = 0, r32 = 0, r48 = 0, r64 = 0, rFree = 0;
    for (const Mesh& m : d.meshes) {
      if (!m.hasShapeVertices) continue;
      shapeVerts += static_cast<int>(m.vertices.size());
      for (const TriangleList& l : m.lists) {
        int n = static_cast<int>(l.map.size());
        if (l.vertexType == 0) r32 += n;
        else if (l.vertexType == 1) r48 += n;
        else if (l.vertexType == 2) r64 += n;
        else rFree += n * VertexUnit(l) + 16;
      }
    }
    out.Put32(shapeBlock + 0x28, shapeVerts);
    // The same 28 bytes each shape vertex takes above.
    out.Put32(shapeBlock + 0x2C, 28);
    out.Put32(shapeBlock + 0x30, r32);
    out.Put32(shapeBlock + 0x34, r48);
    out.Put32(shapeBlock + 0x38, r64);
    out.Put32(shapeBlock + 0x3C, rFree);
  }
  // Physics.
  size_t physicsBlock = 0;
  // The physics block (a 1, the body count and the body array offset) exists only when bodies do.
  if (!d.physicsBodies.empty()) {
    for (size_t i = 0; i < d.physicsBodies.size(); ++i) {
      size_t o = bodyAt + BODY * i;
      out.Put32(o + 0x04, chainNext(bodyAt, BODY, d.physicsBodies.size(), i));
      out.Put32(o + 0x08, strings.Add(d.physicsBodies[i].name));
      out.Put32(o + 0x0C, static_cast<uint32_t>(i));
      out.Put32(o + 0x10, frameOff(d.physicsBodies[i].frame));
    }
    out.Align(4);
    physicsBlock = out.Reserve(0x14);
    out.Put32(physicsBlock + 0x00, 1);
    out.Put32(physicsBlock + 0x04, static_cast<uint32_t>(d.physicsBodies.size()));
    out.Put32(physicsBlock + 0x08, static_cast<uint32_t>(bodyAt));
  }

  // Animation sets, tracks and key sets.
  int trackIndex = 0, keySetIndex = 0;
  for (size_t si = 0; si < d.animSets.size(); ++si) {
    const AnimSet& s = d.animSets[si];
    size_t o = setAt + SET * si;
    out.Put32(o + 0x04, chainNext(setAt, SET, d.animSets.size(), si));
    out.Put32(o + 0x08, strings.Add(s.name));
    out.Put32(o + 0x0C, static_cast<uint32_t>(si));
    out.PutF(o + 0x10, s.totalTime);
    out.Put32(o + 0x14, static_cast<uint32_t>(s.tracks.size()));
    out.Put32(o + 0x18, s.tracks.empty() ? 0 : static_cast<uint32_t>(trackAt + TRACK * trackIndex));
    out.Put8(o + 0x2C, (s.additive ? 1 : 0) | (s.slowPath ? 2 : 0));
    for (const Track& t : s.tracks) {
      size_t to = trackAt + TRACK * trackIndex;
      out.Put32(to + 0x00, trackIndex);
      out.Put32(to + 0x04, static_cast<uint32_t>(o));
      out.Put32(to + 0x08, t.frame);
      out.Put32(to + 0x14, static_cast<uint32_t>(t.keySets.size()));
      out.Put32(to + 0x18, t.keySets.empty() ? 0 : static_cast<uint32_t>(keySetAt + KEYSET * keySetIndex));
      for (const KeySet& k : t.keySets) {
        size_t ko = keySetAt + KEYSET * keySetIndex;
        int per = ValuesPerKey(k.keyType);
        // Key count is value count over values per key, taken from the raw values when they are
        // compressed: 12 floats of type 0 give 3 keys.
        size_t keyCount = per ? k.values.size() / per : 0;
        if (k.compressValues && per) keyCount = k.rawValues.size() / per;
        uint16_t flags = 0;
        // Count width: single 0x1 (no count written), 1 byte 0x2, 2 bytes 0x4, otherwise 4 bytes.
        if (k.single) flags |= 0x1;
        else if (k.countWidth == 1) flags |= 0x2;
        else if (k.countWidth == 2) flags |= 0x4;
        // Sets with no times use fixed timing (0x8), with optional 16-bit (0x10) or omitted (0x20)
        // start and a 16-bit step (0x40).
        bool fixed = k.times.empty() && k.rawTimes.empty();
        if (!k.single && fixed) {
          flags |= 0x8;
          if (k.startAsU16) flags |= 0x10;
          else if (k.startOmitted) flags |= 0x20;
          if (k.stepAsU16) flags |= 0x40;
        }
        if (!k.single && !fixed && k.compressTimes) flags |= 0x80;
        if (k.compressValues) flags |= 0x100;
        if (k.angleMode == 0x200) flags |= 0x200;
        if (k.angleMode == 0x400) flags |= 0x400;
        out.Put8(ko + 0, k.keyType);
        out.Put8(ko + 1, k.target);
        out.Put16(ko + 2, flags);
        // The key data offset; target 18 puts a 16-bit shape index in front of it.
        out.Put32(ko + 4, static_cast<uint32_t>(out.Size()));
        if (k.target == 18) out.U16(static_cast<uint16_t>(k.shapeIndex));
        if (!k.single) {
          if (k.countWidth == 1) out.U8(static_cast<uint8_t>(keyCount));
          else if (k.countWidth == 2) out.U16(static_cast<uint16_t>(keyCount));
          else out.U32(static_cast<uint32_t>(keyCount));
          if (fixed) {
            if (k.startAsU16) out.U16(static_cast<uint16_t>(k.startTime));
            else if (!k.startOmitted) out.F32(k.startTime);
            if (k.stepAsU16) out.U16(static_cast<uint16_t>(k.step));
            else out.F32(k.step);
          } else if (k.compressTimes) {
            out.U8(k.timeHeader[0]), out.U8(k.timeHeader[1]);
            for (uint16_t u : k.rawTimes) out.U16(u);
            keyBytes += 4 * static_cast<int64_t>(keyCount);
          } else {
            for (float t : k.times) out.F32(t);
            keyBytes += 4 * static_cast<int64_t>(keyCount);
          }
        }
        if (k.compressValues) {
          // The two-byte value header is written only when angleMode is 0.
          if (k.angleMode == 0) out.U8(k.valueHeader[0]), out.U8(k.valueHeader[1]);
          for (uint16_t u : k.rawValues) out.U16(u);
        } else {
          for (float v : k.values) out.F32(v);
        }
        // keyBytes adds 4 bytes per value of each key, on top of 4 per key for explicit or
        // compressed times.
        keyBytes += 4 * static_cast<int64_t>(keyCount) * per;
        ++keySetIndex;
      }
      ++trackIndex;
    }
  }

  // String table and header.
  out.Align(4);
  // String offsets kept in records are relative to this table position, which the header stores.
  size_t stringAt = out.Size();
  out.Raw(strings.table.data(), strings.table.size());
  out.Align(4);
  auto H = [&](size_t at, int64_t v) { out.Put32(at, static_cast<uint32_t>(v)); };
  // The magic goes in the first 4 bytes of the header area reserved at the start.
  std::memcpy(out.data.data(), "MV11", 4);
  H(0x08, d.headerWord);
  H(0x10, appearanceFill.Size());
  H(0x14, matrixFill.Size());
  H(0x18, appearanceFillAt);
  H(0x1C, matrixFillAt);
  H(0x20, frameCount);
  H(0x24, frameCount ? frameAt : 0);
  H(0x28, tops.size());
  H(0x2C, tops.empty() ? 0 : frameOff(tops.front()));
  H(0x30, tops.empty() ? 0 : frameOff(tops.back()));
  H(0x34, usesCount);
  H(0x38, usesAt);
  H(0x3C, d.materials.size());
  H(0x40, d.materials.empty() ? 0 : materialAt);
  H(0x44, d.textures.size());
  H(0x48, d.textures.empty() ? 0 : textureAt);
  H(0x4C, meshCount);
  H(0x50, meshCount ? meshAt : 0);
  H(0x54, d.lights.size());
  H(0x58, d.lights.empty() ? 0 : lightAt);
  H(0x5C, d.skinBones.size());
  // Unlike most arrays, the bone array offset is written even when there are no bones.
  H(0x60, boneAt);
  H(0x64, userCount);
  H(0x68, usersAt);
  H(0x6C, listCount);
  H(0x70, listCount ? listAt : 0);
  H(0x7C, plain);
  H(0x80, skin4);
  H(0x84, skin8);
  H(0x88, freeBytes);
  H(0x8C, positionBytes);
  H(0x90, normals);
  H(0x98, faces);
  H(0x9C, maps);
  H(0xA0, indices);
  H(0xA4, triangles);
  H(0xA8, listVertices);
  H(0xAC, strings.table.size());
  H(0xB0, stringAt);
  H(0xB4, keyBytes);
  H(0xC0, keySetCount);
  H(0xC4, KEYSET);
  H(0xC8, keySetAt);
  H(0xCC, trackCount);
  H(0xD0, TRACK);
  H(0xD4, trackAt);
  H(0xD8, d.animSets.size());
  H(0xDC, d.animSets.empty() ? 0 : setAt);
  H(0xF0, shapeBlock);
  H(0xF4, physicsBlock);
  out.Put8(0xF8, d.sortByMaterial ? 1 : 0);
  out.Put8(0xF9, d.utf8 ? 1 : 0);
  return out.data;
}

std::vector<uint8_t> PackModelImage(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> file = {'M', 'V', '1', '1'};
  // The magic stays readable while the rest is LZ-coded with default options; the image must be at
  // least 4 bytes long.
  std::vector<uint8_t> stream = EncodeLzStream(image.data() + 4, image.size() - 4);
  file.insert(file.end(), stream.begin(), stream.end());
  return file;
}

std::vector<uint8_t> WriteModelFile(const Description& description) {
  return PackModelImage(WriteModelImage(description));
}

// Gives a frame one shape, with one mesh entry that moves one vertex by 0.5 on y, and flags the
// mesh; it replaces the frame's earlier shape range.
void AddShape(Description& d, int frame, int mesh, uint32_t meshVertex) {
  d.meshes[mesh].hasShapeVertices = 1;
  d.frames[frame].shapeFirst = static_cast<int>(d.shapes.size());
  d.frames[frame].shapeCount = 1;
  d.shapes.push_back(Shape{"shape", frame, {ShapeMesh{mesh, {{meshVertex, {0, 0.5f, 0}, {0, 0, 0}}}}}});
}

// Two frames, a root and a child 10 units along x, each with four unit-square positions, one
// normal and a two-triangle mesh using material 0, whose one texture names "tex.png".
Description MakeTwoFrameQuads() {
  Description d;
  for (int f = 0; f < 2; ++f) {
    Frame fr;
    fr.name = f == 0 ? "root" : "child";
    fr.parent = f == 0 ? -1 : 0;
    fr.translation = f == 0 ? Kit::Vector3{0, 0, 0} : Kit::Vector3{10, 0, 0};
    fr.positions = {{0, 0, 0, {}}, {1, 0, 0, {}}, {1, 1, 0, {}}, {0, 1, 0, {}}};
    fr.normals = {{{0, 0, 1}}};
    d.frames.push_back(fr);
    Mesh m;
    m.frame = f;
    m.material = 0;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int v = 0; v < 4; ++v) {
      Vertex vx;
      vx.position = v;
      vx.normal = 0;
      vx.uv = {uv[v][0], uv[v][1]};
      m.vertices.push_back(vx);
    }
    TriangleList l;
    l.map = {0, 1, 2, 3};
    l.indices = {0, 1, 2, 0, 2, 3};
    m.lists.push_back(l);
    d.meshes.push_back(m);
  }
  Material mat;
  mat.name = "mat";
  mat.diffuseTextures = {0};
  d.materials.push_back(mat);
  Texture t;
  t.name = "tex";
  t.colorPath = "tex.png";
  d.textures.push_back(t);
  return d;
}

Description MakeSkinnedModel(int triangles, int bones, int animations, int keys) {
  Description d;
  Frame root;
  root.name = "body";
  root.maxWeights = 2;
  root.wideWeights = true;
  for (int b = 0; b < bones; ++b) root.usesBones.push_back(b);
  // Positions form two rows over (triangles + 1) / 2 + 1 columns: 5 triangles give 4 columns and 8
  // positions.
  int columns = (triangles + 1) / 2 + 1;
  for (int c = 0; c < columns; ++c) {
    for (int r = 0; r < 2; ++r) {
      Position p{static_cast<float>(c), static_cast<float>(r), 0.0f, {}};
      // Each column leans on bone b0 at 0.75 and the next bone at 0.25, or on b0 alone at the last
      // bone; with 3 bones and 4 columns, b0 runs 0, 0, 1, 2.
      int b0 = (c * bones) / columns;
      int b1 = std::min(b0 + 1, bones - 1);
      if (b1 != b0) p.weights = {{b0, 0.75f}, {b1, 0.25f}};
      else p.weights = {{b0, 1.0f}};
      root.positions.push_back(p);
    }
  }
  root.normals = {{{0, 0, 1}}};
  d.frames.push_back(root);
  // Each bone is a child frame of the root, b units along x, and its skin bone's offset moves back
  // by -b on x.
  for (int b = 0; b < bones; ++b) {
    Frame f;
    f.name = "bone" + std::to_string(b);
    f.parent = 0;
    f.translation = Kit::Vector3{static_cast<float>(b), 0, 0};
    d.frames.push_back(f);
    SkinBone sb;
    sb.frame = 1 + b;
    sb.offset.m[0][3] = -static_cast<float>(b);
    d.skinBones.push_back(sb);
  }
  Mesh m;
  m.frame = 0;
  m.material = 0;
  for (size_t v = 0; v < d.frames[0].positions.size(); ++v) {
    Vertex vx;
    vx.position = static_cast<uint32_t>(v);
    vx.normal = 0;
    vx.uv = {static_cast<float>(v % 2), 0.5f};
    m.vertices.push_back(vx);
  }
  // Lists of at most 65535 vertices and 54 bones each.
  int made = 0;
  int column = 0;
  while (made < triangles) {
    TriangleList l;
    l.vertexType = 1;
    // Each list uses at most the first 54 bones.
    for (int b = 0; b < bones && b < 54; ++b) l.usedBones.push_back(b);
    int start = column;
    std::map<uint32_t, uint16_t> local;
    // Maps a mesh vertex to its index within this list, adding it to the map on first use.
    auto ref = [&](uint32_t meshVertex) {
      auto it = local.find(meshVertex);
      if (it != local.end()) return it->second;
      uint16_t id = static_cast<uint16_t>(l.map.size());
      l.map.push_back(meshVertex);
      local[meshVertex] = id;
      return id;
    };
    // A new list starts once the map or index count reaches 60000; each step adds the one or two
    // triangles between a column and the next.
    while (made < triangles && l.map.size() < 60000 && l.indices.size() < 60000) {
      uint32_t a = 2 * column, b = 2 * column + 1, c = 2 * column + 2, e = 2 * column + 3;
      l.indices.push_back(ref(a)), l.indices.push_back(ref(c)), l.indices.push_back(ref(b));
      if (++made < triangles) {
        l.indices.push_back(ref(b)), l.indices.push_back(ref(c)), l.indices.push_back(ref(e));
        ++made;
      }
      ++column;
    }
    (void)start;
    m.lists.push_back(l);
  }
  d.meshes.push_back(m);
  Material mat;
  mat.name = "skin";
  d.materials.push_back(mat);
  for (int a = 0; a < animations; ++a) {
    AnimSet s;
    s.name = "anim" + std::to_string(a);
    s.totalTime = static_cast<float>(keys - 1);
    for (int b = 0; b < bones; ++b) {
      Track t;
      t.frame = 1 + b;
      KeySet rot;
      rot.keyType = 0;
      rot.target = 0;
      KeySet pos;
      pos.keyType = 1;
      pos.target = 10;
      for (int k = 0; k < keys; ++k) {
        // Rotation keys use explicit times 0 to keys - 1, with four values built from the sine and
        // cosine of half an angle that grows by 0.01 * (a + 1) per key.
        float angle = 0.01f * k * (a + 1);
        rot.times.push_back(static_cast<float>(k));
        rot.values.insert(rot.values.end(), {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)});
        pos.values.insert(pos.values.end(), {static_cast<float>(b), 0.01f * k, 0.0f});
      }
      // The position set has no times, so the writer uses fixed timing with this step.
      pos.step = 1.0f;
      t.keySets = {rot, pos};
      s.tracks.push_back(t);
    }
    d.animSets.push_back(s);
  }
  return d;
}

}  // namespace ModelWriter
