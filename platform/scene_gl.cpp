// Camera, lights, fog and depth switches of the 3D scene, and the lit shader that the
// primitives and the model renderer share.
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/draw_internal.h"
#include "platform/drawing.h"
#include "platform/gl_screen.h"
#include "platform/handle_table.h"
#include "platform/kit_math.h"
#include "platform/kit_modules.h"
#include "platform/model_backend.h"
#include "platform/scene.h"
#include "platform/scene_internal.h"
#include "platform/services.h"
#include "platform/system.h"

namespace Kit {

namespace {

// The model system's start and end (handed over from above the kit).
void (*modelSystemStart)() = nullptr;
// Both hooks stay null until SetModelSystemHooks, and the scene then starts and stops without a
// model system.
void (*modelSystemStop)() = nullptr;

// The default light and every extra light use this record; cosOuterHalf and cosInnerHalf are the
// cosines of half the cone angles and matter only for spots (type 2).
struct LightRecord {
  int type = 1;  // 0 directional, 1 point, 2 spot
  Vector3 position{0, 0, 0};
  Vector3 direction{0, 0, 1};
  FloatColor diffuse{1, 1, 1, 1};
  FloatColor specular{1, 1, 1, 1};
  FloatColor ambient{0, 0, 0, 0};
  float range = 1000;
  float atten0 = 1, atten1 = 0, atten2 = 0;
  float cosOuterHalf = -1, cosInnerHalf = 1;
};

// Compared byte by byte by ChangeSetting and ViewProjectionMatrix, so a value set again with the
// same bits counts as unchanged.
struct CameraState {
  Vector3 eye;
  Vector3 target;
  float fov;
  float nearClip;
  float farClip;
};

// distance = 360 / tan(30°) ≈ 623.5, so the eye at (640, 360, -623.5) sees exactly the 720 units
// of height from 0 to 720 on the plane z = 0.
CameraState ScreenDefaultCamera() {
  // Looks straight at the screen plane z = 0 so that a 1280x720 picture fills the view.
  float fov = 1.0471976f;  // 60 degrees
  float distance = 360.0f / std::tan(fov / 2.0f);
  return CameraState{{640.0f, 360.0f, -distance}, {640.0f, 360.0f, 0.0f}, fov, 10.0f, 10000.0f};
}

// The scene's settings; each setter changes them through ChangeSetting, so gathered primitives are
// drawn out first. Depth test and depth write start off.
struct SceneState {
  CameraState camera = ScreenDefaultCamera();
  bool lighting = true;
  bool defaultLightOn = true;
  LightRecord defaultLight;
  bool fogOn = false;
  float fogR = 1, fogG = 1, fogB = 1;
  float fogStart = 0, fogEnd = 10000;
  bool depthTest = false;
  bool depthWrite = false;
  PrimitiveMaterial material{{1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
};

// Reset to these defaults by InitSceneModule.
SceneState scene;
HandleTable<LightRecord> lights(HANDLE_KIND_LIGHT, 4096);
bool sceneReady = false;

bool programReady = false;  // the usual variant could be made
GLuint primitiveVao = 0;
GLuint primitiveVbo = 0;
GLuint primitiveIbo = 0;
GLuint quadIbo = 0;
size_t quadIboQuads = 0;

Scene::ImageTextureSource imageSource = nullptr;
uint64_t viewProjectionChanges = 0;  // ViewProjectionMatrix made anew
// The draw target that SyncCameraWithDrawTarget last saw; -2 is the target that resets the camera
// to ScreenDefaultCamera.
ObjectHandle lastDrawTarget = -2;
constexpr ObjectHandle kNoDrawTarget = -3;  // forces the next sync to reset the camera
// Samplers by SamplerKey, made on first use and deleted at shutdown.
std::map<int, GLuint> samplers;
int lastSamplerKey = -1;  // the last sampler handed out, while it lives
GLuint lastSampler = 0;

// Primitives already gathered were set up under a setting's old value: they are drawn out
// before it changes. Setting the value it already has keeps the run going.
template <typename T>
void ChangeSetting(T& setting, const T& value) {
  // Bytes, not values, are compared: 0.0 and -0.0 count as a change, while a NaN set again with
  // the same bits does not.
  if (std::memcmp(&setting, &value, sizeof(T)) == 0) return;
  FlushGraphicsBatch();
  setting = value;
}

// A white directional light shining along (1, -1, 1), down and away from a camera looking along
// +Z, with an ambient of 0.33.
LightRecord MakeDefaultLight() {
  LightRecord l;
  l.type = 0;
  l.direction = {1.0f, -1.0f, 1.0f};
  l.diffuse = {1, 1, 1, 1};
  l.specular = {1, 1, 1, 1};
  l.ambient = {0.33f, 0.33f, 0.33f, 1};
  return l;
}

// Skin mode 0 places every vertex by u_world, 3 by per-instance attribute rows, 1 by up to 4 bone
// weights and 2 by up to 8; bone slots are rounded and clamped to 0..MAX_BONES-1. u_outlineWorld
// pushes a vertex out along its normal in world units, while u_outlinePixels moves it in clip
// space, scaled by w so the shift stays a fixed number of pixels. v_depth is the view-space z that
// fog uses.
const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_diffuse;
layout(location = 4) in vec4 a_specular;
layout(location = 5) in vec4 a_weights0;
layout(location = 6) in vec4 a_weights1;
layout(location = 7) in vec4 a_bones0;
layout(location = 8) in vec4 a_bones1;
layout(location = 9) in vec4 a_tint;
layout(location = 10) in vec4 a_world0;
layout(location = 11) in vec4 a_world1;
layout(location = 12) in vec4 a_world2;
uniform mat4 u_viewProj;
uniform mat4 u_view;
uniform int u_skinMode;
uniform vec4 u_world[3];
uniform vec4 u_bones[3 * MAX_BONES];
uniform vec3 u_uvRow0;
uniform vec3 u_uvRow1;
uniform float u_outlinePixels;
uniform float u_outlineWorld;
uniform vec2 u_viewportSize;
out vec3 v_worldPos;
out vec3 v_normal;
out vec2 v_uv;
out vec4 v_diffuse;
out vec4 v_specular;
out float v_depth;
flat out vec4 v_tint;

void AddBone(float slot, float w, inout vec4 r0, inout vec4 r1, inout vec4 r2) {
  if (w == 0.0) return;
  int i = clamp(int(slot + 0.5), 0, MAX_BONES - 1) * 3;
  r0 += w * u_bones[i];
  r1 += w * u_bones[i + 1];
  r2 += w * u_bones[i + 2];
}

void main() {
  vec4 r0, r1, r2;
  if (u_skinMode == 0) {
    r0 = u_world[0];
    r1 = u_world[1];
    r2 = u_world[2];
  } else if (u_skinMode == 3) {
    // Instanced model meshes: each instance brings its world matrix.
    r0 = a_world0;
    r1 = a_world1;
    r2 = a_world2;
  } else {
    r0 = vec4(0.0);
    r1 = vec4(0.0);
    r2 = vec4(0.0);
    AddBone(a_bones0.x, a_weights0.x, r0, r1, r2);
    AddBone(a_bones0.y, a_weights0.y, r0, r1, r2);
    AddBone(a_bones0.z, a_weights0.z, r0, r1, r2);
    AddBone(a_bones0.w, a_weights0.w, r0, r1, r2);
    if (u_skinMode == 2) {
      AddBone(a_bones1.x, a_weights1.x, r0, r1, r2);
      AddBone(a_bones1.y, a_weights1.y, r0, r1, r2);
      AddBone(a_bones1.z, a_weights1.z, r0, r1, r2);
      AddBone(a_bones1.w, a_weights1.w, r0, r1, r2);
    }
  }
  vec4 p = vec4(a_pos, 1.0);
  vec3 wp = vec3(dot(r0, p), dot(r1, p), dot(r2, p));
  // Normals go through the cofactor matrix, which stays finite for a flattened axis.
  vec3 c0 = vec3(r0.x, r1.x, r2.x);
  vec3 c1 = vec3(r0.y, r1.y, r2.y);
  vec3 c2 = vec3(r0.z, r1.z, r2.z);
  mat3 cof = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1));
  float det = dot(c0, cross(c1, c2));
  vec3 n = cof * a_normal * (det < 0.0 ? -1.0 : 1.0);
  float len = length(n);
  n = len > 1e-20 ? n / len : vec3(0.0);
  if (u_outlineWorld > 0.0) wp += n * u_outlineWorld;
  vec4 clip = u_viewProj * vec4(wp, 1.0);
  if (u_outlinePixels > 0.0) {
    vec2 dir = (u_viewProj * vec4(n, 0.0)).xy;
    float dl = length(dir);
    if (dl > 1e-20) clip.xy += dir / dl * u_outlinePixels * 2.0 / u_viewportSize * clip.w;
  }
  gl_Position = clip;
  v_worldPos = wp;
  v_normal = n;
  vec3 uv1 = vec3(a_uv, 1.0);
  v_uv = vec2(dot(uv1, u_uvRow0), dot(uv1, u_uvRow1));
  v_diffuse = a_diffuse;
  v_specular = a_specular;
  v_depth = (u_view * vec4(wp, 1.0)).z;
  v_tint = a_tint;
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec3 v_worldPos;
in vec3 v_normal;
in vec2 v_uv;
in vec4 v_diffuse;
in vec4 v_specular;
in float v_depth;
flat in vec4 v_tint;
uniform vec4 u_matDiffuse;
uniform vec4 u_matAmbient;
uniform vec4 u_matSpecular;
uniform vec4 u_matEmissive;
uniform float u_power;
uniform vec4 u_globalAmbient;
uniform vec4 u_lightPos[MAX_LIGHTS];
uniform vec4 u_lightDir[MAX_LIGHTS];
uniform vec4 u_lightDiffuse[MAX_LIGHTS];
uniform vec4 u_lightSpecular[MAX_LIGHTS];
uniform vec4 u_lightAmbient[MAX_LIGHTS];
uniform vec4 u_lightAtten[MAX_LIGHTS];
uniform vec4 u_lightSpot[MAX_LIGHTS];
uniform vec3 u_eye;
uniform sampler2D u_texture;
uniform vec3 u_fogColor;
uniform vec2 u_fogRange;
uniform vec4 u_outlineColor;
out vec4 o_color;

void main() {
  vec4 diffuse = v_diffuse * u_matDiffuse;
  vec4 specular = v_specular * u_matSpecular;
  vec3 rgb;
#if OUTLINE
  rgb = u_outlineColor.rgb;
  diffuse.a = u_outlineColor.a;
#elif LIGHTING
  {
#if LIGHT_COUNT > 0
    vec3 n = v_normal;
    float nl = length(n);
    n = nl > 1e-20 ? n / nl : vec3(0.0);
#endif
#if SPECULAR
    vec3 toEye = normalize(u_eye - v_worldPos);
#endif
    vec3 sum = u_matEmissive.rgb + u_globalAmbient.rgb * u_matAmbient.rgb;
    vec3 spec = vec3(0.0);
    LIGHTS
    rgb = sum + spec;
  }
#else
  rgb = diffuse.rgb + u_matEmissive.rgb;
#endif
  float alpha = diffuse.a;
#if TEXTURE
  {
    vec4 t = texture(u_texture, v_uv);
    rgb *= t.rgb;
#if TEXTURE_ALPHA
    alpha *= t.a;
#endif
  }
#endif
  // The tint: draw tint in rgb, blend strength (times a model's opacity) in alpha.
  rgb = clamp(rgb, 0.0, 1.0) * v_tint.rgb;
  alpha = clamp(alpha, 0.0, 1.0) * v_tint.a;
  // A clear fragment leaves no mark. Blended drawing that writes no depth goes without the
  // test: there a clear fragment changes nothing either, and a shader that never discards
  // lets the renderer test depth before it shades.
#if !KEEP_CLEAR
  if (alpha <= 0.0) discard;
#endif
#if FOG
  {
    float f = clamp((u_fogRange.y - v_depth) / max(u_fogRange.y - u_fogRange.x, 1e-6), 0.0, 1.0);
#if FOG == 1
    rgb = mix(u_fogColor, rgb, f);
#else
    rgb = rgb * f;
#endif
  }
#endif
  o_color = vec4(rgb, alpha);
}
)";

// The fragment shader comes in one program per combination of what a draw uses (lighting,
// texture, texture alpha, fog, outline, specular highlights) and, when lit, of the lights'
// kinds in order, each with only that code: a software renderer runs a branch's code and
// a loop's body for every pixel, masked, whether it is taken or not.
constexpr uint32_t kVariantLighting = 1, kVariantTexture = 2, kVariantTextureAlpha = 4, kVariantOutline = 8;
// Fog mode 1 is bit 16 of the variant and mode 2 is bit 32.
constexpr int kVariantFogShift = 4;  // two bits: 0 no fog, 1 toward the fog colour, 2 toward black
constexpr uint32_t kVariantKeepClear = 64;
constexpr uint32_t kVariantSpecular = 128;
// The shape sits in the bits from 8 up, so variants that differ only in their lights get programs
// of their own.
constexpr int kVariantLightsShift = 8;  // the lights' shape (LightShape), lit programs only

// failed is set when a build fails, so BeginLitDraw never tries that variant again.
struct LitProgram {
  GLuint program = 0;
  bool failed = false;
  Scene::ShaderLocations locations;
};
// Made as draws first ask for them; a node's address holds while the table grows.
std::unordered_map<uint32_t, LitProgram> litPrograms;
// BeginLitDraw keeps the last variant's node so that a repeated key skips the map lookup;
// DeletePrograms resets both.
uint32_t lastProgramKey = ~0u;
LitProgram* lastProgram = nullptr;

// The lights a lit draw takes, in the shader's order: the default light, then the others
// as they were made, MAX_SHADER_LIGHTS at most. `f(index, record)`.
template <typename F>
void ForEachShaderLight(F f) {
  // Lights past MAX_SHADER_LIGHTS are skipped, so index always runs 0, 1, 2… in the same order
  // that LightShape and SetLightUniforms see.
  int count = 0;
  auto visit = [&](const LightRecord& r) {
    if (count < Scene::MAX_SHADER_LIGHTS) f(count++, r);
  };
  if (scene.defaultLightOn) visit(scene.defaultLight);
  lights.ForEach([&](ObjectHandle, const LightRecord& r) { visit(r); });
}

// How the shader lights by a light: 0 directional, 1 point, 2 spot (the kit makes no other).
int ShaderLightKind(int type) { return type == 0 ? 0 : (type == 2 ? 2 : 1); }

// The lights' shape: their count in the low four bits, each one's kind in two bits above.
uint32_t LightShape() {
  // For example, the default directional light plus one spot give a count of 2 and kinds 0 and 2:
  // 2 | (0 << 4) | (2 << 6) = 130.
  uint32_t shape = 0;
  ForEachShaderLight([&](int i, const LightRecord& r) {
    shape = (shape & ~0xFu) | static_cast<uint32_t>(i + 1);
    shape |= static_cast<uint32_t>(ShaderLightKind(r.type)) << (4 + 2 * i);
  });
  return shape;
}

// The shader code of the lights of a shape, one block per light in order: what a loop over
// them would do, written out for each light's kind.
std::string LightsCode(uint32_t shape) {
  // Each block works out the direction to its light l and an attenuation, then adds ambient and
  // diffuse and, under SPECULAR, a Blinn half-vector highlight.
  std::string code;
  const int count = static_cast<int>(shape & 0xFu);
  for (int i = 0; i < count; ++i) {
    const int kind = static_cast<int>((shape >> (4 + 2 * i)) & 3u);
    const std::string n = std::to_string(i);
    code += "    {\n      vec3 l;\n      float atten = 1.0;\n      bool on = true;\n";
    if (kind == 0) {
      // A directional light comes from the opposite of its direction.
      code += "      l = -normalize(u_lightDir[" + n + "].xyz);\n";
    } else {
      // u_lightAtten's w holds the range: a point beyond it gets nothing from the light, and with
      // a zero denominator the attenuation stays 1.
      code += "      vec3 d = u_lightPos[" + n + "].xyz - v_worldPos;\n"
              "      float dist = length(d);\n"
              "      on = !(dist > u_lightAtten[" + n + "].w);\n"
              "      l = dist > 0.0 ? d / dist : vec3(0.0, 1.0, 0.0);\n"
              "      float den = u_lightAtten[" + n + "].x + u_lightAtten[" + n + "].y * dist + u_lightAtten[" + n +
              "].z * dist * dist;\n"
              "      atten = den > 0.0 ? 1.0 / den : 1.0;\n";
    }
    if (kind == 2) {
      // Off outside the outer cone; between the cones the light fades linearly from 1 at cosInner
      // down to 0 at cosOuter.
      code += "      float rho = dot(normalize(u_lightDir[" + n + "].xyz), -l);\n"
              "      float cosOuter = u_lightSpot[" + n + "].x, cosInner = u_lightSpot[" + n + "].y;\n"
              "      on = on && !(rho <= cosOuter);\n"
              "      if (rho < cosInner) atten *= (rho - cosOuter) / max(cosInner - cosOuter, 1e-6);\n";
    }
    code += "      if (on) {\n"
            "        float ndl = max(dot(n, l), 0.0);\n"
            "        sum += atten * (u_lightAmbient[" + n + "].rgb * u_matAmbient.rgb + u_lightDiffuse[" + n +
            "].rgb * diffuse.rgb * ndl);\n"
            "#if SPECULAR\n"
            "        if (ndl > 0.0) {\n"
            "          vec3 h = normalize(l + toEye);\n"
            "          spec += atten * u_lightSpecular[" + n +
            "].rgb * specular.rgb * pow(max(dot(n, h), 0.0), u_power);\n"
            "        }\n"
            "#endif\n"
            "      }\n    }\n";
  }
  return code;
}

// Puts the light blocks in place of the LIGHTS line, which only the fragment shader holds, then
// puts the defines right after the first line, since #version has to stay first.
std::string WithDefines(const char* body, uint32_t variant) {
  std::string text(body);
  const uint32_t shape = variant >> kVariantLightsShift;
  const size_t lightsAt = text.find("    LIGHTS\n");
  // 11 is the length of the four spaces, "LIGHTS" and the line end being replaced.
  if (lightsAt != std::string::npos) text.replace(lightsAt, 11, LightsCode(shape));
  std::string defines = "#define MAX_BONES " + std::to_string(Scene::MAX_SHADER_BONES) + "\n#define MAX_LIGHTS " +
                        std::to_string(Scene::MAX_SHADER_LIGHTS) + "\n";
  defines += "#define LIGHTING " + std::to_string((variant & kVariantLighting) ? 1 : 0) + "\n";
  defines += "#define TEXTURE " + std::to_string((variant & kVariantTexture) ? 1 : 0) + "\n";
  defines += "#define TEXTURE_ALPHA " + std::to_string((variant & kVariantTextureAlpha) ? 1 : 0) + "\n";
  defines += "#define OUTLINE " + std::to_string((variant & kVariantOutline) ? 1 : 0) + "\n";
  defines += "#define FOG " + std::to_string((variant >> kVariantFogShift) & 3) + "\n";
  defines += "#define KEEP_CLEAR " + std::to_string((variant & kVariantKeepClear) ? 1 : 0) + "\n";
  defines += "#define SPECULAR " + std::to_string((variant & kVariantSpecular) ? 1 : 0) + "\n";
  defines += "#define LIGHT_COUNT " + std::to_string(shape & 0xFu) + "\n";
  size_t eol = text.find('\n');
  text.insert(eol + 1, defines);
  return text;
}

// Makes the program of a variant; false (logged) when it cannot be made.
bool BuildProgram(uint32_t variant) {
  // The map entry is made even when the build fails, so failed has a place to be kept.
  LitProgram& p = litPrograms[variant];
  GLuint vs = CompileGlShader(GL_VERTEX_SHADER, WithDefines(kVertexShader, variant).c_str(), "3D");
  GLuint fs = CompileGlShader(GL_FRAGMENT_SHADER, WithDefines(kFragmentShader, variant).c_str(), "3D");
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    p.failed = true;
    return false;
  }
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Deleting the shaders after linking is safe, since the program keeps them as long as it lives.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    LogLine("3D shader link failed: %s", log);
    glDeleteProgram(program);
    p.failed = true;
    return false;
  }
  p.program = program;
  // A uniform that the variant's code does not use has location -1, and GL ignores uploads to it.
  auto u = [program](const char* name) { return glGetUniformLocation(program, name); };
  Scene::ShaderLocations& l = p.locations;
  l.viewProj = u("u_viewProj");
  l.view = u("u_view");
  l.skinMode = u("u_skinMode");
  l.world = u("u_world");
  l.bones = u("u_bones");
  l.uvRow0 = u("u_uvRow0");
  l.uvRow1 = u("u_uvRow1");
  l.outlinePixels = u("u_outlinePixels");
  l.outlineWorld = u("u_outlineWorld");
  l.viewportSize = u("u_viewportSize");
  l.matDiffuse = u("u_matDiffuse");
  l.matAmbient = u("u_matAmbient");
  l.matSpecular = u("u_matSpecular");
  l.matEmissive = u("u_matEmissive");
  l.power = u("u_power");
  l.globalAmbient = u("u_globalAmbient");
  l.lightPos = u("u_lightPos");
  l.lightDir = u("u_lightDir");
  l.lightDiffuse = u("u_lightDiffuse");
  l.lightSpecular = u("u_lightSpecular");
  l.lightAmbient = u("u_lightAmbient");
  l.lightAtten = u("u_lightAtten");
  l.lightSpot = u("u_lightSpot");
  l.eye = u("u_eye");
  l.texture = u("u_texture");
  l.fogColor = u("u_fogColor");
  l.fogRange = u("u_fogRange");
  l.outlineColor = u("u_outlineColor");
  return true;
}

// Also forgets the cached last program, whose node the clear frees.
void DeletePrograms() {
  for (auto& entry : litPrograms) {
    if (entry.second.program) glDeleteProgram(entry.second.program);
  }
  litPrograms.clear();
  lastProgramKey = ~0u;
  lastProgram = nullptr;
}

Vector3 Sub(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 Cross(Vector3 a, Vector3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector gives zero, not NaN, and the callers test for it.
Vector3 Normalize(Vector3 v) {
  float l = std::sqrt(Dot(v, v));
  return l > 0 ? Vector3{v.x / l, v.y / l, v.z / l} : Vector3{0, 0, 0};
}

// Only the first count entries of the arrays are filled and uploaded, in ForEachShaderLight's
// order, so they line up with the blocks the program was made with.
void SetLightUniforms(const Scene::ShaderLocations& l) {
  float pos[Scene::MAX_SHADER_LIGHTS][4], dir[Scene::MAX_SHADER_LIGHTS][4], dif[Scene::MAX_SHADER_LIGHTS][4],
      spc[Scene::MAX_SHADER_LIGHTS][4], amb[Scene::MAX_SHADER_LIGHTS][4], att[Scene::MAX_SHADER_LIGHTS][4],
      spot[Scene::MAX_SHADER_LIGHTS][4];
  int count = 0;
  ForEachShaderLight([&](int i, const LightRecord& r) {
    count = i + 1;
    // The w of each position holds the light's type.
    pos[i][0] = r.position.x, pos[i][1] = r.position.y, pos[i][2] = r.position.z, pos[i][3] = float(r.type);
    Vector3 d = r.direction;
    // A zero direction would normalize to NaN in the shader, so +Z is used instead.
    if (Dot(d, d) == 0.0f) d = {0, 0, 1};
    dir[i][0] = d.x, dir[i][1] = d.y, dir[i][2] = d.z, dir[i][3] = 0;
    dif[i][0] = r.diffuse.r, dif[i][1] = r.diffuse.g, dif[i][2] = r.diffuse.b, dif[i][3] = r.diffuse.a;
    spc[i][0] = r.specular.r, spc[i][1] = r.specular.g, spc[i][2] = r.specular.b, spc[i][3] = r.specular.a;
    amb[i][0] = r.ambient.r, amb[i][1] = r.ambient.g, amb[i][2] = r.ambient.b, amb[i][3] = r.ambient.a;
    att[i][0] = r.atten0, att[i][1] = r.atten1, att[i][2] = r.atten2, att[i][3] = r.range;
    spot[i][0] = r.cosOuterHalf, spot[i][1] = r.cosInnerHalf, spot[i][2] = 1, spot[i][3] = 0;
  });
  if (count > 0) {
    glUniform4fv(l.lightPos, count, &pos[0][0]);
    glUniform4fv(l.lightDir, count, &dir[0][0]);
    glUniform4fv(l.lightDiffuse, count, &dif[0][0]);
    glUniform4fv(l.lightSpecular, count, &spc[0][0]);
    glUniform4fv(l.lightAmbient, count, &amb[0][0]);
    glUniform4fv(l.lightAtten, count, &att[0][0]);
    glUniform4fv(l.lightSpot, count, &spot[0][0]);
  }
}

}  // namespace

// ---- Module start and end ----

bool InitSceneModule() {
  // Settings go back to their defaults and the extra lights are released before anything is built,
  // so a restart begins from scratch.
  scene = SceneState{};
  scene.defaultLight = MakeDefaultLight();
  lights.ReleaseIf([](const LightRecord&) { return true; });
  Scene::SetImageTextureSource(Scene::KitImageTexture);
  Scene::SetBlendTintSource(Scene::KitBlendTint, Scene::KitBlendTintChanges());
  lastDrawTarget = -2;
  // The lit, textured, alpha-textured variant is built first as a test: if it fails, the module
  // does not start and the primitive buffers are never made.
  if (!BuildProgram(kVariantLighting | kVariantTexture | kVariantTextureAlpha)) return false;
  programReady = true;
  glGenVertexArrays(1, &primitiveVao);
  glGenBuffers(1, &primitiveVbo);
  glGenBuffers(1, &primitiveIbo);
  sceneReady = true;
  // The model system starts last, once sceneReady is set and shaders and buffers exist.
  if (modelSystemStart != nullptr) modelSystemStart();
  return true;
}

void SetModelSystemHooks(void (*start)(), void (*stop)()) {
  modelSystemStart = start;
  modelSystemStop = stop;
}

// Gathered primitives are drawn out while their programs and buffers still exist, and the model
// system stops before the model renderer's GL objects are deleted.
void ShutdownSceneModule() {
  if (!sceneReady) return;
  FlushGraphicsBatch();
  ++Scene::imageTextureSourceChanges;  // answers kept from now on were given by a live scene
  if (modelSystemStop != nullptr) modelSystemStop();
  ShutdownModelRenderer();
  for (auto& entry : samplers) glDeleteSamplers(1, &entry.second);
  samplers.clear();
  lastSamplerKey = -1;
  lights.ReleaseIf([](const LightRecord&) { return true; });
  if (primitiveVbo) glDeleteBuffers(1, &primitiveVbo);
  if (primitiveIbo) glDeleteBuffers(1, &primitiveIbo);
  if (quadIbo) glDeleteBuffers(1, &quadIbo);
  quadIbo = 0;
  quadIboQuads = 0;
  if (primitiveVao) glDeleteVertexArrays(1, &primitiveVao);
  DeletePrograms();
  programReady = false;
  primitiveVbo = primitiveIbo = primitiveVao = 0;
  sceneReady = false;
}

FloatColor MakeFloatColor(float r, float g, float b, float a) { return FloatColor{r, g, b, a}; }

// ---- Camera ----

int SetCameraClipRange(float nearClip, float farClip) {
  // Synced first, so the edit applies to the camera of the current target and not to one that a
  // later sync would reset.
  Scene::SyncCameraWithDrawTarget();
  // Written as negations so that NaN fails the test too.
  if (!(nearClip > 0.0f) || !(farClip > nearClip)) return -1;
  CameraState camera = scene.camera;
  camera.nearClip = nearClip;
  camera.farClip = farClip;
  ChangeSetting(scene.camera, camera);
  return 0;
}

// The up vector is fixed; when eye and target are equal, ViewMatrix looks along +Z.
int SetCameraLookAt(Vector3 eye, Vector3 target) {
  Scene::SyncCameraWithDrawTarget();
  CameraState camera = scene.camera;
  camera.eye = eye;
  camera.target = target;
  ChangeSetting(scene.camera, camera);
  return 0;
}

int SetCameraFieldOfView(float fieldOfView) {
  Scene::SyncCameraWithDrawTarget();
  // The field of view must lie strictly between 0 and just under pi; NaN is refused.
  if (!(fieldOfView > 0.0f) || !(fieldOfView < 3.14159f)) return -1;
  CameraState camera = scene.camera;
  camera.fov = fieldOfView;
  ChangeSetting(scene.camera, camera);
  return 0;
}

int ResetCameraToScreenDefault() {
  ChangeSetting(scene.camera, ScreenDefaultCamera());
  // Records the current target, so that the next sync does not reset the camera again.
  lastDrawTarget = Scene::CurrentDrawTarget();
  return 0;
}

Vector3 ProjectWorldToScreen(Vector3 p) {
  Scene::SyncCameraWithDrawTarget();
  const Matrix4x4& vp = Scene::ViewProjectionMatrix();
  // p as a row vector times the view-projection matrix, the layout the whole file uses.
  float x = p.x * vp.m[0][0] + p.y * vp.m[1][0] + p.z * vp.m[2][0] + vp.m[3][0];
  float y = p.x * vp.m[0][1] + p.y * vp.m[1][1] + p.z * vp.m[2][1] + vp.m[3][1];
  float z = p.x * vp.m[0][2] + p.y * vp.m[1][2] + p.z * vp.m[2][2] + vp.m[3][2];
  float w = p.x * vp.m[0][3] + p.y * vp.m[1][3] + p.z * vp.m[2][3] + vp.m[3][3];
  int width, height;
  Scene::CurrentViewport(width, height);
  // A point in the eye's plane cannot be projected and gets (0, 0, -1).
  if (w == 0.0f) return Vector3{0, 0, -1};
  float nx = x / w, ny = y / w, nz = z / w;
  // NDC y points up, so it is flipped to count pixels from the top.
  Vector3 out{(nx + 1.0f) * 0.5f * width, (1.0f - ny) * 0.5f * height, (nz + 1.0f) * 0.5f};
  // A point behind the eye gives a negative w; flipping its depth puts it below 0 so callers can
  // tell, e.g. 1.5 becomes -2.5.
  if (w < 0.0f) out.z = -out.z - 1.0f;  // behind the eye
  return out;
}

// ---- Lights ----

int EnableLighting(int enabled) {
  // Every switch below flushes only when the value actually changes.
  ChangeSetting(scene.lighting, enabled != 0);
  return 0;
}

int EnableDefaultLight(int enabled) {
  ChangeSetting(scene.defaultLightOn, enabled != 0);
  return 0;
}

// Keeps the light's colours and sets its type and direction as one change.
int MakeDefaultLightDirectional(Vector3 direction) {
  LightRecord light = scene.defaultLight;
  light.type = 0;
  light.direction = direction;
  ChangeSetting(scene.defaultLight, light);
  return 0;
}

int SetDefaultLightDirection(Vector3 direction) {
  ChangeSetting(scene.defaultLight.direction, direction);
  return 0;
}

int SetDefaultLightDiffuse(FloatColor colour) {
  ChangeSetting(scene.defaultLight.diffuse, colour);
  return 0;
}

// Gathered primitives were lit without the new light, so they are drawn out first; -1 until the
// scene has started.
ObjectHandle CreatePointLight(Vector3 position, float range, float atten0, float atten1, float atten2) {
  if (!sceneReady) return -1;
  FlushGraphicsBatch();
  auto r = std::make_unique<LightRecord>();
  r->type = 1;
  r->position = position;
  r->range = range;
  r->atten0 = atten0;
  r->atten1 = atten1;
  r->atten2 = atten2;
  return lights.Add(std::move(r));
}

ObjectHandle CreateSpotLight(Vector3 position, Vector3 direction, float outerAngle, float innerAngle, float range,
                             float atten0, float atten1, float atten2) {
  if (!sceneReady) return -1;
  FlushGraphicsBatch();
  auto r = std::make_unique<LightRecord>();
  r->type = 2;
  r->position = position;
  r->direction = direction;
  r->range = range;
  r->atten0 = atten0;
  r->atten1 = atten1;
  r->atten2 = atten2;
  // The angles are full cone angles, so the half angles are used: outer 90° and inner 60° give
  // cosines of 0.707 and 0.866.
  float outer, inner, unused;
  CalcSinCos(outerAngle * 0.5f, &unused, &outer);
  CalcSinCos(innerAngle * 0.5f, &unused, &inner);
  // An inner cone wider than the outer one is narrowed to it, so the fade in the shader never
  // divides by a negative width.
  if (inner < outer) inner = outer;
  r->cosOuterHalf = outer;
  r->cosInnerHalf = inner;
  return lights.Add(std::move(r));
}

int DeleteAllExtraLights() {
  // Flushes even when there are no extra lights.
  FlushGraphicsBatch();
  lights.ReleaseIf([](const LightRecord&) { return true; });
  return 0;
}

// ---- Fog and depth ----

int EnableFog(int enabled) {
  ChangeSetting(scene.fogOn, enabled != 0);
  return 0;
}

int SetFogRgb(int r, int g, int b) {
  // Channels are clamped to 0..255 and scaled to 0..1: 300 becomes 1.0 and 128 about 0.502.
  auto c = [](int v) { return (v < 0 ? 0 : (v > 255 ? 255 : v)) / 255.0f; };
  ChangeSetting(scene.fogR, c(r));
  ChangeSetting(scene.fogG, c(g));
  ChangeSetting(scene.fogB, c(b));
  return 0;
}

int SetFogRange(float fogStart, float fogEnd) {
  ChangeSetting(scene.fogStart, fogStart);
  ChangeSetting(scene.fogEnd, fogEnd);
  return 0;
}

int EnableDepthTest3D(int enabled) {
  ChangeSetting(scene.depthTest, enabled != 0);
  return 0;
}

int EnableDepthWrite3D(int enabled) {
  ChangeSetting(scene.depthWrite, enabled != 0);
  return 0;
}

// Each run of primitives keeps the material it was drawn with; nothing to draw out here.
int SetPrimitiveMaterial(const PrimitiveMaterial& material) {
  scene.material = material;
  return 0;
}

namespace Scene {

const PrimitiveMaterial& CurrentPrimitiveMaterial() { return scene.material; }

void SetImageTextureSource(ImageTextureSource source) {
  imageSource = source;
  ++imageTextureSourceChanges;
}
// Fails when no source is set or the image is -1, which stands for untextured.
bool LookupImageTexture(ObjectHandle image, ImageTexture& out) { return imageSource && image != -1 && imageSource(image, out); }
void SetBlendTintSource(BlendTintSource source, const uint64_t* changes) {
  blendTintSource = source;
  blendTintChanges = changes;
}

// -3 matches no target, so the next sync treats the current target as new.
void NoteScreenTargetSelected() { lastDrawTarget = kNoDrawTarget; }

// Runs before each camera use: only when the target has changed since the last call is the camera
// reset, and then only for target -2; other targets keep the camera as it is.
void SyncCameraWithDrawTarget() {
  if (!sceneReady) return;
  ObjectHandle target = CurrentDrawTarget();
  if (target == lastDrawTarget) return;
  lastDrawTarget = target;
  if (target == -2) scene.camera = ScreenDefaultCamera();
}

namespace {
// Out-of-range filters and address modes fall back to 1 before keying: filter 1, U 3, V 1 give
// 131, and filter 9 keys the same as filter 1.
int SamplerKey(int filter, int addressU, int addressV) {
  auto clampMode = [](int a) { return (a >= 1 && a <= 4) ? a : 1; };
  int f = (filter >= 0 && filter <= 2) ? filter : 1;
  return f * 100 + clampMode(addressU) * 10 + clampMode(addressV);
}
}  // namespace

// Looks the sampler up without making one; 0 when there is none yet.
unsigned SamplerIfMade(int filter, int addressU, int addressV) {
  const int key = SamplerKey(filter, addressU, addressV);
  if (key == lastSamplerKey) return lastSampler;
  auto it = samplers.find(key);
  return it != samplers.end() ? it->second : 0;
}

// Unlike the other lookups, a newly made sampler is not kept as the last answer; the next call for
// its key finds it in the map and keeps it then.
unsigned SamplerFor(int filter, int addressU, int addressV) {
  auto clampMode = [](int a) { return (a >= 1 && a <= 4) ? a : 1; };
  int f = (filter >= 0 && filter <= 2) ? filter : 1;
  int key = SamplerKey(filter, addressU, addressV);
  // Model meshes ask for the same sampler draw after draw: the last answer is kept.
  if (key == lastSamplerKey) return lastSampler;
  auto it = samplers.find(key);
  if (it != samplers.end()) {
    lastSamplerKey = key;
    lastSampler = it->second;
    return it->second;
  }
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  GLint glFilter = f == 0 ? GL_NEAREST : GL_LINEAR;
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glFilter);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, glFilter);
  auto wrap = [](int a) -> GLint {
    switch (a) {
      case 2: return GL_MIRRORED_REPEAT;
      case 3: return GL_CLAMP_TO_EDGE;
      case 4: return GL_CLAMP_TO_BORDER;
      default: return GL_REPEAT;
    }
  };
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, wrap(clampMode(addressU)));
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, wrap(clampMode(addressV)));
  // Address mode 4 samples transparent black outside the picture.
  const float border[4] = {0, 0, 0, 0};
  glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
  samplers[key] = sampler;
  return sampler;
}

// The cache is keyed on eye and target only, the camera's whole input to this matrix.
const Matrix4x4& ViewMatrix() {
  // Every billboard asks for it: the last camera's matrix is kept.
  static Vector3 lastEye{0, 0, 0}, lastTarget{0, 0, 0};
  static Matrix4x4 lastView{};
  static bool haveLast = false;
  const CameraState& c = scene.camera;
  if (haveLast && std::memcmp(&lastEye, &c.eye, sizeof(Vector3)) == 0 &&
      std::memcmp(&lastTarget, &c.target, sizeof(Vector3)) == 0) {
    return lastView;
  }
  // Left-handed look-at: z toward the target, x to the right of it with +Y up.
  Vector3 z = Normalize(Sub(c.target, c.eye));
  if (Dot(z, z) == 0.0f) z = {0, 0, 1};
  Vector3 up{0, 1, 0};
  // x = up × z, which is the camera's right in a left-handed frame with Y up: looking along +Z, x
  // comes out as +X.
  Vector3 x = Cross(up, z);
  // With z along ±Y the cross product with up vanishes, so -Z is used as the up vector instead.
  if (Dot(x, x) < 1e-12f) x = Cross(Vector3{0, 0, -1}, z);  // looking straight up or down
  x = Normalize(x);
  Vector3 y = Cross(z, x);
  Matrix4x4 v = SetIdentityMatrix();
  // The axes go in columns and the translation in row 3, for row vectors multiplied on the left.
  v.m[0][0] = x.x, v.m[1][0] = x.y, v.m[2][0] = x.z;
  v.m[0][1] = y.x, v.m[1][1] = y.y, v.m[2][1] = y.z;
  v.m[0][2] = z.x, v.m[1][2] = z.y, v.m[2][2] = z.z;
  v.m[3][0] = -Dot(x, c.eye);
  v.m[3][1] = -Dot(y, c.eye);
  v.m[3][2] = -Dot(z, c.eye);
  lastEye = c.eye;
  lastTarget = c.target;
  lastView = v;
  haveLast = true;
  return lastView;
}

Matrix4x4 ProjectionMatrix() {
  // View-space depth z in [near, far] maps to GL's -1..1 with w = z.
  int width, height;
  CurrentViewport(width, height);
  const CameraState& c = scene.camera;
  float aspect = height > 0 ? float(width) / float(height) : 1.0f;
  // At the default 60° and 1280x720, ys = 1.732 and xs = 0.974.
  float ys = 1.0f / std::tan(c.fov * 0.5f);
  float xs = ys / aspect;
  float n = c.nearClip, f = c.farClip;
  Matrix4x4 p{};
  p.m[0][0] = xs;
  p.m[1][1] = ys;
  p.m[2][2] = (f + n) / (f - n);
  p.m[2][3] = 1.0f;
  // Depth z = near gives (f+n)n/(f-n) - 2fn/(f-n) = -n, which over w = n is -1; z = far likewise
  // ends at +1.
  p.m[3][2] = -2.0f * f * n / (f - n);
  return p;
}

const Matrix4x4& ViewProjectionMatrix() {
  // Every model draw asks for it (to cull its boxes): the last camera's and viewport's
  // product is kept.
  struct Inputs {
    CameraState camera;
    int width, height;
  };
  static Inputs last;
  static Matrix4x4 lastProduct{};
  static bool haveLast = false;
  Inputs now;
  // Zeroed first so that padding bytes match too, letting the memcmp below compare the whole
  // struct.
  std::memset(&now, 0, sizeof(now));
  now.camera = scene.camera;
  CurrentViewport(now.width, now.height);
  if (haveLast && std::memcmp(&now, &last, sizeof(now)) == 0) return lastProduct;
  lastProduct = MultiplyMatrices(ViewMatrix(), ProjectionMatrix());
  last = now;
  haveLast = true;
  // Counted so that BoxSideOfView knows when to rebuild its rows.
  ++viewProjectionChanges;
  return lastProduct;
}

Vector3 CameraEye() { return scene.camera.eye; }

void CurrentViewport(int& width, int& height) {
  int vp[4] = {0, 0, 0, 0};
  // Before the scene starts, or when the viewport has no size, 1280x720 is assumed.
  if (sceneReady) CurrentGlViewport(vp);
  width = vp[2] > 0 ? vp[2] : 1280;
  height = vp[3] > 0 ? vp[3] : 720;
}

// Returns -1 when, for some clip plane, even the box's most inside corner lies beyond it by more
// than the margin (so all eight corners are out), 1 when for every plane some corner is inside by
// more than the margin, and 0 when rounding leaves it open.
int BoxSideOfView(const Transform3x4& m, Vector3 boxMin, Vector3 boxMax) {
  // Boxes are tested before anything is drawn: a screen just selected brings its own camera.
  SyncCameraWithDrawTarget();
  // Four floats side by side: world x, y, z (and 0), or clip x, y, z and w. A world point p
  // goes to p.x row 0 + p.y row 1 + p.z row 2 + row 3 of the view-projection matrix.
  using Lanes = float __attribute__((vector_size(16)));
  using Bits = int __attribute__((vector_size(16)));
  // The absolute value clears each lane's sign bit.
  const auto abs = [](Lanes v) { return reinterpret_cast<Lanes>(reinterpret_cast<Bits>(v) & 0x7fffffff); };
  const auto w = [](Lanes v) { return Lanes{v[3], v[3], v[3], v[3]}; };
  struct Rows {
    uint64_t made = 0;
    Lanes row[4];
    Lanes size[4];  // the rows' magnitudes, to bound the rounding of sums of their parts
  };
  static Rows rows;
  const Matrix4x4& vp = ViewProjectionMatrix();
  // Rebuilt only when the view-projection product has been made anew.
  if (rows.made != viewProjectionChanges) {
    for (int i = 0; i < 4; ++i) {
      rows.row[i] = Lanes{vp.m[i][0], vp.m[i][1], vp.m[i][2], vp.m[i][3]};
      rows.size[i] = abs(rows.row[i]);
    }
    rows.made = viewProjectionChanges;
  }
  // The box's centre and half axes in the world, and how far from the origin it reaches.
  Lanes column[4];
  // Column k of the 3x4 placement: the first three carry the box's axes into the world, the fourth
  // its position.
  for (int k = 0; k < 4; ++k) column[k] = Lanes{m.m[0][k], m.m[1][k], m.m[2][k], 0};
  const Lanes centre = (boxMin.x + boxMax.x) * 0.5f * column[0] + (boxMin.y + boxMax.y) * 0.5f * column[1] +
                       (boxMin.z + boxMax.z) * 0.5f * column[2] + column[3];
  const Lanes axes[3] = {(boxMax.x - boxMin.x) * 0.5f * column[0], (boxMax.y - boxMin.y) * 0.5f * column[1],
                         (boxMax.z - boxMin.z) * 0.5f * column[2]};
  const Lanes reach = abs(centre) + abs(axes[0]) + abs(axes[1]) + abs(axes[2]);
  const Lanes* r = rows.row;
  const Lanes clipCentre = centre[0] * r[0] + centre[1] * r[1] + centre[2] * r[2] + r[3];
  // The most inside corner's w - v and w + v for each of x, y and z: the centre's plus each
  // half axis turned inward.
  Lanes below = w(clipCentre) - clipCentre, above = w(clipCentre) + clipCentre;
  for (const Lanes& a : axes) {
    const Lanes clipAxis = a[0] * r[0] + a[1] * r[1] + a[2] * r[2];
    below += abs(w(clipAxis) - clipAxis);
    above += abs(w(clipAxis) + clipAxis);
  }
  // Far past the rounding of the corner by corner sums either way, or unsure.
  const Lanes size = reach[0] * rows.size[0] + reach[1] * rows.size[1] + reach[2] * rows.size[2] + rows.size[3];
  // The margin grows with the magnitudes involved, so large or far boxes get a wider unsure band.
  const Lanes margin = 1e-5f * (size + w(size));
  const Bits xyz = {-1, -1, -1, 0};
  const Bits out = ((below < -margin) | (above < -margin)) & xyz;
  const Bits in = (below > margin) & (above > margin) & xyz;
  // Only the x, y and z lanes take part; the w lane is masked off by xyz.
  if (out[0] | out[1] | out[2]) return -1;
  return (in[0] & in[1] & in[2]) ? 1 : 0;
}

// True only when all eight corners lie beyond one and the same plane; a box that is out of view
// across two planes counts as not outside.
bool IsBoxOutsideView(const Vector3 corners[8]) {
  SyncCameraWithDrawTarget();
  const Matrix4x4& vp = ViewProjectionMatrix();
  float clip[8][4];
  for (int i = 0; i < 8; ++i) {
    const Vector3& p = corners[i];
    for (int j = 0; j < 4; ++j) clip[i][j] = p.x * vp.m[0][j] + p.y * vp.m[1][j] + p.z * vp.m[2][j] + vp.m[3][j];
  }
  // Planes: -w <= x <= w, -w <= y <= w, -w <= z <= w.
  for (int plane = 0; plane < 6; ++plane) {
    int axis = plane / 2;
    bool positive = plane % 2 == 0;
    bool allOut = true;
    for (int i = 0; i < 8 && allOut; ++i) {
      float v = clip[i][axis], w = clip[i][3];
      // Even planes test v > w, odd planes test v < -w.
      bool out = positive ? v > w : v < -w;
      if (!out) allOut = false;
    }
    if (allOut) return true;
  }
  return false;
}

const ShaderLocations* BeginLitDraw(bool lit, const LitVariant& v) {
  if (!sceneReady || !programReady) return nullptr;
  SyncCameraWithDrawTarget();
  // Lighting needs both the draw's request and the scene switch.
  const bool lighting = lit && scene.lighting;
  const int fogMode = scene.fogOn ? (FogsToBlack(v.blendMode) ? 2 : 1) : 0;
  // An outline is drawn in its colour: lighting does not show in it.
  uint32_t variant = (v.outline ? kVariantOutline : (lighting ? kVariantLighting : 0)) |
                     (static_cast<uint32_t>(fogMode) << kVariantFogShift);
  if (v.textured) variant |= kVariantTexture | (v.textureAlpha ? kVariantTextureAlpha : 0);
  const bool blended = v.blendMode >= BLEND_ALPHA && v.blendMode <= BLEND_SUBTRACT;
  // Only there is the discard of clear fragments left out, since a clear blended fragment then
  // changes neither colour nor depth.
  if (blended && !scene.depthWrite) variant |= kVariantKeepClear;
  if (variant & kVariantLighting) {
    if (v.specular) variant |= kVariantSpecular;
    // The light shape goes into the key only when lit, so unlit draws share one program whatever
    // lights exist.
    variant |= LightShape() << kVariantLightsShift;
  }
  if (variant != lastProgramKey) {
    lastProgram = &litPrograms[variant];
    lastProgramKey = variant;
  }
  LitProgram& p = *lastProgram;
  // Returns null, drawing nothing, when the variant fails to build now or failed before.
  if (!p.program && (p.failed || !BuildProgram(variant))) return nullptr;
  glUseProgram(p.program);
  const ShaderLocations& l = p.locations;
  const Matrix4x4& view = ViewMatrix();
  const Matrix4x4& vp = ViewProjectionMatrix();
  // Row-vector matrices uploaded as they are read as their transpose by GLSL, so
  // M * v in the shader is v * M here.
  glUniformMatrix4fv(l.viewProj, 1, GL_FALSE, &vp.m[0][0]);
  glUniformMatrix4fv(l.view, 1, GL_FALSE, &view.m[0][0]);
  int width, height;
  CurrentViewport(width, height);
  glUniform2f(l.viewportSize, float(width), float(height));
  Vector3 eye = scene.camera.eye;
  glUniform3f(l.eye, eye.x, eye.y, eye.z);
  // Upload 4-vectors per light only when lighting; unlit programs have no such uniforms.
  if (lighting) SetLightUniforms(l);
  // Every draw starts from the same base state: no global ambient, identity texture transform, no
  // outline, skin mode 0, texture unit 0; callers change what they need after this.
  glUniform4f(l.globalAmbient, 0, 0, 0, 0);
  glUniform3f(l.uvRow0, 1, 0, 0);
  glUniform3f(l.uvRow1, 0, 1, 0);
  glUniform1f(l.outlinePixels, 0);
  glUniform1f(l.outlineWorld, 0);
  glUniform1i(l.skinMode, 0);
  glUniform1i(l.texture, 0);
  glUniform3f(l.fogColor, scene.fogR, scene.fogG, scene.fogB);
  glUniform2f(l.fogRange, scene.fogStart, scene.fogEnd);
  if (scene.depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glDepthMask(scene.depthWrite ? GL_TRUE : GL_FALSE);
  // Faces are never culled and the scissor is always off in 3D draws.
  glDisable(GL_CULL_FACE);
  glDisable(GL_SCISSOR_TEST);
  return &l;
}

// Modes 2 and 3 add or subtract colour, and black is what fades such a fragment out, so fog goes
// toward black there.
bool FogsToBlack(int blendMode) { return blendMode == 2 || blendMode == 3; }

float BlendStrengthAlpha(int mode, int param) {
  if (mode < 1 || mode > 3) return 1.0f;  // no blending: the strength does not apply
  // The strength is clamped to 0..255 and scaled: 128 gives 0.502, and modes outside 1..3 always
  // give 1.
  int p = param < 0 ? 0 : (param > 255 ? 255 : param);
  return p / 255.0f;
}

float ApplyBlendState(int mode, int param, bool& fogToBlack) {
  const float alpha = BlendStrengthAlpha(mode, param);
  fogToBlack = false;
  switch (mode) {
    case 1:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Alpha blending, with the destination alpha accumulating as 1 - (1 - a)(1 - d).
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendEquation(GL_FUNC_ADD);
      // Additive: the colour is added times its alpha, and the destination alpha is kept (ZERO,
      // ONE).
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      fogToBlack = true;
      break;
    case 3:
      glEnable(GL_BLEND);
      // Subtractive: the destination minus the colour times its alpha, with the alpha added as in
      // mode 2.
      glBlendEquationSeparate(GL_FUNC_REVERSE_SUBTRACT, GL_FUNC_ADD);
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
      fogToBlack = true;
      break;
    default:
      // No blending: the picture is written as it is (the strength does not apply).
      glDisable(GL_BLEND);
      break;
  }
  return alpha;
}

unsigned PrimitiveVertexArray() { return primitiveVao; }
unsigned PrimitiveVertexBuffer() { return primitiveVbo; }
unsigned PrimitiveIndexBuffer() { return primitiveIbo; }

void BindQuadIndices(size_t quads) {
  if (!quadIbo) glGenBuffers(1, &quadIbo);
  // The buffer is bound even when it already holds enough quads, so callers always find it bound
  // afterwards.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIbo);
  if (quads <= quadIboQuads) return;
  // Grows by doubling from 1024 quads: asking for 3000 makes room for 4096.
  size_t room = quadIboQuads ? quadIboQuads : 1024;
  while (room < quads) room *= 2;
  std::vector<uint32_t> indices(room * 6);
  const uint32_t order[6] = {0, 1, 2, 0, 2, 3};
  for (size_t q = 0; q < room; ++q) {
    // Quad q uses vertices 4q to 4q+3 as two triangles, (0, 1, 2) and (0, 2, 3).
    for (int i = 0; i < 6; ++i) indices[q * 6 + i] = static_cast<uint32_t>(q * 4 + order[i]);
  }
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, indices.size() * sizeof(uint32_t), indices.data(), GL_STATIC_DRAW);
  quadIboQuads = room;
}
bool LitProgramReady() { return sceneReady && programReady; }
bool DepthWriteOn() { return scene.depthWrite; }
int LiveLightCount() { return lights.Count(); }

}  // namespace Scene
}  // namespace Kit
