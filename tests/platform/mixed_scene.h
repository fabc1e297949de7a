// A 3D scene that goes through every kind of primitive and every setting a run of them
// depends on: blend modes and strengths, tints, filters, textures with and without alpha,
// depth switches, lighting, fog, materials, wire frames, a model draw, 2D drawing and a
// render target in between. Drawn with the kit's own image, blend and tint sources.
#pragma once
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "model/model.h"
#include "model/model_draw.h"
#include "model/model_settings.h"
#include "platform/drawing.h"
#include "platform/image_codec.h"
#include "platform/scene.h"
#include "tools/lib/image_files.h"
#include "tools/lib/model_writer.h"

namespace mixed_scene {

// A hard-edged checker without alpha.
inline Kit::RgbaImage Checker(int side) {
  Kit::RgbaImage p;
  p.width = p.height = side;
  p.pixels.resize(static_cast<size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      uint8_t* q = p.Pixel(x, y);
      bool on = ((x / 2) + (y / 2)) % 2 == 0;
      q[0] = on ? 230 : 30;
      q[1] = on ? 90 : 200;
      q[2] = on ? 40 : 250;
      q[3] = 255;
    }
  }
  return p;
}

// A one-quad model facing -Z, written to a file and loaded through the kit.
inline Kit::ObjectHandle LoadQuadModel(const std::string& name) {
  ModelWriter::Description d = ModelWriter::MakeTwoFrameQuads();
  d.frames.resize(1);
  d.meshes.resize(1);
  d.frames[0].normals = {{{0, 0, -1}}};
  d.meshes[0].lists[0].indices = {0, 3, 2, 0, 2, 1};
  std::filesystem::path path = std::filesystem::temp_directory_path() / name;
  std::vector<uint8_t> bytes = ModelWriter::WriteModelFile(d);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return Kit::LoadModelFile(path.string().c_str());
}

struct Assets {
  Kit::ObjectHandle disc = -1, checker = -1, part = -1, target = -1, model = -1;
};

inline Assets MakeAssets(const std::string& modelName) {
  Assets a;
  a.disc = Kit::CreateImageFromRgba(TestImages::SoftDisc(16));
  a.checker = Kit::CreateImageFromRgba(Checker(8));
  a.part = Kit::CreateSubImage(4, 0, 8, 16, a.disc);
  a.target = Kit::CreateRenderTarget(256, 128);
  a.model = LoadQuadModel(modelName);
  return a;
}

// Draws the scene on the screen (cleared first) and leaves it unpresented. Every setting
// it uses is set first, so that drawing it twice gives the same picture.
inline void Draw(const Assets& a) {
  using Kit::Vector3;
  Kit::SetTextureFilter(1);
  Kit::SetDrawTint(255, 255, 255);
  Kit::EnableFog(0);
  Kit::EnableLighting(1);
  // Into the render target first: a few billboards under its own camera.
  Kit::SelectRenderTarget(a.target);
  Kit::SetCameraClipRange(10, 10000);
  Kit::SetClearColor(20, 0, 40);
  Kit::ClearRenderTarget();
  Kit::SetCameraFieldOfView(1.0f);
  Kit::SetCameraLookAt({0, 0, -300}, {0, 0, 0});
  Kit::EnableDepthTest3D(0);
  Kit::EnableDepthWrite3D(0);
  Kit::SetBlendMode(Kit::BLEND_ADD, 200);
  for (int i = 0; i < 12; ++i) Kit::DrawBillboard({i * 20.0f - 110, 0, 0}, 0.5f, 0.5f, 60, i * 0.3f, a.disc, 1);
  Kit::SelectRenderTarget(-2);

  Kit::SetClearColor(30, 40, 50);
  Kit::ClearRenderTarget();
  Kit::SetCameraFieldOfView(0.55f);
  Kit::SetCameraClipRange(10, 10000);
  Kit::SetCameraLookAt({0, 150, -900}, {0, 0, 600});
  Kit::EnableLighting(1);
  Kit::EnableDefaultLight(1);
  Kit::MakeDefaultLightDirectional({0.5f, -1, 0.7f});
  Kit::SetDefaultLightDiffuse({0.9f, 0.8f, 0.7f, 1});
  Kit::CreatePointLight({300, 200, 200}, 1500, 1, 0.001f, 0);
  Kit::EnableFog(1);
  Kit::SetFogRgb(60, 70, 90);
  Kit::SetFogRange(800, 3500);
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(1);

  // Lit capsules and spheres under two materials, some as wire frames.
  Kit::SetBlendMode(Kit::BLEND_NONE, 255);
  Kit::SetDrawTint(255, 255, 255);
  Kit::SetPrimitiveMaterial({{0.8f, 0.7f, 0.6f, 1}, {0.3f, 0.3f, 0.3f, 1}, {1, 1, 1, 1}, {0.05f, 0, 0.1f, 1}, 12});
  for (int i = 0; i < 10; ++i) {
    float x = i * 120.0f - 540;
    Kit::DrawCapsule({x, -100, 800}, {x + 40, 100, 900 + i * 60.0f}, 35, 1 + i % 4,
                     Kit::MakePackedColor(255, 128 + i * 12, 200), Kit::MakePackedColor(200, 255, 255), 1);
  }
  Kit::DrawSphere({-300, 250, 1400}, 120, 12, 0xFFFFFF, 0xFFFFFF, 0);
  Kit::SetPrimitiveMaterial({{0, 0, 0, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0.2f, 0.1f, 1}, 0});
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 255);
  Kit::DrawCapsule({-500, 300, 2000}, {500, 350, 2600}, 30, 1, 0xFFFFFF, 0xFFFFFF, 1);
  Kit::DrawSphere({400, 250, 1200}, 90, 6, 0xFFFFFF, 0xFFFFFF, 1);

  // The model, lit, between the primitives.
  Kit::SetModelScale(a.model, {300, 300, 300});
  Kit::SetModelPosition(a.model, {-200, -150, 1100});
  Kit::DrawModel(a.model);

  // Triangles in space: filled and wire, unlit.
  Kit::SetBlendMode(Kit::BLEND_NONE, 255);
  Kit::DrawTriangleInSpace({-600, -300, 1500}, {-400, 100, 1500}, {-200, -300, 1700}, Kit::MakePackedColor(255, 255, 0), 1);
  Kit::DrawTriangleInSpace({200, -300, 1000}, {400, 0, 1100}, {600, -300, 1000}, Kit::MakePackedColor(0, 255, 128), 0);

  // Additive sparkles: depth test on, depth write off, strength and tint change per sparkle.
  Kit::EnableDepthWrite3D(0);
  Kit::SetTextureFilter(1);
  for (int i = 0; i < 300; ++i) {
    Kit::SetBlendMode(Kit::BLEND_ADD, 40 + (i * 7) % 216);
    Kit::SetDrawTint(128 + (i * 13) % 128, 255 - (i * 5) % 200, 64 + (i * 11) % 192);
    float t = i * 0.37f;
    Vector3 p{std::cos(t) * (200 + i), std::sin(t * 1.3f) * 200, 500 + i * 6.0f};
    Kit::DrawBillboard(p, 0.5f, 0.5f, 30 + (i % 9) * 8 - (i % 17 == 0 ? 60 : 0), t, a.disc, 1);
  }
  // 2D drawing in the middle of the 3D runs.
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 180);
  Kit::SetDrawTint(255, 255, 255);
  Kit::DrawImageRotated(100, 100, 3.0, 0.4, a.disc, 1);
  Kit::DrawRectangle(20, 600, 300, 640, Kit::MakePackedColor(200, 30, 30), 1);
  // Smoke-like quads: subtractive, then alpha, nearest filter, the checker and a sub-image.
  Kit::SetTextureFilter(0);
  for (int i = 0; i < 40; ++i) {
    Kit::SetBlendMode(i < 20 ? Kit::BLEND_SUBTRACT : Kit::BLEND_ALPHA, 60 + i * 4);
    Kit::SetDrawTint(64 + i, 64, 48 + i * 2);
    float w = 30 + i * 3.0f, s = 20 + i * 2.0f;
    Kit::DrawBillboardQuad({i * 30.0f - 600, -50 + (i % 5) * 40.0f, 700 + i * 20.0f}, -w, s, w, s, w, -s, -w, -s,
                           i % 3 == 0 ? a.checker : a.part, i % 2);
  }
  // Depth test off: drawn over everything.
  Kit::EnableDepthTest3D(0);
  Kit::SetBlendMode(Kit::BLEND_ADD, 255);
  Kit::SetDrawTint(20, 255, 20);
  for (int i = 0; i < 20; ++i) Kit::DrawBillboard({i * 50.0f - 500, 300, 900}, 0.5f, 0.5f, 60, 0, a.disc, 1);
  // The filter alone changes.
  Kit::SetTextureFilter(1);
  for (int i = 0; i < 5; ++i) Kit::DrawBillboard({i * 100.0f - 250, 380, 900}, 0.5f, 0.5f, 90, 0, a.disc, 1);
  // Opaque billboards with the checker, tint on, and lighting off for a lit sphere.
  Kit::EnableDepthTest3D(1);
  Kit::EnableDepthWrite3D(1);
  Kit::SetBlendMode(Kit::BLEND_NONE, 10);
  Kit::SetDrawTint(200, 150, 255);
  for (int i = 0; i < 10; ++i) Kit::DrawBillboard({i * 90.0f - 450, -250, 1300}, 0.2f, 0.8f, 70, -0.2f * i, a.checker, 0);
  Kit::EnableLighting(0);
  Kit::SetPrimitiveMaterial({{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0});
  Kit::DrawSphere({0, -300, 1200}, 80, 8, Kit::MakePackedColor(90, 200, 255), 0xFFFFFF, 1);
  Kit::EnableLighting(1);
  // The camera moves: billboards after it face the new camera.
  Kit::SetCameraLookAt({50, 150, -900}, {0, 0, 600});
  Kit::SetDrawTint(255, 255, 255);
  Kit::SetBlendMode(Kit::BLEND_ALPHA, 220);
  for (int i = 0; i < 10; ++i) Kit::DrawBillboard({i * 70.0f - 350, 150, 1000}, 0.5f, 0.5f, 90, 0.1f * i, a.part, 1);
  // The render target's picture drawn into the scene as a billboard, then as a 2D image.
  Kit::DrawBillboard({350, -100, 900}, 0.5f, 0.5f, 300, 0.2f, a.target, 0);
  Kit::SetBlendMode(Kit::BLEND_NONE, 255);
  Kit::DrawImage(1000, 20, a.target, 0);
  Kit::DeleteAllExtraLights();
  Kit::EnableFog(0);
}

}  // namespace mixed_scene
