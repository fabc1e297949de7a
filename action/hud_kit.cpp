/*
 * Routes HUD drawing through a table of function pointers that starts as the Kit drawing calls and
 * can be replaced entry by entry. Callers reach the live table through CurrentOps and may
 * overwrite entries, and RestoreDefaultOps copies the defaults back. The formatted-text helpers
 * first format into a fixed buffer and then pass the finished string to the table's text entries,
 * so a replacement entry receives plain text only.
 */
#include "action/hud_kit.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "platform/drawing.h"
#include "platform/text.h"

namespace HudKit {

namespace {

// These adapters forward their arguments unchanged to the matching Kit call, giving the table one
// plain function to hold for each entry.
int DrawRotatedCall(int x, int y, double scale, double angle, ObjectHandle image, int transparent) {
  return Kit::DrawImageRotated(x, y, scale, angle, image, transparent);
}
int DrawAboutPointCall(int x, int y, int px, int py, double scale, double angle, ObjectHandle image,
                       int transparent) {
  return Kit::DrawImageRotatedAboutPoint(x, y, px, py, scale, angle, image, transparent);
}
int DrawScaledXYCall(int x, int y, int px, int py, double sx, double sy, double angle, ObjectHandle image,
                     int transparent) {
  return Kit::DrawImageRotatedScaledXY(x, y, px, py, sx, sy, angle, image, transparent);
}
int DrawGaugeCall(int x, int y, double percent, ObjectHandle image, double start, double scale) {
  return Kit::DrawRadialGauge(x, y, percent, image, start, scale);
}
int DrawLineCall(int x1, int y1, int x2, int y2, uint32_t colour, int thickness) {
  return Kit::DrawLineSegment(x1, y1, x2, y2, colour, thickness);
}
// The text goes in as a %s argument, so a percent sign inside already formatted text is printed
// rather than read as a conversion.
int DrawTextCall(int x, int y, uint32_t colour, const char* text) {
  return Kit::DrawFormattedText(x, y, colour, "%s", text);
}
int MeasureTextCall(const char* text) { return Kit::MeasureFormattedText("%s", text); }

const Ops kDefaultOps = {
    .SetBlendMode = Kit::SetBlendMode,
    .SetDrawTint = Kit::SetDrawTint,
    .SetTextureFilter = Kit::SetTextureFilter,
    .DrawImage = Kit::DrawImage,
    .DrawImageStretched = Kit::DrawImageStretched,
    .DrawImageRegion = Kit::DrawImageRegion,
    .DrawImageRotated = DrawRotatedCall,
    .DrawImageRotatedAboutPoint = DrawAboutPointCall,
    .DrawImageRotatedScaledXY = DrawScaledXYCall,
    .DrawRadialGauge = DrawGaugeCall,
    .DrawRectangle = Kit::DrawRectangle,
    .DrawLineSegment = DrawLineCall,
    .DrawText = DrawTextCall,
    .MeasureText = MeasureTextCall,
};

// The live table is a copy of the defaults at start, and the formatted-text helpers below look up
// their entries in it at each call.
Ops currentOps = kDefaultOps;

}  // namespace

// Returns a mutable reference, so a changed entry stays in force until RestoreDefaultOps or
// another change.
Ops& CurrentOps() { return currentOps; }
const Ops& DefaultOps() { return kDefaultOps; }
void RestoreDefaultOps() { currentOps = kDefaultOps; }

int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...) {
  // vsnprintf stops at 255 characters and always writes a terminator, so longer output is cut
  // short rather than overflowing.
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return currentOps.DrawText(x, y, colour, text);
}

int MeasureFormattedText(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return currentOps.MeasureText(text);
}

// For example, NaN gives 0, 3e9 stops at 2147483647, and -5.7 truncates toward zero to -5.
int ToScreenInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(value);
}

}  // namespace HudKit
