// The kit's 3D scene side: camera, lights, fog, depth switches, the material of 3D
// primitives, billboards, spheres, capsules and triangles in space.
//
// The world is left-handed with Y up: a camera looking along +Z with +Y up sees +X to
// its right. Blend mode, blend strength and draw tint are the 2D side's settings
// (SetBlendMode, SetDrawTint) and apply to every 3D primitive too.
//
// Primitives are gathered into runs that share their draw state and drawn one GL call a
// run; the picture is the same as if each were drawn at once. A run is drawn out before
// anything that could show or change what lies under it: another kind of drawing (2D,
// models), a target change, a clear, a copy or filter, present, or a change of a 3D
// setting below (setting a value again that is already set keeps the run going).
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace Kit {

FloatColor MakeFloatColor(float r, float g, float b, float a);

// ---- Camera ----
// Near and far clip distances along the view direction.
int SetCameraClipRange(float nearClip, float farClip);
// Eye and target in world units; the up vector is +Y.
int SetCameraLookAt(Vector3 eye, Vector3 target);
// Vertical field of view in radians.
int SetCameraFieldOfView(float fieldOfView);
// Back to the kit's default camera for the screen (called when the screen is selected as
// the draw target).
int ResetCameraToScreenDefault();
// Screen position of a world point on the current draw target: x, y in pixels from the
// top left, z the depth from 0 (near plane) to 1 (far plane). A point behind the eye gets
// z below 0.
Vector3 ProjectWorldToScreen(Vector3 worldPos);

// ---- Lights ----
// Lighting on or off for models and lit primitives (spheres, capsules).
int EnableLighting(int enabled);
int EnableDefaultLight(int enabled);
// Makes the default light a directional light shining along direction.
int MakeDefaultLightDirectional(Vector3 direction);
int SetDefaultLightDirection(Vector3 direction);
int SetDefaultLightDiffuse(FloatColor colour);
// Extra lights (handle kind 11). Attenuation is 1 / (a0 + a1 d + a2 d^2) within range.
ObjectHandle CreatePointLight(Vector3 position, float range, float atten0, float atten1, float atten2);
// Angles are full cone angles in radians: full light inside innerAngle, none outside
// outerAngle.
ObjectHandle CreateSpotLight(Vector3 position, Vector3 direction, float outerAngle, float innerAngle,
                             float range, float atten0, float atten1, float atten2);
int DeleteAllExtraLights();

// ---- Fog (linear, by view depth) ----
int EnableFog(int enabled);
int SetFogRgb(int r, int g, int b);
int SetFogRange(float fogStart, float fogEnd);

// ---- Depth switches for 3D drawing (models and primitives) ----
int EnableDepthTest3D(int enabled);
int EnableDepthWrite3D(int enabled);

// ---- 3D primitives ----
struct PrimitiveMaterial {
  FloatColor diffuse;
  FloatColor ambient;
  FloatColor specular;
  FloatColor emissive;
  float power;
};
// Material of spheres, capsules and triangles: their packed colours are multiplied by
// the material's diffuse and specular colours; the emissive colour is added.
int SetPrimitiveMaterial(const PrimitiveMaterial& material);

// A camera-facing picture. centreX, centreY (0..1 of the picture) land on position; size
// is the picture's width in world units (its height follows the picture's aspect); angle
// turns it in the view plane. transparent: use the picture's alpha.
int DrawBillboard(Vector3 position, float centreX, float centreY, float size, float angle,
                  ObjectHandle image, int transparent);
// A camera-facing picture with free corners, given as (right, up) offsets in the view
// plane from position: top left, top right, bottom right, bottom left of the picture.
int DrawBillboardQuad(Vector3 position, float x1, float y1, float x2, float y2, float x3, float y3,
                      float x4, float y4, ObjectHandle image, int transparent);
// Colours are packed colours (MakePackedColor). filled 0 draws the wire frame.
int DrawSphere(Vector3 centre, float radius, int divisions, uint32_t diffuseColour, uint32_t specularColour,
               int filled);
int DrawCapsule(Vector3 a, Vector3 b, float radius, int divisions, uint32_t diffuseColour,
                uint32_t specularColour, int filled);
int DrawTriangleInSpace(Vector3 a, Vector3 b, Vector3 c, uint32_t colour, int filled);

}  // namespace Kit
