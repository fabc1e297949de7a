// Merging of equal vertex positions and the recalculation of normals, both run after
// loading only when a load option asks for them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_math.h"
#include "model/model_postload.h"
#include "platform/model_backend.h"
#include "platform/services.h"

namespace Kit {

namespace {

// Adds a change to one of the counts the rebuild keeps; false, the count untouched, when the
// sum would leave the 32-bit range (counts a damaged file gives, read as they stand).
bool AddToCount(int32_t& count, int64_t change) {
  int64_t sum = count + change;
  if (sum < INT32_MIN || sum > INT32_MAX) return false;
  count = static_cast<int32_t>(sum);
  return true;
}

// The base's counts that follow a list's vertex count: the renderer vertices of its type
// (bytes for a free bone count), the vertex-map entries and the list vertices.
bool ChangeListVertexCounts(ModelBase& base, const BaseTriangleList& list, int64_t change) {
  int32_t* const byType[3] = {&base.plainVertexCount, &base.skin4VertexCount, &base.skin8VertexCount};
  bool typed = list.vertexType < 3 ? AddToCount(*byType[list.vertexType], change)
                                   : AddToCount(base.freeBoneVertexBytes, change * list.vertexUnit);
  return typed && AddToCount(base.vertexMapTotal, change) && AddToCount(base.listVertexTotal, change);
}

// Whether a mesh is the frame's own. A damaged file's mesh run may reach meshes of another
// frame, whose vertices name that frame's positions and normals: the rebuilds leave those to
// their own frame. Every index followed from an own mesh was checked at load against this
// frame's positions and normals.
bool OwnMesh(const BaseFrame& frame, const BaseMesh& mesh) { return mesh.frame == &frame; }

// The model's meshes by the frame they belong to, wherever they lie: the merge renumbers the
// positions of every mesh that names them, and a damaged file's run may leave one of a
// frame's own meshes outside it.
std::vector<std::vector<BaseMesh*>> MeshesByFrame(ModelBase& base) {
  std::vector<std::vector<BaseMesh*>> byFrame(base.frameCount);
  for (int m = 0; m < base.meshCount; ++m) {
    BaseMesh& mesh = base.meshes[m];
    if (!mesh.frame) continue;
    const ptrdiff_t f = mesh.frame - base.frames;
    if (f >= 0 && f < base.frameCount) byFrame[f].push_back(&mesh);
  }
  return byFrame;
}

// The bytes that decide whether two positions are the same: x, y, z and the weight list
// up to its end marker.
std::string PositionKey(const BaseFrame& f, int i) {
  const FramePosition* p = f.Position(i);
  std::string key(reinterpret_cast<const char*>(p), 12);
  const BoneWeight* w = p->Weights();
  for (int k = 0; k < f.maxWeights && w[k].bone >= 0; ++k) key.append(reinterpret_cast<const char*>(&w[k]), 8);
  return key;
}

// Merges the frame's positions, then the vertices of each of its own meshes (`own`) and the
// list vertices of each such mesh's own lists.
int MergeFramePositions(BaseFrame& frame, const std::vector<BaseMesh*>& own) {
  ModelBase* base = frame.owner;
  std::vector<int32_t> remap;
  try {
    int most = frame.positionCount;
    for (const BaseMesh* mesh : own) most = std::max(most, mesh->vertexCount);
    remap.reserve(most);
  } catch (const std::bad_alloc&) {
    LogLine("頂点情報最適化処理用のメモリの確保に失敗しました");
    return -1;
  }
  // Positions: each later position equal to an earlier kept one is merged into it.
  remap.assign(frame.positionCount, 0);
  std::unordered_map<std::string, int32_t> firstOf;
  int kept = 0;
  for (int i = 0; i < frame.positionCount; ++i) {
    auto [it, fresh] = firstOf.emplace(PositionKey(frame, i), kept);
    if (fresh) {
      if (kept != i) std::memmove(frame.Position(kept), frame.Position(i), frame.positionUnit);
      remap[i] = kept++;
    } else {
      remap[i] = it->second;
    }
  }
  if (kept < frame.positionCount) {
    int removed = frame.positionCount - kept;
    for (BaseMesh* mesh : own) {
      for (int v = 0; v < mesh->vertexCount; ++v) {
        MeshVertex* vertex = mesh->Vertex(v);
        vertex->positionIndex = remap[vertex->positionIndex];
      }
    }
    frame.positionCount = kept;
    if (base && !AddToCount(base->positionBytes, -static_cast<int64_t>(removed) * frame.positionUnit))
      return REBUILD_COUNT_OVERFLOW;
  }
  // Mesh vertices equal byte for byte, then the list vertices that name the same one.
  for (BaseMesh* ownMesh : own) {
    BaseMesh& mesh = *ownMesh;
    remap.assign(mesh.vertexCount, 0);
    std::unordered_map<std::string, int32_t> vertexOf;
    int keptVertices = 0;
    for (int v = 0; v < mesh.vertexCount; ++v) {
      std::string key(reinterpret_cast<const char*>(mesh.Vertex(v)), mesh.vertexUnit);
      auto [it, fresh] = vertexOf.emplace(key, keptVertices);
      if (fresh) {
        if (keptVertices != v) std::memmove(mesh.Vertex(keptVertices), mesh.Vertex(v), mesh.vertexUnit);
        remap[v] = keptVertices++;
      } else {
        remap[v] = it->second;
      }
    }
    if (keptVertices == mesh.vertexCount) continue;
    int removed = mesh.vertexCount - keptVertices;
    if ((base && !AddToCount(base->meshVertexBytes, -static_cast<int64_t>(removed) * mesh.vertexUnit)) ||
        !AddToCount(frame.vertexCount, -removed))
      return REBUILD_COUNT_OVERFLOW;
    mesh.vertexCount = keptVertices;
    for (int k = 0; k < mesh.faceCount; ++k)
      for (uint32_t& corner : mesh.faces[k].vertex) corner = remap[corner];
    if (base) {
      for (int s = 0; s < base->shapeMeshCount; ++s) {
        BaseShapeMesh& sm = base->shapeMeshes[s];
        if (sm.mesh != &mesh) continue;
        for (int v = 0; v < sm.vertexCount; ++v) sm.vertices[v].meshVertex = remap[sm.vertices[v].meshVertex];
      }
    }
    for (int l = 0; l < mesh.triangleListCount; ++l) {
      BaseTriangleList& list = mesh.triangleLists[l];
      // A damaged run of lists may reach lists of another mesh: their own mesh merges them.
      if (list.mesh != &mesh) continue;
      ReleaseRenderListDevice(list.deviceData);
      for (int v = 0; v < list.vertexCount; ++v) list.vertexIndexMap[v] = remap[list.vertexIndexMap[v]];
      std::vector<int32_t> listRemap(list.vertexCount);
      std::unordered_map<uint32_t, int32_t> listOf;
      int keptList = 0;
      for (int v = 0; v < list.vertexCount; ++v) {
        auto [it, fresh] = listOf.emplace(list.vertexIndexMap[v], keptList);
        if (fresh) {
          if (keptList != v) {
            list.vertexIndexMap[keptList] = list.vertexIndexMap[v];
            std::memmove(list.renderVertices + static_cast<size_t>(keptList) * list.vertexUnit,
                         list.renderVertices + static_cast<size_t>(v) * list.vertexUnit, list.vertexUnit);
          }
          listRemap[v] = keptList++;
        } else {
          listRemap[v] = it->second;
        }
      }
      if (keptList == list.vertexCount) continue;
      if (base && !ChangeListVertexCounts(*base, list, keptList - list.vertexCount)) return REBUILD_COUNT_OVERFLOW;
      for (int k = 0; k < list.indexCount; ++k) list.indices[k] = static_cast<uint16_t>(listRemap[list.indices[k]]);
      list.vertexCount = static_cast<uint16_t>(keptList);
    }
  }
  return 0;
}

}  // namespace

int OptimizeFramePositions(BaseFrame& frame) {
  BaseMesh* const meshes = frame.owner ? frame.owner->meshes : frame.meshes;
  const int count = frame.owner ? frame.owner->meshCount : frame.meshCount;
  std::vector<BaseMesh*> own;
  try {
    for (int m = 0; m < count; ++m) {
      if (OwnMesh(frame, meshes[m])) own.push_back(&meshes[m]);
    }
  } catch (const std::bad_alloc&) {
    LogLine("頂点情報最適化処理用のメモリの確保に失敗しました");
    return -1;
  }
  return MergeFramePositions(frame, own);
}

int OptimizeModelBasePositions(ModelBase& base) {
  std::vector<std::vector<BaseMesh*>> byFrame;
  try {
    byFrame = MeshesByFrame(base);
  } catch (const std::bad_alloc&) {
    LogLine("頂点情報最適化処理用のメモリの確保に失敗しました");
    return -1;
  }
  ReleaseBaseDeviceData(base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    int frameResult = MergeFramePositions(base.frames[i], byFrame[i]);
    if (frameResult < 0) {
      result = frameResult;
      break;
    }
  }
  if (base.handle >= 0) SetupModelBaseDeviceBuffers(base.handle, 1, 0);
  return result;
}

int OptimizeModelPositions(ObjectHandle handle) {
  ModelBase* b = FindModelBase(handle);
  return b ? OptimizeModelBasePositions(*b) : -1;
}

int RecalcModelBaseNormals(ModelBase& base, float smoothingAngle) {
  ReleaseBaseDeviceData(base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    int frameResult = RecalcFrameNormals(base.frames[i], smoothingAngle);
    if (frameResult < 0) {
      result = frameResult;
      break;
    }
  }
  // Meshes changed by shapes may have gained vertices: their instance copies grow too.
  if (base.shapeMeshCount > 0) {
    int64_t counts[5] = {};
    for (int m = 0; m < base.meshCount; ++m) {
      const BaseMesh& mesh = base.meshes[m];
      if (!mesh.hasShapeVertices) continue;
      counts[0] += mesh.vertexCount;
      for (int l = 0; l < mesh.triangleListCount; ++l) {
        const BaseTriangleList& list = mesh.triangleLists[l];
        if (list.vertexType < 3) counts[1 + list.vertexType] += list.vertexCount;
        else counts[4] += static_cast<int64_t>(list.vertexCount) * list.vertexUnit + 16;
      }
    }
    for (int k = 0; k < 5; ++k) {
      if (counts[k] > INT32_MAX) result = REBUILD_COUNT_OVERFLOW;
      else base.shapeInstanceCounts[k] = std::max(base.shapeInstanceCounts[k], static_cast<int32_t>(counts[k]));
    }
  }
  if (base.handle >= 0) SetupModelBaseDeviceBuffers(base.handle, 1, 0);
  return result;
}

int RecalcModelNormals(ObjectHandle handle, float smoothingAngle, bool background) {
  ModelBase* b = FindModelBase(handle);
  return b ? RecalcModelBaseNormals(*b, smoothingAngle) : -1;
}

namespace {

// Normalises a face normal or a sum; a zero-length vector stays zero (a degenerate face
// has no direction and takes part in no smoothing).
Vector3 NormalizeOrZero(const Vector3& v) {
  float sq = v.x * v.x + v.y * v.y + v.z * v.z;
  if (!(sq > 0.0f) || !std::isfinite(sq)) return Vector3{0, 0, 0};
  float len = std::sqrt(sq);
  return Vector3{v.x / len, v.y / len, v.z / len};
}

constexpr int MAX_WALK_FACES = 1024;

struct Corner {
  int face;
  int corner;
};

// A face of the frame with the positions of its corners and its normal.
struct Face {
  int mesh, index;
  uint32_t pos[3];
  Vector3 normal;
};

// The faces of all the frame's meshes in mesh order, the normal id of each corner (3 per
// face) and, per position, the corners lying on it.
struct FrameFaces {
  std::vector<Face> faces;
  std::vector<int> corners;
  std::vector<std::vector<Corner>> atPosition;
};

// Per shape, the position delta of each position it moves.
using ShapeSlots = std::vector<std::unordered_map<uint32_t, Vector3>>;

Vector3 PointAt(const BaseFrame& frame, uint32_t p) {
  const FramePosition* fp = frame.Position(p);
  return Vector3{fp->x, fp->y, fp->z};
}

// Faces of all the frame's own meshes in mesh order, with their positions and normals;
// false after logging when there is no memory for them.
bool GatherFaces(const BaseFrame& frame, FrameFaces& ff) {
  try {
    for (int m = 0; m < frame.meshCount; ++m) {
      const BaseMesh& mesh = frame.meshes[m];
      if (!OwnMesh(frame, mesh)) continue;
      for (int k = 0; k < mesh.faceCount; ++k) {
        Face f{m, k, {}, {}};
        for (int c = 0; c < 3; ++c) f.pos[c] = mesh.Vertex(mesh.faces[k].vertex[c])->positionIndex;
        const FramePosition* p0 = frame.Position(f.pos[0]);
        const FramePosition* p1 = frame.Position(f.pos[1]);
        const FramePosition* p2 = frame.Position(f.pos[2]);
        Vector3 a{p1->x - p0->x, p1->y - p0->y, p1->z - p0->z}, b{p2->x - p0->x, p2->y - p0->y, p2->z - p0->z};
        f.normal = NormalizeOrZero(CrossProduct(a, b));
        ff.faces.push_back(f);
      }
    }
    ff.corners.resize(ff.faces.size() * 3);
    ff.atPosition.resize(frame.positionCount);
  } catch (const std::bad_alloc&) {
    LogLine("法線再計算用のメモリの確保に失敗しました");
    return false;
  }
  return true;
}

// Each corner starts as its own normal id and is listed at its position.
void ListCornersAtPositions(FrameFaces& ff) {
  for (size_t i = 0; i < ff.corners.size(); ++i) ff.corners[i] = static_cast<int>(i);
  for (size_t f = 0; f < ff.faces.size(); ++f)
    for (int c = 0; c < 3; ++c) ff.atPosition[ff.faces[f].pos[c]].push_back(Corner{static_cast<int>(f), c});
}

// The face a walk may step to from cur around position P (forward: over the edge to the
// next corner; backward: to the previous one): the first met when cur's face is turned
// about that edge toward the side its normal points to. face is -1 when there is none;
// opposite tells whether it holds the edge in the direction opposite to cur's face.
struct Step {
  int face = -1, corner = 0;
  bool opposite = false;
};
Step NextAroundEdge(const BaseFrame& frame, const FrameFaces& ff, const std::vector<uint8_t>& inWalk, Corner cur,
                    uint32_t P, int direction) {
  const std::vector<Face>& faces = ff.faces;
  const Face& F = faces[cur.face];
  int along = direction == 0 ? (cur.corner + 1) % 3 : (cur.corner + 2) % 3;
  int third = direction == 0 ? (cur.corner + 2) % 3 : (cur.corner + 1) % 3;
  uint32_t Q = F.pos[along], R = F.pos[third];
  Vector3 pP = PointAt(frame, P), e = NormalizeOrZero(SubtractVectors(PointAt(frame, Q), pP));
  Vector3 toR = SubtractVectors(PointAt(frame, R), pP);
  float dr = DotProduct(toR, e);
  Vector3 dF = NormalizeOrZero(Vector3{toR.x - e.x * dr, toR.y - e.y * dr, toR.z - e.z * dr});
  Step best;
  float bestAngle = 0.0f;
  const std::vector<Corner>& list = ff.atPosition[P];
  for (size_t li = list.size(); li-- > 0;) {
    const Corner& g = list[li];
    if (inWalk[g.face]) continue;
    const Face& G = faces[g.face];
    int q = -1;
    for (int c = 0; c < 3; ++c)
      if (c != g.corner && G.pos[c] == Q) q = c;
    if (q < 0) continue;
    int t = 3 - g.corner - q;
    if (G.pos[t] == R) continue;
    // G holds the edge in the opposite direction when, walking forward, Q comes
    // just before P in G (backward: just after).
    bool opposite = direction == 0 ? (q == (g.corner + 2) % 3) : (q == (g.corner + 1) % 3);
    Vector3 toT = SubtractVectors(PointAt(frame, G.pos[t]), pP);
    float dt = DotProduct(toT, e);
    Vector3 dG = NormalizeOrZero(Vector3{toT.x - e.x * dt, toT.y - e.y * dt, toT.z - e.z * dt});
    float angle = std::atan2(DotProduct(dG, F.normal), DotProduct(dG, dF));
    if (angle < 0.0f) angle += 6.2831855f;
    bool sameShape = best.face >= 0 && angle == bestAngle &&
                     faces[best.face].pos[0] + faces[best.face].pos[1] + faces[best.face].pos[2] ==
                         G.pos[0] + G.pos[1] + G.pos[2];
    if (best.face < 0 || angle < bestAngle || (sameShape && opposite && !best.opposite)) {
      best.face = g.face, best.corner = g.corner, bestAngle = angle, best.opposite = opposite;
    }
  }
  return best;
}

// Walks: fans of faces around each corner's position, smoothed while neighbouring faces
// stay within the angle (cosine c). Every corner of a walk takes the start corner's id;
// idNormal gets the normal of each id.
void WalkFans(const BaseFrame& frame, FrameFaces& ff, float cosine, std::vector<Vector3>& idNormal) {
  std::vector<Face>& faces = ff.faces;
  std::vector<uint8_t> done(ff.corners.size(), 0), inWalk(faces.size(), 0);
  std::vector<Corner> walk;
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int k = 0; k < 3; ++k) {
      int startCorner = static_cast<int>(f) * 3 + k;
      if (done[startCorner]) continue;
      uint32_t P = faces[f].pos[k];
      walk.assign(1, Corner{static_cast<int>(f), k});
      inWalk[f] = 1;
      Vector3 sum = faces[f].normal;
      for (int direction = 0; direction < 2; ++direction) {
        Corner cur{static_cast<int>(f), k};
        while (static_cast<int>(walk.size()) < MAX_WALK_FACES) {
          const Face& F = faces[cur.face];
          Step next = NextAroundEdge(frame, ff, inWalk, cur, P, direction);
          if (next.face < 0 || !next.opposite || DotProduct(faces[next.face].normal, F.normal) < cosine) break;
          inWalk[next.face] = 1;
          walk.push_back(Corner{next.face, next.corner});
          Vector3 n = faces[next.face].normal;
          sum.x += n.x, sum.y += n.y, sum.z += n.z;
          cur = Corner{next.face, next.corner};
        }
      }
      Vector3 normal = NormalizeOrZero(sum);
      if (normal.x == 0.0f && normal.y == 0.0f && normal.z == 0.0f) normal = Vector3{0, 1, 0};
      idNormal[startCorner] = normal;
      for (const Corner& c : walk) {
        int id = c.face * 3 + c.corner;
        ff.corners[id] = startCorner;
        done[id] = 1;
        inWalk[c.face] = 0;
      }
    }
  }
}

// New normal numbers in order of first use, and the frame's normals stored under them (a
// new array only when it must grow); -1 after logging when there is no memory for it.
int StoreFrameNormals(BaseFrame& frame, const std::vector<int>& corners, const std::vector<Vector3>& idNormal,
                      std::vector<int>& newNumber) {
  ModelBase* base = frame.owner;
  newNumber.assign(corners.size(), -1);
  int normalCount = 0;
  for (size_t i = 0; i < corners.size(); ++i)
    if (newNumber[corners[i]] < 0) newNumber[corners[i]] = normalCount++;
  int oldNormals = frame.normalCount;
  if (normalCount > frame.normalCount || !frame.normals) {
    try {
      frame.ownedNormals.assign(normalCount, FrameNormal{});
    } catch (const std::bad_alloc&) {
      LogLine("法線再計算で法線を格納するメモリの確保に失敗しました");
      return -1;
    }
    frame.normals = frame.ownedNormals.data();
  }
  for (size_t i = 0; i < corners.size(); ++i) frame.normals[newNumber[corners[i]]].normal = idNormal[corners[i]];
  frame.normalCount = normalCount;
  if (base && !AddToCount(base->normalTotal, normalCount - oldNormals)) return REBUILD_COUNT_OVERFLOW;
  return 0;
}

// Shape table: per shape, the position delta of each position it moves (a later shape
// vertex on the same position overwrites an earlier one).
ShapeSlots GatherShapeSlots(const BaseFrame& frame) {
  ShapeSlots shapeSlots(frame.shapeCount);
  for (int si = 0; si < frame.shapeCount; ++si) {
    const BaseShape& shape = frame.shapes[si];
    for (int sm = 0; sm < shape.meshCount; ++sm) {
      const BaseShapeMesh& smesh = shape.meshes[sm];
      for (int v = 0; v < smesh.vertexCount; ++v) {
        // A mesh of another frame may have been renumbered by its own frame's recalculation.
        if (smesh.vertices[v].meshVertex >= static_cast<uint32_t>(smesh.mesh->vertexCount)) continue;
        shapeSlots[si][smesh.mesh->Vertex(smesh.vertices[v].meshVertex)->positionIndex] =
            smesh.vertices[v].positionDelta;
      }
    }
  }
  return shapeSlots;
}

// Mesh vertices: one per distinct (old vertex, new normal), in order of first use by the
// faces, which are renumbered; faceAt counts the frame's faces across its own meshes. False
// when the counts that follow the vertices would overflow.
bool RemakeMeshVertices(BaseFrame& frame, BaseMesh& mesh, const std::vector<int>& corners,
                        const std::vector<int>& newNumber, size_t& faceAt) {
  ModelBase* base = frame.owner;
  std::vector<uint8_t> verts;
  std::unordered_map<std::string, uint32_t> seen;
  int count = 0;
  for (int k = 0; k < mesh.faceCount; ++k, ++faceAt) {
    for (int c = 0; c < 3; ++c) {
      std::string bytes(reinterpret_cast<const char*>(mesh.Vertex(mesh.faces[k].vertex[c])), mesh.vertexUnit);
      uint32_t n = static_cast<uint32_t>(newNumber[corners[faceAt * 3 + c]]);
      std::memcpy(&bytes[4], &n, 4);
      auto [it, fresh] = seen.emplace(bytes, count);
      if (fresh) {
        verts.insert(verts.end(), bytes.begin(), bytes.end());
        ++count;
      }
      mesh.faces[k].vertex[c] = it->second;
    }
  }
  int oldCount = mesh.vertexCount;
  if (count <= mesh.vertexCount && mesh.vertices) {
    if (!verts.empty()) std::memcpy(mesh.vertices, verts.data(), verts.size());
  } else {
    mesh.ownedVertices = std::move(verts);
    mesh.vertices = mesh.ownedVertices.data();
  }
  mesh.vertexCount = count;
  return AddToCount(frame.vertexCount, count - oldCount) &&
         (!base || AddToCount(base->meshVertexBytes, static_cast<int64_t>(count - oldCount) * mesh.vertexUnit));
}

// A list's vertices renumbered in order of first use by the list's faces, its map and
// renderer vertices replaced when it grows, then its renderer vertices and outline list
// made anew; -1 after logging when the list would pass 65535 vertices.
int RenumberTriangleList(const BaseMesh& mesh, BaseTriangleList& list, int l, ModelBase* base) {
  ReleaseRenderListDevice(list.deviceData);
  std::vector<uint32_t> map;
  std::unordered_map<uint32_t, uint16_t> local;
  int written = 0;
  for (int k = 0; k < mesh.faceCount && written + 2 < list.indexCount; ++k) {
    if (mesh.faces[k].listPosition != l) continue;
    for (int c = 0; c < 3; ++c) {
      uint32_t v = mesh.faces[k].vertex[c];
      auto it = local.find(v);
      if (it == local.end()) {
        if (map.size() >= 65535) {
          LogLine("トライアングルリストのメッシュ頂点インデックス格納用メモリの確保に失敗しました");
          return -1;
        }
        it = local.emplace(v, static_cast<uint16_t>(map.size())).first;
        map.push_back(v);
      }
      list.indices[written++] = it->second;
    }
  }
  int n = static_cast<int>(map.size());
  if (base && !ChangeListVertexCounts(*base, list, n - list.vertexCount)) return REBUILD_COUNT_OVERFLOW;
  if (n > list.vertexCount) {
    list.ownedVertexIndexMap = map;
    list.vertexIndexMap = list.ownedVertexIndexMap.data();
    list.ownedRenderVertices.assign(static_cast<size_t>(n) * list.vertexUnit + 16, 0);
    uintptr_t a = reinterpret_cast<uintptr_t>(list.ownedRenderVertices.data());
    list.renderVertices = list.ownedRenderVertices.data() + ((16 - (a & 15)) & 15);
  } else if (n > 0) {
    std::memcpy(list.vertexIndexMap, map.data(), map.size() * 4);
  }
  list.vertexCount = static_cast<uint16_t>(n);
  BuildTriangleListVertices(list);
  BuildOutlineIndexList(list);
  return 0;
}

// Shapes: every shape vertex is made anew for the new vertices on its positions; the
// normal deltas are dropped. False when the base's shape vertex count would overflow.
bool RemakeShapeVertices(BaseFrame& frame, const ShapeSlots& shapeSlots) {
  ModelBase* base = frame.owner;
  for (int si = 0; si < frame.shapeCount; ++si) {
    BaseShape& shape = frame.shapes[si];
    const auto& slot = shapeSlots[si];
    for (int sm = 0; sm < shape.meshCount; ++sm) {
      BaseShapeMesh& smesh = shape.meshes[sm];
      std::vector<ShapeVertex> fresh;
      const BaseMesh& mesh = *smesh.mesh;
      for (int v = 0; v < mesh.vertexCount; ++v) {
        auto it = slot.find(mesh.Vertex(v)->positionIndex);
        if (it != slot.end()) fresh.push_back(ShapeVertex{static_cast<uint32_t>(v), it->second, Vector3{0, 0, 0}});
      }
      int old = smesh.vertexCount;
      int n = static_cast<int>(fresh.size());
      if (n <= smesh.vertexCount && smesh.vertices) {
        if (n > 0) std::memcpy(smesh.vertices, fresh.data(), fresh.size() * sizeof(ShapeVertex));
      } else {
        smesh.ownedVertices = std::move(fresh);
        smesh.vertices = smesh.ownedVertices.data();
      }
      smesh.vertexCount = n;
      if (!AddToCount(base->shapeVertexTotal, n - old)) return false;
    }
  }
  return true;
}

}  // namespace

int RecalcFrameNormals(BaseFrame& frame, float smoothingAngle) {
  // A frame whose run holds none of its own meshes is left alone, as one without meshes.
  if (std::none_of(frame.meshes, frame.meshes + frame.meshCount,
                   [&frame](const BaseMesh& mesh) { return OwnMesh(frame, mesh); }))
    return 0;
  if (!IsModelSystemStarted()) return -1;
  ModelBase* base = frame.owner;
  float sine, cosine;
  CalcSinCos(smoothingAngle, &sine, &cosine);
  frame.smoothingAngle = smoothingAngle;
  frame.autoNormals = 1;

  FrameFaces ff;
  if (!GatherFaces(frame, ff)) return -1;
  ListCornersAtPositions(ff);
  std::vector<Vector3> idNormal(ff.corners.size(), Vector3{0, 0, 0});
  WalkFans(frame, ff, cosine, idNormal);
  std::vector<int> newNumber;
  int result = StoreFrameNormals(frame, ff.corners, idNormal, newNumber);
  if (result < 0) return result;
  ShapeSlots shapeSlots = GatherShapeSlots(frame);

  size_t faceAt = 0;
  for (int m = 0; m < frame.meshCount; ++m) {
    BaseMesh& mesh = frame.meshes[m];
    if (!OwnMesh(frame, mesh)) continue;
    if (!RemakeMeshVertices(frame, mesh, ff.corners, newNumber, faceAt)) return REBUILD_COUNT_OVERFLOW;
    BuildMeshTangents(mesh);
    for (int l = 0; l < mesh.triangleListCount; ++l) {
      // A damaged run of lists may reach lists of another mesh: their own mesh remakes them.
      if (mesh.triangleLists[l].mesh != &mesh) continue;
      result = RenumberTriangleList(mesh, mesh.triangleLists[l], l, base);
      if (result < 0) return result;
    }
  }

  if (base && frame.shapeCount > 0 && !RemakeShapeVertices(frame, shapeSlots)) return REBUILD_COUNT_OVERFLOW;
  return 1;
}

}  // namespace Kit
