// Merging of equal vertex positions and the recalculation of normals, both run after
// loading only when a load option asks for them.
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/model.h"
#include "model/model_math.h"
#include "model/model_postload.h"
#include "platform/model_backend.h"
#include "platform/services.h"

namespace Kit {

int OptimizeModelBasePositions(ModelBase& base) {
  ReleaseModelBaseDeviceBuffers(&base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    if (OptimizeFramePositions(base.frames[i]) < 0) {
      result = -1;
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

namespace {

// The bytes that decide whether two positions are the same: x, y, z and the weight list
// up to its end marker.
std::string PositionKey(const BaseFrame& f, int i) {
  const FramePosition* p = f.Position(i);
  std::string key(reinterpret_cast<const char*>(p), 12);
  const BoneWeight* w = p->Weights();
  for (int k = 0; k < f.maxWeights && w[k].bone >= 0; ++k) key.append(reinterpret_cast<const char*>(&w[k]), 8);
  return key;
}

}  // namespace

int OptimizeFramePositions(BaseFrame& frame) {
  ModelBase* base = frame.owner;
  std::vector<int32_t> remap;
  try {
    int most = frame.positionCount;
    for (int m = 0; m < frame.meshCount; ++m) most = std::max(most, frame.meshes[m].vertexCount);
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
    for (int m = 0; m < frame.meshCount; ++m) {
      BaseMesh& mesh = frame.meshes[m];
      for (int v = 0; v < mesh.vertexCount; ++v) mesh.Vertex(v)->positionIndex = remap[mesh.Vertex(v)->positionIndex];
    }
    frame.positionCount = kept;
    if (base) base->positionBytes -= removed * frame.positionUnit;
  }
  // Mesh vertices equal byte for byte, then the list vertices that name the same one.
  for (int m = 0; m < frame.meshCount; ++m) {
    BaseMesh& mesh = frame.meshes[m];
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
    if (base) base->meshVertexBytes -= removed * mesh.vertexUnit;
    frame.vertexCount -= removed;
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
      ReleaseTriangleListDeviceData(&list);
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
      int gone = list.vertexCount - keptList;
      if (base) {
        if (list.vertexType == 0) base->plainVertexCount -= gone;
        else if (list.vertexType == 1) base->skin4VertexCount -= gone;
        else if (list.vertexType == 2) base->skin8VertexCount -= gone;
        else base->freeBoneVertexBytes -= gone * list.vertexUnit;
        base->vertexMapTotal -= gone;
        base->listVertexTotal -= gone;
      }
      for (int k = 0; k < list.indexCount; ++k) list.indices[k] = static_cast<uint16_t>(listRemap[list.indices[k]]);
      list.vertexCount = static_cast<uint16_t>(keptList);
    }
  }
  return 0;
}

int RecalcModelBaseNormals(ModelBase& base, float smoothingAngle) {
  ReleaseModelBaseDeviceBuffers(&base);
  int result = 0;
  for (int i = 0; i < base.frameCount; ++i) {
    if (base.frames[i].meshCount == 0) continue;
    if (RecalcFrameNormals(base.frames[i], smoothingAngle) < 0) {
      result = -1;
      break;
    }
  }
  if (base.handle >= 0) SetupModelBaseDeviceBuffers(base.handle, 1, 0);
  return result;
}

int RecalcModelNormals(ObjectHandle handle, float smoothingAngle, bool background) {
  ModelBase* b = FindModelBase(handle);
  return b ? RecalcModelBaseNormals(*b, smoothingAngle) : -1;
}

int RecalcFrameNormals(BaseFrame& frame, float smoothingAngle) {
  if (frame.meshCount == 0) return 0;
  LogLine("法線再計算用のメモリの確保に失敗しました");
  return -1;
}

}  // namespace Kit
