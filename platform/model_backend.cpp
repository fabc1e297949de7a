#include "platform/test_driver.h"
#include "platform/model_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "platform/draw_batch.h"
#include "platform/draw_internal.h"
#include "platform/kit_modules.h"
#include "platform/scene_internal.h"
#include "platform/services.h"

namespace Kit {

namespace {

std::mutex& CallMutex() {
  static std::mutex m;
  return m;
}
std::vector<ModelBackendCall>& Calls() {
  static std::vector<ModelBackendCall> calls;
  return calls;
}
std::atomic<bool> recording{false};
// Only while a test records: the game itself keeps no log of its draw calls.
void Record(const char* name, ObjectHandle handle) {
  if (!recording) return;
  std::lock_guard<std::mutex> lock(CallMutex());
  Calls().push_back(ModelBackendCall{name, handle});
}

std::atomic<bool> shadersAvailable{true};
std::atomic<int> maxTextureSize{8192};
long long meshDrawCount = 0;
long long flushCount = 0;

// One renderer vertex on the device.
struct GpuVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  uint8_t diffuse[4];
  uint8_t specular[4];
  float weights0[4];
  float weights1[4];
  float bones0[4];
  float bones1[4];
};

// The device side of one triangle list.
struct ListDevice {
  GLuint vao = 0, vbo = 0, ibo = 0, outlineIbo = 0;
  int indexCount = 0;
  int outlineCount = 0;
  int vertexCount = 0;
  int vertexType = 0;
  float extent = 0;  // the longest side of the list's box in its own units (draw profile)
  // Free-bone-count lists keep their bind-pose data for CPU skinning.
  std::vector<GpuVertex> source;
  std::vector<float> pairs;  // maxBones (bone, weight) per vertex
  int maxBones = 0;
  std::vector<GpuVertex> skinned;
  // Lists with the same device contents share one copy (see sharedDevices).
  int users = 1;
  std::string shareKey;
};

std::unordered_set<ListDevice*> liveDevices;
// Counts the device copies made and let go, and the switches of mesh runs: a draw prepared
// before holds no longer.
uint64_t deviceChanges = 0;
// Unskinned lists of up to kShareableVertices vertices whose device contents are the same
// (a model file loaded more than once) share one device copy, keyed by those contents, so
// that draws of either gather into one run of instances.
constexpr int kShareableVertices = 4096;
std::unordered_map<std::string, ListDevice*> sharedDevices;

void Unshare(ListDevice* d) {
  if (d->shareKey.empty()) return;
  auto it = sharedDevices.find(d->shareKey);
  if (it != sharedDevices.end() && it->second == d) sharedDevices.erase(it);
}

void DeleteGlObjects(ListDevice& d) {
  if (d.vbo) glDeleteBuffers(1, &d.vbo);
  if (d.ibo) glDeleteBuffers(1, &d.ibo);
  if (d.outlineIbo) glDeleteBuffers(1, &d.outlineIbo);
  if (d.vao) glDeleteVertexArrays(1, &d.vao);
  d.vao = d.vbo = d.ibo = d.outlineIbo = 0;
}

template <typename T>
T Read(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

void SetupAttributes() {
  const GLsizei stride = sizeof(GpuVertex);
  auto attr = [&](unsigned index, int count, GLenum type, bool normalized, size_t offset) {
    glEnableVertexAttribArray(index);
    glVertexAttribPointer(index, count, type, normalized ? GL_TRUE : GL_FALSE, stride, reinterpret_cast<void*>(offset));
  };
  attr(Scene::ATTR_POSITION, 3, GL_FLOAT, false, offsetof(GpuVertex, pos));
  attr(Scene::ATTR_NORMAL, 3, GL_FLOAT, false, offsetof(GpuVertex, normal));
  attr(Scene::ATTR_UV, 2, GL_FLOAT, false, offsetof(GpuVertex, uv));
  attr(Scene::ATTR_DIFFUSE, 4, GL_UNSIGNED_BYTE, true, offsetof(GpuVertex, diffuse));
  attr(Scene::ATTR_SPECULAR, 4, GL_UNSIGNED_BYTE, true, offsetof(GpuVertex, specular));
  attr(Scene::ATTR_WEIGHTS0, 4, GL_FLOAT, false, offsetof(GpuVertex, weights0));
  attr(Scene::ATTR_WEIGHTS1, 4, GL_FLOAT, false, offsetof(GpuVertex, weights1));
  attr(Scene::ATTR_BONES0, 4, GL_FLOAT, false, offsetof(GpuVertex, bones0));
  attr(Scene::ATTR_BONES1, 4, GL_FLOAT, false, offsetof(GpuVertex, bones1));
}

// Builds the device vertices of a triangle list from its renderer vertices and its mesh's
// vertices (texture coordinates and colours).
ListDevice* CreateListDevice(const RenderList& list) {
  auto d = std::make_unique<ListDevice>();
  d->vertexType = list.vertexType;
  d->vertexCount = list.vertexCount;
  std::vector<GpuVertex> verts(list.vertexCount);
  if (list.vertexType == 3) {
    d->maxBones = list.maxBonesPerVertex > 0 ? list.maxBonesPerVertex : 0;
    d->pairs.assign(static_cast<size_t>(list.vertexCount) * d->maxBones * 2, 0.0f);
  }
  for (int i = 0; i < list.vertexCount; ++i) {
    GpuVertex& g = verts[i];
    std::memset(&g, 0, sizeof(g));
    const uint8_t* rv = list.renderVertices ? list.renderVertices + static_cast<size_t>(i) * list.vertexUnit : nullptr;
    if (rv) {
      switch (list.vertexType) {
        case 0:
          std::memcpy(g.pos, rv, 12);
          std::memcpy(g.normal, rv + 16, 12);
          break;
        case 1:
          std::memcpy(g.weights0, rv, 16);
          std::memcpy(g.pos, rv + 16, 12);
          std::memcpy(g.normal, rv + 32, 12);
          for (int k = 0; k < 4; ++k) g.bones0[k] = rv[44 + k];
          break;
        case 2:
          std::memcpy(g.weights0, rv, 16);
          std::memcpy(g.weights1, rv + 16, 16);
          std::memcpy(g.normal, rv + 32, 12);
          for (int k = 0; k < 4; ++k) g.bones0[k] = rv[44 + k];
          std::memcpy(g.pos, rv + 48, 12);
          for (int k = 0; k < 4; ++k) g.bones1[k] = rv[60 + k];
          break;
        default:
          std::memcpy(g.pos, rv, 12);
          std::memcpy(g.normal, rv + 16, 12);
          for (int k = 0; k < d->maxBones; ++k) {
            d->pairs[(static_cast<size_t>(i) * d->maxBones + k) * 2] = static_cast<float>(Read<int32_t>(rv + 32 + 8 * k));
            d->pairs[(static_cast<size_t>(i) * d->maxBones + k) * 2 + 1] = Read<float>(rv + 36 + 8 * k);
          }
          break;
      }
    }
    g.diffuse[0] = g.diffuse[1] = g.diffuse[2] = g.diffuse[3] = 255;
    g.specular[0] = g.specular[1] = g.specular[2] = g.specular[3] = 255;
    if (list.vertexIndexMap && list.meshVertices) {
      uint32_t mv = list.vertexIndexMap[i];
      if (mv < static_cast<uint32_t>(list.meshVertexCount)) {
        const uint8_t* v = list.meshVertices + static_cast<size_t>(mv) * list.meshVertexStride;
        if (list.meshHasUv) std::memcpy(g.uv, v + RENDER_MESH_VERTEX_UV, 8);
        // Stored blue, green, red, alpha.
        const uint8_t* diffuse = v + RENDER_MESH_VERTEX_DIFFUSE;
        const uint8_t* specular = v + RENDER_MESH_VERTEX_SPECULAR;
        g.diffuse[0] = diffuse[2], g.diffuse[1] = diffuse[1], g.diffuse[2] = diffuse[0], g.diffuse[3] = diffuse[3];
        g.specular[0] = specular[2], g.specular[1] = specular[1], g.specular[2] = specular[0];
        g.specular[3] = specular[3];
      }
    }
  }
  float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
  for (size_t i = 0; i < verts.size(); ++i) {
    for (int k = 0; k < 3; ++k) {
      low[k] = i == 0 ? verts[i].pos[k] : std::min(low[k], verts[i].pos[k]);
      high[k] = i == 0 ? verts[i].pos[k] : std::max(high[k], verts[i].pos[k]);
    }
  }
  d->extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
  // Indices that name a vertex beyond the list are dropped with their triangle.
  std::vector<uint16_t> indices, outline;
  auto copyTriangles = [&](const uint16_t* src, int count, std::vector<uint16_t>& out) {
    if (!src) return;
    for (int t = 0; t + 2 < count; t += 3) {
      if (src[t] >= list.vertexCount || src[t + 1] >= list.vertexCount || src[t + 2] >= list.vertexCount) continue;
      out.insert(out.end(), {src[t], src[t + 1], src[t + 2]});
    }
  };
  copyTriangles(list.indices, list.indexCount, indices);
  copyTriangles(list.outlineIndices, list.outlineIndexCount, outline);
  std::string key;
  if (list.vertexType == 0 && list.vertexCount <= kShareableVertices) {
    const size_t counts[3] = {verts.size(), indices.size(), outline.size()};
    key.append(reinterpret_cast<const char*>(counts), sizeof(counts));
    key.append(reinterpret_cast<const char*>(verts.data()), verts.size() * sizeof(GpuVertex));
    key.append(reinterpret_cast<const char*>(indices.data()), indices.size() * 2);
    key.append(reinterpret_cast<const char*>(outline.data()), outline.size() * 2);
    auto it = sharedDevices.find(key);
    if (it != sharedDevices.end()) {
      it->second->users += 1;
      return it->second;
    }
  }
  d->indexCount = static_cast<int>(indices.size());
  d->outlineCount = static_cast<int>(outline.size());
  ++deviceChanges;
  glGenVertexArrays(1, &d->vao);
  glGenBuffers(1, &d->vbo);
  glGenBuffers(1, &d->ibo);
  glBindVertexArray(d->vao);
  glBindBuffer(GL_ARRAY_BUFFER, d->vbo);
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(GpuVertex), verts.data(),
               list.vertexType == 3 ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * 2, indices.data(), GL_STATIC_DRAW);
  SetupAttributes();
  glBindVertexArray(0);
  if (!outline.empty()) {
    glGenBuffers(1, &d->outlineIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->outlineIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, outline.size() * 2, outline.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  }
  if (list.vertexType == 3) {
    d->source = std::move(verts);
    d->skinned = d->source;
  }
  ListDevice* raw = d.release();
  liveDevices.insert(raw);
  if (!key.empty()) {
    raw->shareKey = std::move(key);
    sharedDevices[raw->shareKey] = raw;
  }
  return raw;
}

// One user of a device copy lets go of it; the last one deletes it.
void DropDevice(ListDevice* d) {
  ++deviceChanges;
  if (!d->vao) Unshare(d);  // a copy whose GL objects are gone is not handed out again
  if (--d->users > 0) return;
  Unshare(d);
  liveDevices.erase(d);
  DeleteGlObjects(*d);
  delete d;
}

// The list's device copy when it has one with live GL objects, else nullptr.
ListDevice* ExistingDeviceOf(const RenderList& list) {
  auto* d = static_cast<ListDevice*>(*list.device);
  return d && d->vao ? d : nullptr;
}

ListDevice* DeviceOf(const RenderList& list) {
  auto* d = static_cast<ListDevice*>(*list.device);
  if (d && d->vao) return d;
  if (d) {
    // GL objects went with an earlier context; make them again.
    DropDevice(d);
    *list.device = nullptr;
  }
  *list.device = CreateListDevice(list);
  return static_cast<ListDevice*>(*list.device);
}

// The model being drawn. `loc` is set once a mesh of it is drawn on its own (skinned or
// outlined): the shader's state is then that model's.
struct DrawState {
  bool drawing = false;
  ObjectHandle model = -1;
  const Scene::ShaderLocations* loc = nullptr;
  Scene::LitVariant variant;  // the program `loc` belongs to
  Scene::BlendTint tint;
};
DrawState current;

// ---- Runs of mesh instances ----
// Unskinned triangle lists without an outline are not drawn at once: consecutive draws of
// one triangle list in one state (blend, material colours, texture, UV rows) gather into a
// run drawn with one instanced GL call, each instance with its world matrix and tint. The
// instances are drawn in the order they were asked for, so the picture is the one separate
// draws would give. The run is drawn out like the kit's other batches: when the next draw
// needs another state and whenever the kit needs the picture up to date.
struct MeshRunState {
  GLuint vao;
  GLint indexCount;
  GLuint texture;
  GLuint sampler;
  int textured;
  int blendMode;
  int blendParam;
  int vertexColour;
  float diffuse[4], specular[4], ambient[4], emissive[4];
  float power;
  float uvRow0[3], uvRow1[3];
  float extent;  // the list's (draw profile)
  // Every field is four bytes wide: no padding, so the bytes compare.
  bool operator==(const MeshRunState& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};

struct MeshInstance {
  float world[12];  // the rows of the world matrix
  float tint[4];    // draw tint, and blend strength times opacity
};

void DrawMeshRun();
DrawBatch<MeshRunState, MeshInstance> meshRun(DrawMeshRun, 4096);
GLuint instanceBuffer = 0;
bool meshRunsOn = true;

// Meshes drawn into runs, as they were prepared: a mesh drawn again in the same look takes
// its run state from here and only its world matrix and tint anew. An entry holds while the
// pictures, device copies and drawing switches it was made under stay as they were.
struct PreparedMesh {
  const void* key = nullptr;
  uint64_t look = 0;
  bool suppressed = false;
  uint64_t imageSources = 0;
  uint64_t imageReleases = 0;
  uint64_t devices = 0;
  MeshRunState state;
  float strength = 1.0f;  // blend strength times opacity
};
constexpr int kPreparedMeshes = 64;
PreparedMesh preparedMeshes[kPreparedMeshes];

PreparedMesh& PreparedSlot(const void* key) {
  return preparedMeshes[(reinterpret_cast<uintptr_t>(key) >> 4) % kPreparedMeshes];
}

constexpr unsigned kInstanceAttributes[4] = {Scene::ATTR_WORLD0, Scene::ATTR_WORLD1, Scene::ATTR_WORLD2,
                                             Scene::ATTR_TINT};

void SetMaterialUniforms(const Scene::ShaderLocations& l, const MeshRunState& s) {
  glUniform4fv(l.matDiffuse, 1, s.diffuse);
  glUniform4fv(l.matSpecular, 1, s.specular);
  glUniform4fv(l.matAmbient, 1, s.ambient);
  glUniform4fv(l.matEmissive, 1, s.emissive);
  glUniform1f(l.power, s.power);
  if (s.textured) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.texture);
    glBindSampler(0, s.sampler);
  }
  glUniform3fv(l.uvRow0, 1, s.uvRow0);
  glUniform3fv(l.uvRow1, 1, s.uvRow1);
}

// Lists drawn with vertex colours read them per vertex; the others take white.
void SetVertexColourArrays(bool vertexColour) {
  if (vertexColour) {
    glEnableVertexAttribArray(Scene::ATTR_DIFFUSE);
    glEnableVertexAttribArray(Scene::ATTR_SPECULAR);
  } else {
    glDisableVertexAttribArray(Scene::ATTR_DIFFUSE);
    glDisableVertexAttribArray(Scene::ATTR_SPECULAR);
    glVertexAttrib4f(Scene::ATTR_DIFFUSE, 1, 1, 1, 1);
    glVertexAttrib4f(Scene::ATTR_SPECULAR, 1, 1, 1, 1);
  }
}

// The draw profile's kind of a mesh of the given size drawn through a world matrix (rows):
// scenery when it spans 1900 units or more (ground patches, panels, floors, the sky; the
// enemies, the heroine and the bosses' pieces are smaller).
int MeshDrawKind(float extent, const float* world) {
  float scale = 0;
  for (int r = 0; r < 3; ++r) {
    const float* row = world + r * 4;
    scale = std::max(scale, std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]));
  }
  constexpr float kSceneryExtent = 1900.0f;
  return extent * scale >= kSceneryExtent ? TestDriver::DRAW_KIND_SCENERY : TestDriver::DRAW_KIND_MODELS;
}

// The program a mesh's look needs (model textures always count their alpha).
Scene::LitVariant MeshVariant(const MeshRunState& s) {
  Scene::LitVariant v;
  v.textured = s.textured != 0;
  v.textureAlpha = true;
  v.blendMode = s.blendMode;
  v.specular = s.power > 0.0f;
  return v;
}

void DrawMeshRun() {
  // With drawing kept off the GL the run was gathered as usual and is dropped here.
  const MeshRunState& s = meshRun.RunState();
  const Scene::ShaderLocations* l =
      meshRun.Empty() || TestDriver::DrawingSuppressed() ? nullptr : Scene::BeginLitDraw(true, MeshVariant(s));
  if (l) {
    bool fogToBlack = false;
    Scene::ApplyBlendState(s.blendMode, s.blendParam, fogToBlack);
    SetMaterialUniforms(*l, s);
    glUniform1i(l->skinMode, 3);
    glFrontFace(GL_CW);
    if (!instanceBuffer) glGenBuffers(1, &instanceBuffer);
    glBindVertexArray(s.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    const GrowingBuffer<MeshInstance>& instances = meshRun.Vertices();
    glBufferData(GL_ARRAY_BUFFER, instances.Size() * sizeof(MeshInstance), instances.Data(), GL_STREAM_DRAW);
    for (int k = 0; k < 4; ++k) {
      glEnableVertexAttribArray(kInstanceAttributes[k]);
      glVertexAttribPointer(kInstanceAttributes[k], 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            reinterpret_cast<void*>(k * 4 * sizeof(float)));
      glVertexAttribDivisor(kInstanceAttributes[k], 1);
    }
    SetVertexColourArrays(s.vertexColour != 0);
    glDisable(GL_CULL_FACE);
    if (drawProfileOn) BeginProfiledDraw(MeshDrawKind(s.extent, instances.Data()[0].world));
    glDrawElementsInstanced(GL_TRIANGLES, s.indexCount, GL_UNSIGNED_SHORT, nullptr,
                            static_cast<GLsizei>(instances.Size()));
    EndProfiledDraw();
    ++meshDrawCount;
    CountGlDrawCall();
    // The list's vertex array goes back to what single draws expect.
    for (unsigned attribute : kInstanceAttributes) {
      glVertexAttribDivisor(attribute, 0);
      glDisableVertexAttribArray(attribute);
    }
    glBindVertexArray(0);
    glBindSampler(0, 0);
    glFrontFace(GL_CCW);
    glUniform1i(l->skinMode, 0);
  }
  meshRun.Drawn();
  // The shader's state is no longer that of the model being drawn.
  current.loc = nullptr;
}

bool SameVariant(const Scene::LitVariant& a, const Scene::LitVariant& b) {
  return a.textured == b.textured && a.textureAlpha == b.textureAlpha && a.blendMode == b.blendMode &&
         a.outline == b.outline && a.specular == b.specular;
}

// Makes the shader's state that of the model being drawn in the variant's program, after
// drawing out the pending run.
const Scene::ShaderLocations* BeginSingleDraw(const Scene::LitVariant& variant) {
  FlushGraphicsBatch();
  if (!current.loc || !SameVariant(current.variant, variant)) {
    current.loc = Scene::BeginLitDraw(true, variant);
    current.variant = variant;
    glFrontFace(GL_CW);
  }
  return current.loc;
}


const Transform3x4* BoneMatrix(const RenderMeshDraw& mesh, int bone) {
  if (bone < 0 || bone >= mesh.boneCount || !mesh.bones) return nullptr;
  return mesh.bones[bone];
}

void UploadBones(const RenderMeshDraw& mesh, const RenderList& list) {
  static float rows[Scene::MAX_SHADER_BONES * 12];
  std::memset(rows, 0, sizeof(rows));
  int count = list.usedBoneCount;
  if (count > Scene::MAX_SHADER_BONES - 1) count = Scene::MAX_SHADER_BONES - 1;
  for (int s = 0; s < count; ++s) {
    const Transform3x4* m = BoneMatrix(mesh, list.usedBones[s]);
    if (m) std::memcpy(&rows[s * 12], m->m, 48);
  }
  // Slot usedBoneCount stands for a bone the list does not name: a zero matrix.
  glUniform4fv(current.loc->bones, (count + 1) * 3, rows);
}

void SkinOnCpu(const RenderMeshDraw& mesh, ListDevice& d) {
  for (int i = 0; i < d.vertexCount; ++i) {
    const GpuVertex& src = d.source[i];
    GpuVertex& dst = d.skinned[i];
    float m[3][4] = {};
    const float* pairs = &d.pairs[static_cast<size_t>(i) * d.maxBones * 2];
    if (d.maxBones > 0 && pairs[1] == 1.0f) {
      if (const Transform3x4* b = BoneMatrix(mesh, static_cast<int>(pairs[0]))) std::memcpy(m, b->m, 48);
    } else {
      for (int k = 0; k < d.maxBones; ++k) {
        int bone = static_cast<int>(pairs[k * 2]);
        if (bone < 0) break;
        float w = pairs[k * 2 + 1];
        const Transform3x4* b = BoneMatrix(mesh, bone);
        if (!b || w == 0.0f) continue;
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 4; ++c) m[r][c] += w * b->m[r][c];
      }
    }
    const float* p = src.pos;
    const float* n = src.normal;
    for (int r = 0; r < 3; ++r) {
      dst.pos[r] = m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3];
      dst.normal[r] = m[r][0] * n[0] + m[r][1] * n[1] + m[r][2] * n[2];
    }
  }
  glBindBuffer(GL_ARRAY_BUFFER, d.vbo);
  glBufferData(GL_ARRAY_BUFFER, d.skinned.size() * sizeof(GpuVertex), d.skinned.data(), GL_STREAM_DRAW);
}

int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Model vertex arrays leave the tint attribute off: every vertex of a mesh takes the draw
// tint and the blend strength.
void InstanceTint(float strength, float out[4]) {
  const Scene::BlendTint& t = current.tint;
  out[0] = Clamp255(t.r) / 255.0f;
  out[1] = Clamp255(t.g) / 255.0f;
  out[2] = Clamp255(t.b) / 255.0f;
  out[3] = strength;
}

}  // namespace

int PrepareModelShaders() { return shadersAvailable ? 0 : -1; }

int SetupModelBaseDeviceBuffers(ObjectHandle baseHandle, int allLists, int background) {
  // Device buffers are made at each list's first draw, on the main thread.
  Record("SetupModelBaseDeviceBuffers", baseHandle);
  return 0;
}

void ReleaseModelBaseDeviceBuffers(ObjectHandle baseHandle) { Record("ReleaseModelBaseDeviceBuffers", baseHandle); }

void ReleaseRenderListDevice(void*& device) {
  if (!device) return;
  auto* d = static_cast<ListDevice*>(device);
  // A pending run may still draw this list.
  if (IsPendingBatch(DrawMeshRun)) FlushGraphicsBatch();
  DropDevice(d);
  device = nullptr;
}

int SetupModelDeviceBuffers(ObjectHandle model) {
  Record("SetupModelDeviceBuffers", model);
  return 0;
}

void ReleaseModelDeviceBuffers(ObjectHandle model) { Record("ReleaseModelDeviceBuffers", model); }

bool RendererOffersBatchDraw() { return true; }

void PrepareModelBatchData(ObjectHandle baseHandle) { Record("PrepareModelBatchData", baseHandle); }

void SetupModelPhysics(ObjectHandle model) { Record("SetupModelPhysics", model); }
void ReleaseModelPhysics(ObjectHandle model) { Record("ReleaseModelPhysics", model); }

// A pending run of mesh instances keeps gathering: each instance took its whole state when
// it was drawn, and the run is drawn out before anything else draws.
void FlushBatchedVertices() {
  ++flushCount;
  if (!IsPendingBatch(DrawMeshRun)) FlushGraphicsBatch();
}

long long BatchedVertexFlushCount() { return flushCount; }
// Batched model drawing is never switched on, so nothing waits here.
void FlushModelDrawBatch() {}

void ApplyShapesToModelVertices(ObjectHandle model) {
  // No model of this game carries shapes; their vertices are drawn as loaded.
  Record("ApplyShapesToModelVertices", model);
}

void PrepareModelDrawState(ObjectHandle model) {
  Record("PrepareModelDrawState", model);
  current.drawing = true;
  current.model = model;
  current.loc = nullptr;
  current.tint = Scene::CurrentBlendTint();
}

int IsBoxOutsideViewFrustum(const Vector3 corners[8]) { return Scene::IsBoxOutsideView(corners) ? 1 : 0; }

int IsPlacedBoxOutsideViewFrustum(const Transform3x4& world, Vector3 boxMin, Vector3 boxMax) {
  const int side = Scene::BoxSideOfView(world, boxMin, boxMax);
  return side < 0 ? 1 : (side > 0 ? 0 : -1);
}

void DrawModelMeshOnDevice(const RenderMeshDraw& mesh) {
  if (!current.drawing || !Scene::LitProgramReady()) return;
  Record("DrawModelMeshOnDevice", static_cast<ObjectHandle>(mesh.meshIndex));
  // With drawing kept off the GL, meshes are still gathered into runs (which are dropped
  // when drawn out), but no device buffer or sampler is made and nothing is drawn alone.
  const bool suppressed = TestDriver::DrawingSuppressed();

  MeshRunState state;
  std::memset(&state, 0, sizeof(state));
  state.blendMode = mesh.blendMode;
  state.blendParam = Clamp255(mesh.blendParam);
  state.vertexColour = mesh.usesVertexColor ? 1 : 0;
  const float strength = Scene::BlendStrengthAlpha(state.blendMode, state.blendParam) * mesh.opacity;
  float tint[4];
  InstanceTint(strength, tint);

  std::memcpy(state.diffuse, &mesh.diffuse, sizeof(state.diffuse));
  std::memcpy(state.specular, &mesh.specular, sizeof(state.specular));
  std::memcpy(state.ambient, &mesh.ambient, sizeof(state.ambient));
  std::memcpy(state.emissive, &mesh.emissive, sizeof(state.emissive));
  state.power = mesh.power;

  float scaleU = 1.0f, scaleV = 1.0f;
  Scene::ImageTexture it;
  if (mesh.image >= 0 && Scene::LookupImageTexture(mesh.image, it)) {
    state.textured = 1;
    state.texture = it.texture;
    state.sampler = suppressed ? Scene::SamplerIfMade(mesh.filter, mesh.addressU, mesh.addressV)
                               : Scene::SamplerFor(mesh.filter, mesh.addressU, mesh.addressV);
    scaleU = mesh.scaleU;
    scaleV = mesh.scaleV;
  }

  // Texture coordinates (u, v, 1) taken as a row vector through the UV matrix.
  const Matrix4x4& uv = mesh.uvMatrix;
  const float uvRow0[3] = {scaleU * uv.m[0][0], scaleV * uv.m[1][0], uv.m[2][0]};
  const float uvRow1[3] = {scaleU * uv.m[0][1], scaleV * uv.m[1][1], uv.m[2][1]};
  std::memcpy(state.uvRow0, uvRow0, sizeof(uvRow0));
  std::memcpy(state.uvRow1, uvRow1, sizeof(uvRow1));

  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  const float* world = mesh.world ? &mesh.world->m[0][0] : identity;
  bool outlineOn = mesh.outlineWidth > 1e-6f || mesh.outlineMinPixelWidth > 1e-6f;
  for (int li = 0; li < mesh.listCount; ++li) {
    const RenderList& list = mesh.lists[li];
    ListDevice* d = suppressed ? ExistingDeviceOf(list) : DeviceOf(list);
    if (!d || d->indexCount == 0) continue;
    const bool outline = outlineOn && d->outlineIbo && d->outlineCount > 0;
    if (list.vertexType == 0 && !outline && meshRunsOn) {
      state.vao = d->vao;
      state.indexCount = d->indexCount;
      state.extent = d->extent;
      MeshInstance& instance = *meshRun.Append(state, 1, 0, OrderFreeKindOf(state.blendMode)).vertices;
      std::memcpy(instance.world, world, sizeof(instance.world));
      std::memcpy(instance.tint, tint, sizeof(instance.tint));
      // A one-list mesh whose whole state is known (a sampler not made yet is not) can be
      // drawn again from here.
      if (mesh.key && mesh.listCount == 1 && mesh.world && !(state.textured && !state.sampler)) {
        PreparedMesh& p = PreparedSlot(mesh.key);
        p.key = mesh.key;
        p.look = mesh.look;
        p.suppressed = suppressed;
        p.imageSources = Scene::ImageTextureSourceChanges();
        p.imageReleases = ImageReleaseCount();
        p.devices = deviceChanges;
        p.state = state;
        p.strength = strength;
      }
      continue;
    }
    // Skinned and outlined lists are drawn on their own.
    if (suppressed) continue;
    const Scene::LitVariant variant = MeshVariant(state);
    const Scene::ShaderLocations* loc = BeginSingleDraw(variant);
    if (!loc) return;
    bool fogToBlack = false;
    Scene::ApplyBlendState(state.blendMode, state.blendParam, fogToBlack);
    glVertexAttrib4fv(Scene::ATTR_TINT, tint);
    if (list.vertexType == 3) SkinOnCpu(mesh, *d);
    // The material and the skinning, for the program in use.
    auto setListUniforms = [&](const Scene::ShaderLocations& l) {
      SetMaterialUniforms(l, state);
      if (list.vertexType == 1 || list.vertexType == 2) {
        glUniform1i(l.skinMode, list.vertexType);
        UploadBones(mesh, list);
      } else {
        glUniform1i(l.skinMode, 0);
        glUniform4fv(l.world, 3, list.vertexType == 3 ? identity : world);
      }
    };
    setListUniforms(*loc);
    glBindVertexArray(d->vao);
    SetVertexColourArrays(mesh.usesVertexColor);
    glDisable(GL_CULL_FACE);
    const int profileKind = drawProfileOn ? MeshDrawKind(d->extent, world) : 0;
    BeginProfiledDraw(profileKind);
    glDrawElements(GL_TRIANGLES, d->indexCount, GL_UNSIGNED_SHORT, nullptr);
    EndProfiledDraw();
    ++meshDrawCount;
    CountGlDrawCall();
    Scene::LitVariant outlined = variant;
    outlined.outline = true;
    const Scene::ShaderLocations* outlineLoc = outline ? BeginSingleDraw(outlined) : nullptr;
    if (outlineLoc) {
      // The toon outline: the outline triangles pushed out along their normals, back
      // faces only, in the outline colour.
      const Scene::ShaderLocations& l = *outlineLoc;
      setListUniforms(l);
      float minPixels = mesh.outlineMinPixelWidth < 1e-7f ? 1.125f : mesh.outlineMinPixelWidth;
      const FloatColor& c = mesh.outlineColor;
      glUniform4f(l.outlineColor, c.r, c.g, c.b, c.a);
      glUniform1f(l.outlineWorld, mesh.outlineWidth);
      glUniform1f(l.outlinePixels, minPixels);
      glEnable(GL_CULL_FACE);
      glCullFace(GL_FRONT);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->outlineIbo);
      BeginProfiledDraw(profileKind);
      glDrawElements(GL_TRIANGLES, d->outlineCount, GL_UNSIGNED_SHORT, nullptr);
      EndProfiledDraw();
      CountGlDrawCall();
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, d->ibo);
      glDisable(GL_CULL_FACE);
      glUniform1f(l.outlineWorld, 0);
      glUniform1f(l.outlinePixels, 0);
    }
    glBindVertexArray(0);
  }
}

bool DrawModelMeshAgain(const void* key, uint64_t look, int meshIndex, const Transform3x4& world) {
  if (!key || !current.drawing || !meshRunsOn) return false;
  const PreparedMesh& p = PreparedSlot(key);
  if (p.key != key || p.look != look || p.devices != deviceChanges ||
      p.suppressed != TestDriver::DrawingSuppressed() || p.imageSources != Scene::ImageTextureSourceChanges() ||
      p.imageReleases != ImageReleaseCount() || !Scene::LitProgramReady()) {
    return false;
  }
  Record("DrawModelMeshOnDevice", static_cast<ObjectHandle>(meshIndex));
  MeshInstance& instance = *meshRun.Append(p.state, 1, 0, OrderFreeKindOf(p.state.blendMode)).vertices;
  std::memcpy(instance.world, &world.m[0][0], sizeof(instance.world));
  InstanceTint(p.strength, instance.tint);
  return true;
}

void FinishModelDrawState() {
  Record("FinishModelDrawState", current.drawing ? current.model : -1);
  if (current.loc) {
    // A mesh was drawn on its own: the GL state goes back to the kit's defaults.
    glBindVertexArray(0);
    glBindSampler(0, 0);
    glDisable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
  }
  current = DrawState{};
}

void ShutdownModelRenderer() {
  ++deviceChanges;
  meshRun.Drawn();
  if (instanceBuffer) glDeleteBuffers(1, &instanceBuffer);
  instanceBuffer = 0;
  for (ListDevice* d : liveDevices) DeleteGlObjects(*d);
  sharedDevices.clear();
  // The records stay with their triangle lists and are made again at the next draw.
}

long long ModelMeshDrawCount() { return meshDrawCount; }

int GetMaxTextureSize() { return maxTextureSize; }

void RecordModelBackendCalls(bool on) { recording = on; }

std::vector<ModelBackendCall> GetModelBackendCalls() {
  std::lock_guard<std::mutex> lock(CallMutex());
  return Calls();
}

void ClearModelBackendCalls() {
  std::lock_guard<std::mutex> lock(CallMutex());
  Calls().clear();
}

void SetModelShadersAvailable(bool available) { shadersAvailable = available; }
void SetMaxTextureSize(int pixels) { maxTextureSize = pixels; }

void SetModelMeshRuns(bool on) {
  FlushGraphicsBatch();
  ++deviceChanges;
  meshRunsOn = on;
}

}  // namespace Kit
