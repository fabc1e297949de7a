// Builds a ModelBase from simple mesh data: the common back half of the kit's readers for
// the other model formats (Metasequoia text, DirectX .x).
#pragma once
#include <string>
#include <vector>

#include "model/model_types.h"

namespace Kit {

struct SimpleMaterial {
  std::string name;  // UTF-8
  FloatColor diffuse{1, 1, 1, 1};
  FloatColor ambient{0, 0, 0, 1};
  FloatColor specular{0, 0, 0, 1};
  FloatColor emissive{0, 0, 0, 1};
  float power = 0.0f;
  std::string texture;  // relative to the model's folder, UTF-8; empty = none
};

struct SimpleFace {
  int corners[3];
  float uv[3][2] = {};
  int normals[3] = {-1, -1, -1};  // into the frame's normals, -1 = none
  int material = 0;
};

struct SimpleFrame {
  std::string name;  // UTF-8
  int parent = -1;   // below the frame's own index
  Transform3x4 local{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}};
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;  // empty: made from the faces
  std::vector<SimpleFace> faces;
  bool visible = true;
};

struct SimpleModel {
  std::vector<SimpleFrame> frames;
  std::vector<SimpleMaterial> materials;
};

// Checks every index, builds the ModelBase (textures loaded against `folder`) and returns
// its handle, or -1 after logging what was wrong.
ObjectHandle BuildModelBaseFromSimple(const SimpleModel& model, const ModelReaderInput& input, bool background,
                                      const char* formatName);

}  // namespace Kit
