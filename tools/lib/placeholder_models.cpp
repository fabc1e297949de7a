#include "tools/lib/placeholder_models.h"

#include <cmath>

#include "tools/lib/model_writer.h"

namespace Placeholder {

std::string ModelTexturePath(const std::string& modelPath, ModelShape shape) {
  const size_t slash = modelPath.find_last_of('/');
  const std::string folder = modelPath.substr(0, slash + 1);
  if (shape == ModelShape::Plane) return folder + "field_004.png";
  std::string name = modelPath.substr(slash + 1);
  name = name.substr(0, name.find_last_of('.'));
  return folder + name + "_tex.png";
}

namespace {

using namespace ModelWriter;

// One square in the x-z plane, -0.5 to 0.5, facing up: what the floor, the shadow, the
// effect planes and the title-menu plates are drawn with.
Description PlaneModel(const std::string& texture) {
  Description d;
  Frame f;
  f.name = "plane";
  f.positions = {{-0.5f, 0, -0.5f, {}}, {0.5f, 0, -0.5f, {}}, {0.5f, 0, 0.5f, {}}, {-0.5f, 0, 0.5f, {}}};
  f.normals = {{{0, 1, 0}}};
  d.frames.push_back(f);
  Mesh m;
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  for (int v = 0; v < 4; ++v) {
    Vertex vx;
    vx.position = static_cast<uint32_t>(v);
    vx.normal = 0;
    vx.uv = {uv[v][0], uv[v][1]};
    m.vertices.push_back(vx);
  }
  TriangleList l;
  l.map = {0, 1, 2, 3};
  l.indices = {0, 2, 1, 0, 3, 2};
  m.lists.push_back(l);
  d.meshes.push_back(m);
  Material mat;
  mat.name = "plane";
  mat.diffuse = {1, 1, 1, 1};
  mat.emissive = {0.5f, 0.5f, 0.5f, 1};
  mat.diffuseTextures = {0};
  d.materials.push_back(mat);
  Texture t;
  t.name = "plane";
  t.colorPath = texture;
  d.textures.push_back(t);
  return d;
}

// A unit octahedron on a root frame with two child frames, its eight faces spread over
// five materials (the game tints materials 0 to 4 and sets material 3's outline), two
// textures, and one looping animation set that turns the root and moves the children.
// Every such model has the same frame tree, so any motion file attaches to any of them
// by position. A model that glows white shows its picture at the picture's own colour
// wherever it is drawn; the others glow dimly, for lights to shade.
Description SolidModel(const std::string& name, const std::string& texture, bool glowsWhite) {
  Description d;
  Frame root;
  root.name = name;
  const float p[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& q : p) root.positions.push_back({q[0], q[1], q[2], {}});
  const int faces[8][3] = {{0, 2, 4}, {0, 5, 2}, {0, 4, 3}, {0, 3, 5}, {1, 4, 2}, {1, 2, 5}, {1, 3, 4}, {1, 5, 3}};
  for (const auto& f : faces) {
    // Face normal of the outward face.
    float n[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k) {
      for (int c = 0; c < 3; ++c) n[c] += p[f[k]][c];
    }
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    root.normals.push_back({{n[0] / len, n[1] / len, n[2] / len}});
  }
  d.frames.push_back(root);
  for (int c = 0; c < 2; ++c) {
    Frame child;
    child.name = name + (c == 0 ? "_left" : "_right");
    child.parent = 0;
    child.translation = Kit::Vector3{c == 0 ? -1.5f : 1.5f, 0, 0};
    d.frames.push_back(child);
  }
  const float uv[3][2] = {{0, 1}, {1, 1}, {0.5f, 0}};
  for (int material = 0; material < 5; ++material) {
    Mesh m;
    m.frame = 0;
    m.material = material;
    TriangleList l;
    for (int f = material; f < 8; f += 5) {
      for (int k = 0; k < 3; ++k) {
        Vertex vx;
        vx.position = static_cast<uint32_t>(faces[f][k]);
        vx.normal = static_cast<uint32_t>(f);
        vx.uv = {uv[k][0], uv[k][1]};
        l.map.push_back(static_cast<uint32_t>(m.vertices.size()));
        l.indices.push_back(static_cast<uint16_t>(m.vertices.size()));
        m.vertices.push_back(vx);
      }
    }
    m.lists.push_back(l);
    d.meshes.push_back(m);
    Material mat;
    mat.name = name + "_m" + std::to_string(material);
    const float shade = 0.55f + 0.1f * static_cast<float>(material);
    mat.diffuse = {shade, shade, 1.0f, 1};
    mat.ambient = {0.2f, 0.2f, 0.2f, 1};
    mat.emissive = glowsWhite ? Kit::FloatColor{1, 1, 1, 1} : Kit::FloatColor{0.2f, 0.2f, 0.3f, 1};
    mat.diffuseTextures = {material == 1 ? 1 : 0};
    d.materials.push_back(mat);
  }
  for (int t = 0; t < 2; ++t) {
    Texture tex;
    tex.name = name + "_t" + std::to_string(t);
    tex.colorPath = texture;
    d.textures.push_back(tex);
  }
  AnimSet set;
  set.name = name + "_motion";
  set.totalTime = 60.0f;
  const float turn[5] = {0.0f, 0.4f, 0.8f, 0.4f, 0.0f};
  for (int frame = 0; frame < 3; ++frame) {
    Track track;
    track.frame = frame;
    KeySet rotation;
    rotation.keyType = 1;
    rotation.target = 0;
    rotation.startTime = 0.0f;
    rotation.step = 15.0f;
    for (float a : turn) rotation.values.insert(rotation.values.end(), {0.0f, frame == 0 ? a : -a, 0.0f});
    track.keySets.push_back(rotation);
    if (frame > 0) {
      KeySet move;
      move.keyType = 1;
      move.target = 10;
      move.startTime = 0.0f;
      move.step = 15.0f;
      const float x = frame == 1 ? -1.5f : 1.5f;
      for (float a : turn) move.values.insert(move.values.end(), {x, a * 0.5f, 0.0f});
      track.keySets.push_back(move);
    }
    set.tracks.push_back(track);
  }
  d.animSets.push_back(set);
  return d;
}

}  // namespace

std::vector<uint8_t> MakeModelBytes(ModelShape shape, const std::string& path, std::string& whyNot) {
  whyNot.clear();
  const size_t slash = path.find_last_of('/');
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  name = name.substr(0, name.find_last_of('.'));
  const std::string texture = ModelTexturePath(path, shape);
  const std::string textureName = texture.substr(texture.find_last_of('/') + 1);
  // The stages light their scene with no light in it, so a model there shows only its
  // materials' emissive colour times its picture: the heroine, the bosses and the enemies
  // glow white, to be seen at their pictures' colours. The scenery and the props keep
  // their dim glow.
  const bool glowsWhite = OwnerOf(path) != Owner::Other;
  const Description d =
      shape == ModelShape::Plane ? PlaneModel(textureName) : SolidModel(name, textureName, glowsWhite);
  return WriteModelFile(d);
}


}  // namespace Placeholder
