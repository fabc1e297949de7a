// Text on FreeType and fontconfig: one default font, glyphs rendered once into an atlas
// texture and drawn through the sprite batch. Strings are code page 932.
#include <epoxy/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/draw_internal.h"
#include "platform/services.h"
#include "platform/text.h"

namespace Kit {

namespace {

// Side length in pixels of the square single-channel glyph atlas.
constexpr int ATLAS_SIZE = 1024;
// The installed face used when the asked-for face is missing or has no Japanese glyphs.
constexpr const char* FALLBACK_FAMILY = "Noto Sans CJK JP";

// Where a rendered glyph sits in the atlas and how to place it. A width or height of 0 means
// nothing is drawn, but the advance still moves the pen.
struct GlyphInfo {
  int atlasX = 0, atlasY = 0, width = 0, height = 0;
  int left = 0, top = 0;  // bitmap offset from the pen on the baseline (top upward)
  int advance = 0;
};

// One default font shared by all the text calls: the requested settings, caches of faces and
// glyphs, and the atlas they are packed into.
struct FontState {
  std::string family = FALLBACK_FAMILY;  // UTF-8
  int style = FONT_STYLE_ANTIALIASED;
  int size = 16;
  int weight = 6;

  FT_Library library = nullptr;
  bool fontconfigReady = false;
  std::map<std::pair<std::string, int>, FT_Face> faces;
  FT_Face face = nullptr;  // resolved for family + weight
  bool resolved = false;
  std::string resolvedKey;
  // Counts changes of family and weight: the face resolved under the same count stands.
  uint64_t settings = 0;
  // Compared with settings in CurrentFace, so an unchanged count skips resolution entirely.
  uint64_t resolvedSettings = 0;
  // The face and pixel size FreeType was last set to (every size is set through SizedFace).
  FT_Face sizedFace = nullptr;
  int sizedAt = 0;
  // Faces already resolved, by family and weight (nullptr: nothing usable).
  std::map<std::string, FT_Face> resolvedFaces;

  unsigned atlas = 0;
  // Shelf packing: glyphs go left to right along a shelf as tall as its tallest glyph, and a new
  // shelf starts below when the row is full.
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  // key: face pointer, size, anti-aliasing, code point
  std::map<std::tuple<FT_Face, int, bool, uint32_t>, GlyphInfo> glyphs;
};

FontState font;

// Maps the kit's 0..9 weight onto fontconfig: 0–2 light, 3–6 regular, 7 demibold, 8–9 bold.
int FontconfigWeight(int weight) {
  if (weight <= 2) return FC_WEIGHT_LIGHT;
  if (weight <= 6) return FC_WEIGHT_REGULAR;
  if (weight == 7) return FC_WEIGHT_DEMIBOLD;
  return FC_WEIGHT_BOLD;
}

// Finds a font file for the family and weight; false when fontconfig has nothing that
// covers Japanese text.
bool MatchFont(const std::string& family, int weight, std::string& file, int& index, std::string& matchedFamily) {
  // Fontconfig starts on the first match. If FcInit fails, it is retried on the next call.
  if (!font.fontconfigReady) {
    if (!FcInit()) return false;
    font.fontconfigReady = true;
  }
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // The language and weight are only preferences; the match is checked afterwards for the two
  // characters it must contain.
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcPatternAddInteger(pattern, FC_WEIGHT, FontconfigWeight(weight));
  // Config and default substitution must both run before FcFontMatch, or the pattern lacks the
  // defaults the match needs.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  bool ok = false;
  FcChar8* path = nullptr;
  FcChar8* name = nullptr;
  FcCharSet* charset = nullptr;
  int faceIndex = 0;
  if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &faceIndex);
    // A match without a charset, or missing either character, fails, even if the font file exists.
    bool japanese = FcPatternGetCharSet(match, FC_CHARSET, 0, &charset) == FcResultMatch &&
                    FcCharSetHasChar(charset, 0x3042) && FcCharSetHasChar(charset, 0x6F22);
    if (japanese) {
      file = reinterpret_cast<const char*>(path);
      index = faceIndex;
      if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
        matchedFamily = reinterpret_cast<const char*>(name);
      }
      ok = true;
    }
  }
  FcPatternDestroy(match);
  return ok;
}

// Faces are cached by file and face index, and a file that fails to open is cached as nullptr, so
// it is not opened again.
FT_Face OpenFace(const std::string& file, int index) {
  auto key = std::make_pair(file, index);
  auto it = font.faces.find(key);
  if (it != font.faces.end()) return it->second;
  FT_Face face = nullptr;
  if (FT_New_Face(font.library, file.c_str(), index, &face) != 0) {
    LogLine("font: cannot open %s (face %d)", file.c_str(), index);
    face = nullptr;
  }
  font.faces[key] = face;
  return face;
}

// The face for the current family and weight, resolved once per change.
FT_Face CurrentFace() {
  // With no FreeType library, for example after InitTextRenderer failed, every text call finds no
  // face and returns -1.
  if (!font.library) return nullptr;
  if (font.resolved && font.resolvedSettings == font.settings) return font.face;
  font.resolvedSettings = font.settings;
  // The key uses the fontconfig weight, so kit weights 3 and 6 share a key and switching between
  // them keeps the face.
  std::string key = font.family + "#" + std::to_string(FontconfigWeight(font.weight));
  if (font.resolved && key == font.resolvedKey) return font.face;
  font.resolved = true;
  font.resolvedKey = key;
  auto known = font.resolvedFaces.find(key);
  if (known != font.resolvedFaces.end()) {
    font.face = known->second;
    return font.face;
  }
  font.face = nullptr;
  // The key is recorded as unusable before matching, so a family with no usable face is not looked
  // up again after a failure.
  font.resolvedFaces[key] = nullptr;
  std::string file, matched;
  int index = 0;
  bool found = MatchFont(font.family, font.weight, file, index, matched);
  if (found && matched != font.family && font.family != FALLBACK_FAMILY) {
    // The asked-for face is not installed; say which one stands in for it.
    LogLine("font: \"%s\" is not installed; using \"%s\"", font.family.c_str(), matched.c_str());
  }
  if (!found && font.family != FALLBACK_FAMILY) {
    found = MatchFont(FALLBACK_FAMILY, font.weight, file, index, matched);
    if (found) LogLine("font: \"%s\" has no Japanese glyphs; using \"%s\"", font.family.c_str(), matched.c_str());
  }
  if (!found) {
    LogLine("font: no installed face covers Japanese text; text is not drawn");
    return nullptr;
  }
  // OpenFace can still return nullptr here; that is cached for the key, and text then draws
  // nothing.
  font.face = OpenFace(file, index);
  font.resolvedFaces[key] = font.face;
  return font.face;
}

// The atlas is created lazily and only while graphics are alive. Creating it resets the shelves,
// so a new texture starts empty.
bool EnsureAtlas() {
  if (font.atlas) return true;
  if (!GraphicsAlive()) return false;
  glGenTextures(1, &font.atlas);
  glBindTexture(GL_TEXTURE_2D, font.atlas);
  // The texture is filled with zeros at creation, so the gaps between glyphs read as no coverage.
  std::vector<uint8_t> zero(static_cast<size_t>(ATLAS_SIZE) * ATLAS_SIZE, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, ATLAS_SIZE, ATLAS_SIZE, 0, GL_RED, GL_UNSIGNED_BYTE, zero.data());
  // Only level 0 exists, so sampling never looks for mipmaps that are never built.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  font.shelfX = font.shelfY = font.shelfHeight = 0;
  return true;
}

// Places a w x h bitmap in the atlas; when it is full, the cache starts over.
bool AllocateInAtlas(int w, int h, int& ax, int& ay) {
  // A glyph needs a one-pixel gap, so anything wider or taller than 1022 is refused and kept as an
  // empty glyph.
  if (w + 2 > ATLAS_SIZE || h + 2 > ATLAS_SIZE) return false;
  // Example: with shelfX at 1000, a 30-wide glyph needs 1031 > 1024, so it starts a new shelf at
  // shelfY + shelfHeight + 1.
  if (font.shelfX + w + 1 > ATLAS_SIZE) {
    font.shelfX = 0;
    font.shelfY += font.shelfHeight + 1;
    font.shelfHeight = 0;
  }
  // When the shelves run off the bottom, the cache starts over. Every GlyphInfo pointer handed out
  // earlier refers to a cleared entry from then on.
  if (font.shelfY + h + 1 > ATLAS_SIZE) {
    FlushSpriteBatch();  // queued glyphs still point at the old contents
    font.glyphs.clear();
    font.shelfX = font.shelfY = font.shelfHeight = 0;
  }
  ax = font.shelfX;
  ay = font.shelfY;
  font.shelfX += w + 1;
  font.shelfHeight = std::max(font.shelfHeight, h);
  return true;
}

// Glyphs are cached per face, pixel size, anti-aliasing and code point. The size and style in
// effect when it is called select the entry.
const GlyphInfo* Glyph(FT_Face face, uint32_t codepoint) {
  bool antialiased = (font.style & FONT_STYLE_ANTIALIASED) != 0;
  auto key = std::make_tuple(face, font.size, antialiased, codepoint);
  auto it = font.glyphs.find(key);
  if (it != font.glyphs.end()) return &it->second;
  GlyphInfo info;
  // Without anti-aliasing, FreeType loads and renders a 1-bit bitmap, which is widened to 0/255
  // below.
  FT_Int32 loadFlags = antialiased ? FT_LOAD_DEFAULT : (FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
  if (FT_Load_Char(face, codepoint, loadFlags) != 0 ||
      FT_Render_Glyph(face->glyph, antialiased ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) {
    // A character that fails to load or render is cached as an empty glyph with zero advance, so
    // it takes no space and is not retried.
    return &(font.glyphs[key] = info);
  }
  FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  // The advance is in 26.6 fixed point, rounded to the nearest pixel: 1000 becomes (1000+32)>>6 =
  // 16.
  info.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  info.left = slot->bitmap_left;
  info.top = slot->bitmap_top;
  info.width = static_cast<int>(bitmap.width);
  info.height = static_cast<int>(bitmap.rows);
  if (info.width > 0 && info.height > 0 && EnsureAtlas()) {
    int ax = 0, ay = 0;
    if (AllocateInAtlas(info.width, info.height, ax, ay)) {
      std::vector<uint8_t> pixels(static_cast<size_t>(info.width) * info.height);
      for (int y = 0; y < info.height; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < info.width; ++x) {
          // For mono bitmaps, pixel x is bit 7-(x&7) of byte x/8. For example, x = 10 reads bit 5
          // of byte 1.
          uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (((row[x / 8] >> (7 - (x & 7))) & 1) ? 255 : 0)
                                                                   : row[x];
          pixels[static_cast<size_t>(y) * info.width + x] = value;
        }
      }
      glBindTexture(GL_TEXTURE_2D, font.atlas);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(GL_TEXTURE_2D, 0, ax, ay, info.width, info.height, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
      glBindTexture(GL_TEXTURE_2D, 0);
      info.atlasX = ax;
      info.atlasY = ay;
    } else {
      info.width = info.height = 0;
    }
  } else {
    info.width = info.height = 0;
  }
  // When there is no atlas or no room, the glyph keeps its advance but draws nothing.
  return &(font.glyphs[key] = info);
}

// Code page 932 bytes to code points, into a list kept from call to call (the text calls
// run on the main thread, one at a time).
const std::vector<uint32_t>& CodePoints(const char* text) {
  // The buffer is shared by every call. The returned reference is valid until the next call, so
  // callers use it right away.
  static std::vector<uint32_t> out;
  out.clear();
  if (!text) return out;
  // Plain ASCII (scores, counters) reads the same in both encodings.
  const auto* b = reinterpret_cast<const uint8_t*>(text);
  size_t ascii = 0;
  while (b[ascii] != 0 && b[ascii] < 0x80) ++ascii;
  if (b[ascii] == 0) {
    // An all-ASCII string is copied byte for byte and never converted.
    out.assign(b, b + ascii);
    return out;
  }
  std::string utf8 = Cp932ToUtf8(text);
  const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
  size_t n = utf8.size();
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i];
    // extra is the number of continuation bytes the lead byte announces. 9 marks a byte that
    // cannot start a sequence.
    size_t extra = c < 0x80 ? 0 : (c >= 0xF0 ? 3 : (c >= 0xE0 ? 2 : (c >= 0xC0 ? 1 : 9)));
    if (extra == 9 || i + extra >= n + (extra == 0 ? 1 : 0)) {
      // A stray continuation byte or a sequence cut short: skip the byte.
      if (extra != 0) {
        ++i;
        continue;
      }
    }
    if (extra == 0) {
      out.push_back(c);
      ++i;
      continue;
    }
    // Keeps only the payload bits of the lead byte, then appends 6 bits per continuation byte. E2
    // 82 AC gives (0x2<<12)|(0x2<<6)|0x2C = 0x20AC.
    c &= (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (s[i + k] & 0x3Fu);
    out.push_back(c);
    i += extra + 1;
  }
  return out;
}

int LineHeight(FT_Face face) {
  // Ascender minus the negative descender, in 26.6, rounded up to whole pixels.
  return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender + 63) >> 6);
}

// Width of the widest line, in pixels.
int MeasureText(FT_Face face, const std::vector<uint32_t>& text) {
  // Only advances are summed, so bitmap overhang past the last advance is not counted.
  int width = 0, pen = 0;
  for (uint32_t c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      width = std::max(width, pen);
      pen = 0;
      continue;
    }
    const GlyphInfo* g = Glyph(face, c);
    pen += g->advance;
  }
  return std::max(width, pen);
}

void EmitText(FT_Face face, int x, int y, const std::vector<uint32_t>& text, uint32_t color, int dx, int dy) {
  uint8_t rgba[4];
  TintedColor(color, rgba);
  // The baseline sits one rounded-up ascender below y, so y is the top of the first line.
  int ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  int lineHeight = LineHeight(face);
  int penX = x, baseline = y + ascender;
  for (uint32_t c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      penX = x;
      baseline += lineHeight;
      continue;
    }
    const GlyphInfo* g = Glyph(face, c);
    if (g->width > 0 && g->height > 0) {
      float x0 = static_cast<float>(penX + g->left + dx), y0 = static_cast<float>(baseline - g->top + dy);
      float x1 = x0 + g->width, y1 = y0 + g->height;
      float u0 = g->atlasX / static_cast<float>(ATLAS_SIZE), v0 = g->atlasY / static_cast<float>(ATLAS_SIZE);
      float u1 = (g->atlasX + g->width) / static_cast<float>(ATLAS_SIZE);
      float v1 = (g->atlasY + g->height) / static_cast<float>(ATLAS_SIZE);
      float shade = SHADE_COVERAGE;
      // Two triangles per glyph quad, with the atlas coordinates normalised by ATLAS_SIZE.
      SpriteVertex v[6] = {
          {x0, y0, u0, v0, rgba[0], rgba[1], rgba[2], rgba[3], shade},
          {x1, y0, u1, v0, rgba[0], rgba[1], rgba[2], rgba[3], shade},
          {x1, y1, u1, v1, rgba[0], rgba[1], rgba[2], rgba[3], shade},
          {x0, y0, u0, v0, rgba[0], rgba[1], rgba[2], rgba[3], shade},
          {x1, y1, u1, v1, rgba[0], rgba[1], rgba[2], rgba[3], shade},
          {x0, y1, u0, v1, rgba[0], rgba[1], rgba[2], rgba[3], shade},
      };
      BatchTriangles(font.atlas, v, 6);
    }
    penX += g->advance;
  }
}

FT_Face SizedFace() {
  FT_Face face = CurrentFace();
  if (!face) return nullptr;
  if (face == font.sizedFace && font.size == font.sizedAt) return face;
  // The sized face is cleared before FT_Set_Pixel_Sizes, so a failure forces another try on the
  // next call.
  font.sizedFace = nullptr;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font.size)) != 0) return nullptr;
  font.sizedFace = face;
  font.sizedAt = font.size;
  return face;
}

int DrawCodePoints(int x, int y, const std::vector<uint32_t>& text, uint32_t color, uint32_t outlineColor) {
  if (!GraphicsAlive()) return -1;
  FT_Face face = SizedFace();
  if (!face) return -1;
  // Render every glyph first so that an atlas restart cannot happen between the outline
  // and the body of one string.
  for (uint32_t c : text) {
    if (c != '\n' && c != '\r') Glyph(face, c);
  }
  if (!EnsureAtlas()) return -1;
  // The outline is the text drawn eight times in outlineColor, offset one pixel in each direction,
  // before the body is drawn over it.
  if (font.style & FONT_STYLE_OUTLINE) {
    static const int offsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    for (const auto& o : offsets) EmitText(face, x, y, text, outlineColor, o[0], o[1]);
  }
  EmitText(face, x, y, text, color, 0, 0);
  return 0;
}

std::string FormatText(const char* format, va_list args) {
  if (!format) return {};
  va_list copy;
  // args is read twice, once for the size and again when 512 bytes are too few, so the first pass
  // runs on a copy.
  va_copy(copy, args);
  char buffer[512];
  int n = std::vsnprintf(buffer, sizeof buffer, format, copy);
  va_end(copy);
  if (n < 0) return {};
  // n excludes the terminator; below 512 the stack buffer already holds the whole text.
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1, '\0');
  // The second pass uses the original args, sized n+1 for the terminator, which resize then drops.
  std::vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<size_t>(n));
  return big;
}

}  // namespace

bool InitTextRenderer() {
  // On failure, library stays null, so every later text call returns -1 through CurrentFace.
  if (FT_Init_FreeType(&font.library) != 0) {
    LogLine("font: FreeType could not start");
    font.library = nullptr;
    return true;  // the game runs on without text
  }
  return true;
}

void ShutdownTextRenderer() {
  // Faces are released before the library that owns them. The glyph cache, keyed by face pointers,
  // is cleared with them.
  for (auto& entry : font.faces) {
    if (entry.second) FT_Done_Face(entry.second);
  }
  font.faces.clear();
  font.resolvedFaces.clear();
  font.glyphs.clear();
  font.face = nullptr;
  font.resolved = false;
  font.sizedFace = nullptr;
  if (font.library) FT_Done_FreeType(font.library);
  font.library = nullptr;
  // The texture is deleted only while a GL context is alive; either way the handle is reset so
  // EnsureAtlas makes a new one.
  if (font.atlas && GraphicsAlive()) glDeleteTextures(1, &font.atlas);
  font.atlas = 0;
}

int DefaultFontLineHeight() {
  FT_Face face = SizedFace();
  return face ? LineHeight(face) : 0;
}

int SetDefaultFontFace(const char* face, int characterSet) {
  (void)characterSet;
  // characterSet is ignored. A null or empty face name is refused and leaves the current family in
  // place.
  if (!face || !*face) return -1;
  // The family is kept in UTF-8 for fontconfig, and the counter bump makes the next draw resolve
  // the face again.
  font.family = Cp932ToUtf8(face);
  ++font.settings;
  return 0;
}

int SetDefaultFontStyle(int style) {
  if (style < 0 || style > FONT_STYLE_ANTIALIASED_OUTLINE) return -1;
  font.style = style;
  return 0;
}

int SetDefaultFontSize(int size) {
  // The size is not part of face resolution. SizedFace and the glyph key pick it up, so 100
  // becomes 72.
  font.size = std::clamp(size, 8, 72);
  return 0;
}

int SetDefaultFontWeight(int weight) {
  font.weight = std::clamp(weight, 0, 9);
  // Weights outside 0..9 are clamped rather than refused, and any change triggers resolution
  // again.
  ++font.settings;
  return 0;
}

int DrawFormattedText(int x, int y, uint32_t color, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  // A null format reaches FormatText, which returns an empty string, and the call then reports -1.
  if (!format) return -1;
  return DrawCodePoints(x, y, CodePoints(text.c_str()), color, 0);
}

int DrawTextLine(int x, int y, const char* text, uint32_t color, uint32_t outlineColor) {
  if (!text) return -1;
  return DrawCodePoints(x, y, CodePoints(text), color, outlineColor);
}

int MeasureFormattedText(const char* format, ...) {
  if (!format) return -1;
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  // Measuring needs a sized face, not the atlas, so it works with graphics down but returns -1
  // with no usable face.
  FT_Face face = SizedFace();
  if (!face) return -1;
  return MeasureText(face, CodePoints(text.c_str()));
}

}  // namespace Kit
