// The 2D kit calls of the target markers, the HUD and the radar, gathered in one table.
// Each entry forwards to the kit; tests swap entries to see what the overlay draws.
#pragma once
#include <cstdint>

#include "platform/kit_types.h"

namespace HudKit {

using Kit::ObjectHandle;

struct Ops {
  int (*SetBlendMode)(int mode, int strength);
  int (*SetDrawTint)(int r, int g, int b);
  int (*SetTextureFilter)(int mode);
  int (*DrawImage)(int x, int y, ObjectHandle image, int transparent);
  int (*DrawImageStretched)(int x1, int y1, int x2, int y2, ObjectHandle image, int transparent);
  int (*DrawImageRegion)(int x, int y, int srcX, int srcY, int width, int height, ObjectHandle image,
                         int transparent);
  int (*DrawImageRotated)(int x, int y, double scale, double angle, ObjectHandle image, int transparent);
  int (*DrawImageRotatedAboutPoint)(int x, int y, int pivotX, int pivotY, double scale, double angle,
                                    ObjectHandle image, int transparent);
  int (*DrawImageRotatedScaledXY)(int x, int y, int pivotX, int pivotY, double scaleX, double scaleY, double angle,
                                  ObjectHandle image, int transparent);
  int (*DrawRadialGauge)(int x, int y, double percent, ObjectHandle image, double startPercent, double scale);
  int (*DrawRectangle)(int x1, int y1, int x2, int y2, uint32_t colour, int filled);
  int (*DrawLineSegment)(int x1, int y1, int x2, int y2, uint32_t colour, int thickness);
  // Text as it stands (the callers format it).
  int (*DrawText)(int x, int y, uint32_t colour, const char* text);
  int (*MeasureText)(const char* text);
};

Ops& CurrentOps();
const Ops& DefaultOps();
void RestoreDefaultOps();

inline int SetBlendMode(int m, int s) { return CurrentOps().SetBlendMode(m, s); }
inline int SetDrawTint(int r, int g, int b) { return CurrentOps().SetDrawTint(r, g, b); }
inline int SetTextureFilter(int m) { return CurrentOps().SetTextureFilter(m); }
inline int DrawImage(int x, int y, ObjectHandle i, int t) { return CurrentOps().DrawImage(x, y, i, t); }
inline int DrawImageStretched(int x1, int y1, int x2, int y2, ObjectHandle i, int t) {
  return CurrentOps().DrawImageStretched(x1, y1, x2, y2, i, t);
}
inline int DrawImageRegion(int x, int y, int sx, int sy, int w, int h, ObjectHandle i, int t) {
  return CurrentOps().DrawImageRegion(x, y, sx, sy, w, h, i, t);
}
inline int DrawImageRotated(int x, int y, double s, double a, ObjectHandle i, int t) {
  return CurrentOps().DrawImageRotated(x, y, s, a, i, t);
}
inline int DrawImageRotatedAboutPoint(int x, int y, int px, int py, double s, double a, ObjectHandle i, int t) {
  return CurrentOps().DrawImageRotatedAboutPoint(x, y, px, py, s, a, i, t);
}
inline int DrawImageRotatedScaledXY(int x, int y, int px, int py, double sx, double sy, double a, ObjectHandle i,
                                    int t) {
  return CurrentOps().DrawImageRotatedScaledXY(x, y, px, py, sx, sy, a, i, t);
}
inline int DrawRadialGauge(int x, int y, double percent, ObjectHandle i, double start, double scale) {
  return CurrentOps().DrawRadialGauge(x, y, percent, i, start, scale);
}
inline int DrawRectangle(int x1, int y1, int x2, int y2, uint32_t c, int f) {
  return CurrentOps().DrawRectangle(x1, y1, x2, y2, c, f);
}
inline int DrawLineSegment(int x1, int y1, int x2, int y2, uint32_t c, int t) {
  return CurrentOps().DrawLineSegment(x1, y1, x2, y2, c, t);
}
// printf-style text through the table.
int DrawFormattedText(int x, int y, uint32_t colour, const char* format, ...) __attribute__((format(printf, 4, 5)));
int MeasureFormattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A screen coordinate or strength from a float: NaN gives 0 and values beyond the int
// range stop at its ends, so a unit far off to the side never overflows the conversion.
int ToScreenInt(double value);

}  // namespace HudKit
