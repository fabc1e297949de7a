// Immediate 3D primitives: billboards, spheres, capsules and triangles in space.
#include <epoxy/gl.h>

#include <cmath>
#include <vector>

#include "platform/kit_math.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/services.h"

namespace Kit {
namespace {

struct PrimVertex {
  float pos[3];
  float normal[3];
  float uv[2];
  float diffuse[4];
  float specular[4];
};

FloatColor Unpack(uint32_t c) {
  return FloatColor{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, 1.0f};
}

Vector3 Add(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Scale(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Normalize(Vector3 v) {
  float l = std::sqrt(Dot(v, v));
  return l > 0 ? Scale(v, 1.0f / l) : Vector3{0, 0, 0};
}

PrimVertex MakeVertex(Vector3 p, Vector3 n, float u, float v, FloatColor d, FloatColor s) {
  return PrimVertex{{p.x, p.y, p.z}, {n.x, n.y, n.z}, {u, v}, {d.r, d.g, d.b, d.a}, {s.r, s.g, s.b, s.a}};
}

struct DrawOptions {
  bool lit = false;
  bool useMaterial = false;
  bool wire = false;
  GLenum mode = GL_TRIANGLES;
  const Scene::ImageTexture* texture = nullptr;
  bool textureAlpha = false;
};

void SetSampler(int filter) { glBindSampler(0, Scene::SamplerFor(filter, 3, 3)); }

int DrawVertices(const std::vector<PrimVertex>& verts, const DrawOptions& o) {
  if (verts.empty()) return 0;
  Scene::FlushPending2D();
  const Scene::ShaderLocations* l = Scene::BeginLitDraw(o.lit);
  if (!l) return -1;
  Scene::BlendTint bt = Scene::CurrentBlendTint();
  bool fogToBlack = false;
  float alpha = Scene::ApplyBlendState(bt.mode, bt.param, fogToBlack);
  Scene::ApplyFogMode(*l, fogToBlack);
  auto clamp255 = [](int v) { return (v < 0 ? 0 : (v > 255 ? 255 : v)) / 255.0f; };
  glUniform4f(l->tint, clamp255(bt.r), clamp255(bt.g), clamp255(bt.b), alpha);
  const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  glUniform4fv(l->world, 3, identity);
  if (o.useMaterial) {
    const PrimitiveMaterial& m = Scene::CurrentPrimitiveMaterial();
    glUniform4f(l->matDiffuse, m.diffuse.r, m.diffuse.g, m.diffuse.b, 1.0f);
    glUniform4f(l->matAmbient, m.ambient.r, m.ambient.g, m.ambient.b, m.ambient.a);
    glUniform4f(l->matSpecular, m.specular.r, m.specular.g, m.specular.b, 1.0f);
    glUniform4f(l->matEmissive, m.emissive.r, m.emissive.g, m.emissive.b, m.emissive.a);
    glUniform1f(l->power, m.power);
  } else {
    glUniform4f(l->matDiffuse, 1, 1, 1, 1);
    glUniform4f(l->matAmbient, 0, 0, 0, 0);
    glUniform4f(l->matSpecular, 0, 0, 0, 0);
    glUniform4f(l->matEmissive, 0, 0, 0, 0);
    glUniform1f(l->power, 0);
  }
  if (o.texture) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, o.texture->texture);
    SetSampler(bt.filter);
    glUniform1i(l->useTexture, 1);
    glUniform1i(l->textureAlpha, o.textureAlpha ? 1 : 0);
  }
  glBindVertexArray(Scene::PrimitiveVertexArray());
  glBindBuffer(GL_ARRAY_BUFFER, Scene::PrimitiveVertexBuffer());
  glBufferData(GL_ARRAY_BUFFER, verts.size() * sizeof(PrimVertex), verts.data(), GL_STREAM_DRAW);
  const GLsizei stride = sizeof(PrimVertex);
  glEnableVertexAttribArray(Scene::ATTR_POSITION);
  glVertexAttribPointer(Scene::ATTR_POSITION, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PrimVertex, pos));
  glEnableVertexAttribArray(Scene::ATTR_NORMAL);
  glVertexAttribPointer(Scene::ATTR_NORMAL, 3, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PrimVertex, normal));
  glEnableVertexAttribArray(Scene::ATTR_UV);
  glVertexAttribPointer(Scene::ATTR_UV, 2, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PrimVertex, uv));
  glEnableVertexAttribArray(Scene::ATTR_DIFFUSE);
  glVertexAttribPointer(Scene::ATTR_DIFFUSE, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PrimVertex, diffuse));
  glEnableVertexAttribArray(Scene::ATTR_SPECULAR);
  glVertexAttribPointer(Scene::ATTR_SPECULAR, 4, GL_FLOAT, GL_FALSE, stride, (void*)offsetof(PrimVertex, specular));
  for (unsigned a = Scene::ATTR_WEIGHTS0; a <= Scene::ATTR_BONES1; ++a) {
    glDisableVertexAttribArray(a);
    glVertexAttrib4f(a, 0, 0, 0, 0);
  }
  if (o.wire) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glDrawArrays(o.mode, 0, static_cast<GLsizei>(verts.size()));
  if (o.wire) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBindVertexArray(0);
  glBindSampler(0, 0);
  return 0;
}

// A capsule from a to b (a sphere when they meet), as triangles with outward normals.
void BuildCapsule(Vector3 a, Vector3 b, float radius, int divisions, FloatColor dif, FloatColor spc,
                  std::vector<PrimVertex>& out) {
  Vector3 axis = Sub(b, a);
  Vector3 w = Normalize(axis);
  if (Dot(w, w) == 0.0f) w = {0, 1, 0};
  Vector3 helper = std::fabs(w.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  Vector3 u = Normalize(Cross(helper, w));
  Vector3 v = Cross(w, u);
  int d = divisions < 1 ? 1 : (divisions > 64 ? 64 : divisions);
  int slices = 4 * (d + 1) < 8 ? 8 : 4 * (d + 1);
  int half = d + 1 < 3 ? 3 : d + 1;  // latitude steps per hemisphere
  // Rings from the pole below a to the pole above b.
  struct Ring {
    Vector3 centre;
    float lat;
  };
  std::vector<Ring> rings;
  const float halfPi = 1.5707964f;
  for (int i = 0; i <= half; ++i) rings.push_back({a, -halfPi + halfPi * i / half});
  for (int i = 0; i <= half; ++i) rings.push_back({b, halfPi * i / half});
  auto point = [&](const Ring& r, int s, Vector3& normal) {
    float lon = 6.2831855f * s / slices;
    float cl = std::cos(r.lat);
    normal = Add(Add(Scale(u, cl * std::cos(lon)), Scale(v, cl * std::sin(lon))), Scale(w, std::sin(r.lat)));
    return Add(r.centre, Scale(normal, radius));
  };
  for (size_t i = 0; i + 1 < rings.size(); ++i) {
    for (int s = 0; s < slices; ++s) {
      Vector3 n00, n01, n10, n11;
      Vector3 p00 = point(rings[i], s, n00), p01 = point(rings[i], s + 1, n01);
      Vector3 p10 = point(rings[i + 1], s, n10), p11 = point(rings[i + 1], s + 1, n11);
      out.push_back(MakeVertex(p00, n00, 0, 0, dif, spc));
      out.push_back(MakeVertex(p10, n10, 0, 0, dif, spc));
      out.push_back(MakeVertex(p11, n11, 0, 0, dif, spc));
      out.push_back(MakeVertex(p00, n00, 0, 0, dif, spc));
      out.push_back(MakeVertex(p11, n11, 0, 0, dif, spc));
      out.push_back(MakeVertex(p01, n01, 0, 0, dif, spc));
    }
  }
}

// Camera right and up in world space.
void CameraAxes(Vector3& right, Vector3& up) {
  Matrix4x4 v = Scene::ViewMatrix();
  right = {v.m[0][0], v.m[1][0], v.m[2][0]};
  up = {v.m[0][1], v.m[1][1], v.m[2][1]};
}

int DrawPictureQuad(Vector3 position, const float offsets[4][2], const float pictureCorners[4][2], ObjectHandle image,
                    int transparent) {
  Scene::ImageTexture tex;
  if (!Scene::LookupImageTexture(image, tex)) return -1;
  Vector3 right, up;
  CameraAxes(right, up);
  FloatColor white{1, 1, 1, 1};
  PrimVertex corner[4];
  for (int i = 0; i < 4; ++i) {
    Vector3 p = Add(position, Add(Scale(right, offsets[i][0]), Scale(up, offsets[i][1])));
    float pu = pictureCorners[i][0], pv = pictureCorners[i][1];
    float tu = tex.u0 + pu * (tex.u1 - tex.u0);
    float tv = tex.flippedRows ? tex.v1 - pv * (tex.v1 - tex.v0) : tex.v0 + pv * (tex.v1 - tex.v0);
    corner[i] = MakeVertex(p, Vector3{0, 0, 0}, tu, tv, white, white);
  }
  std::vector<PrimVertex> verts = {corner[0], corner[1], corner[2], corner[0], corner[2], corner[3]};
  DrawOptions o;
  o.texture = &tex;
  o.textureAlpha = transparent != 0;
  return DrawVertices(verts, o);
}

}  // namespace

int DrawBillboard(Vector3 position, float centreX, float centreY, float size, float angle, ObjectHandle image,
                  int transparent) {
  Scene::ImageTexture tex;
  if (!Scene::LookupImageTexture(image, tex)) return -1;
  float width = size;
  float height = tex.width > 0 ? size * float(tex.height) / float(tex.width) : size;
  const float picture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  float s, c;
  CalcSinCos(angle, &s, &c);
  float offsets[4][2];
  for (int i = 0; i < 4; ++i) {
    float dx = (picture[i][0] - centreX) * width;
    float dy = (centreY - picture[i][1]) * height;
    // A positive angle turns the picture clockwise on the screen.
    offsets[i][0] = dx * c + dy * s;
    offsets[i][1] = -dx * s + dy * c;
  }
  return DrawPictureQuad(position, offsets, picture, image, transparent);
}

int DrawBillboardQuad(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      ObjectHandle image, int transparent) {
  const float picture[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const float offsets[4][2] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  return DrawPictureQuad(position, offsets, picture, image, transparent);
}

int DrawSphere(Vector3 centre, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
               int filled) {
  std::vector<PrimVertex> verts;
  BuildCapsule(centre, centre, radius, divisions, Unpack(diffuseColour), Unpack(specularColour), verts);
  DrawOptions o;
  o.lit = true;
  o.useMaterial = true;
  o.wire = filled == 0;
  return DrawVertices(verts, o);
}

int DrawCapsule(Vector3 a, Vector3 b, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
                int filled) {
  std::vector<PrimVertex> verts;
  BuildCapsule(a, b, radius, divisions, Unpack(diffuseColour), Unpack(specularColour), verts);
  DrawOptions o;
  o.lit = true;
  o.useMaterial = true;
  o.wire = filled == 0;
  return DrawVertices(verts, o);
}

int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled) {
  FloatColor col = Unpack(colour);
  Vector3 n = Normalize(Cross(Sub(b, a), Sub(c, a)));
  std::vector<PrimVertex> verts;
  DrawOptions o;
  if (filled) {
    verts = {MakeVertex(a, n, 0, 0, col, col), MakeVertex(b, n, 0, 0, col, col), MakeVertex(c, n, 0, 0, col, col)};
  } else {
    o.mode = GL_LINES;
    verts = {MakeVertex(a, n, 0, 0, col, col), MakeVertex(b, n, 0, 0, col, col), MakeVertex(b, n, 0, 0, col, col),
             MakeVertex(c, n, 0, 0, col, col), MakeVertex(c, n, 0, 0, col, col), MakeVertex(a, n, 0, 0, col, col)};
  }
  return DrawVertices(verts, o);
}

}  // namespace Kit
