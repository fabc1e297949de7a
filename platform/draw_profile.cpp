// The draw profile: per kind of draw, the fragments that reach the picture, the fragment
// shader runs and the time, each draw waited for on its own.
#include <epoxy/gl.h>

#include <chrono>

#include "platform/draw_batch.h"
#include "platform/test_driver.h"

namespace Kit {

bool drawProfileOn = false;

namespace {

using Clock = std::chrono::steady_clock;

struct Profile {
  TestDriver::DrawKindFigures figures[TestDriver::DRAW_KIND_COUNT];
  GLuint samplesQuery = 0;
  GLuint invocationsQuery = 0;
  bool countsInvocations = false;
  int kind = -1;  // the draw under way, -1 none
  Clock::time_point start;
};

Profile profile;

}  // namespace

void BeginProfiledDrawOn(int kind) {
  if (profile.kind >= 0 || kind < 0 || kind >= TestDriver::DRAW_KIND_COUNT) return;
  if (!profile.samplesQuery) {
    glGenQueries(1, &profile.samplesQuery);
    profile.countsInvocations = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
    if (profile.countsInvocations) glGenQueries(1, &profile.invocationsQuery);
  }
  // The work asked for before this draw is not its own.
  glFinish();
  profile.kind = kind;
  glBeginQuery(GL_SAMPLES_PASSED, profile.samplesQuery);
  if (profile.countsInvocations) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, profile.invocationsQuery);
  profile.start = Clock::now();
}

void EndProfiledDrawOn() {
  if (profile.kind < 0) return;
  glEndQuery(GL_SAMPLES_PASSED);
  if (profile.countsInvocations) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
  glFinish();
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - profile.start).count();
  TestDriver::DrawKindFigures& f = profile.figures[profile.kind];
  GLint64 samples = 0;
  glGetQueryObjecti64v(profile.samplesQuery, GL_QUERY_RESULT, &samples);
  f.samples += samples;
  if (profile.countsInvocations) {
    GLint64 invocations = 0;
    glGetQueryObjecti64v(profile.invocationsQuery, GL_QUERY_RESULT, &invocations);
    f.invocations += invocations;
  } else {
    f.invocations = -1;
  }
  f.ms += ms;
  f.draws += 1;
  profile.kind = -1;
}

namespace TestDriver {

const char* DrawKindName(int kind) {
  static const char* const names[DRAW_KIND_COUNT] = {"scenery", "models", "effects", "pictures",
                                                     "text",    "filters", "clears", "present"};
  return kind >= 0 && kind < DRAW_KIND_COUNT ? names[kind] : "?";
}

void SetDrawProfiling(bool on) {
  drawProfileOn = on;
  profile.kind = -1;
  // Queries are made afresh in the context current at the next draw.
  profile.samplesQuery = profile.invocationsQuery = 0;
}

bool DrawProfiling() { return drawProfileOn; }

void ReadDrawProfile(DrawKindFigures out[DRAW_KIND_COUNT]) {
  for (int i = 0; i < DRAW_KIND_COUNT; ++i) out[i] = profile.figures[i];
}

void ResetDrawProfile() {
  for (DrawKindFigures& f : profile.figures) f = DrawKindFigures{};
}

}  // namespace TestDriver
}  // namespace Kit
