/*
 * Turns a texture's colour and alpha picture files into one image handle through a replaceable
 * table of image services. LoadModelTexture reads the files, with retries under other names, and
 * falls back to the built-in white picture when the colour file is missing or cannot be decoded.
 * CreateTextureColorBaseImage decodes both pictures, may turn a grey height map into a normal map,
 * makes the sizes powers of two, applies the half turn and matches the two sizes. LoadModelTexture
 * then writes the alpha picture's brightness into the colour picture's alpha and creates the
 * image. LoadBaseTexture joins a record's paths to the model folder and copies the result back
 * into the record.
 */
#include "model/model_texture.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "model/model_math.h"
#include "platform/model_backend.h"
#include "platform/services.h"

namespace Kit {

// The bytes are copied into a texture's colour file whenever that file cannot be read or decoded,
// so the texture still gets an image.
const uint8_t FALLBACK_TEXTURE_TGA[84] = {
    // Header: no ID, no colour map, run-length true colour, 8 x 8, 32 bits, 8 alpha bits.
    0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x08, 0x00, 0x20, 0x08,
    // Eight runs of eight opaque white pixels.
    0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF,
    0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0xFF, 0x87, 0xFF, 0xFF,
    0xFF, 0xFF,
    // Footer: no extension or developer area, then the signature.
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F',
    'I', 'L', 'E', '.', 0x00};

namespace {

// Held atomically, so a call to SetModelImageServices on one thread and a load on another each see
// one whole pointer; null means the default services.
std::atomic<const ModelImageServices*> installedServices{nullptr};

// Compares the last four characters without regard to case, so "A.BMP" matches.
bool EndsWithBmp(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".bmp";
}

// The colour path with "_a" before its extension (the part from the last '.' after the
// last separator), or appended when there is no such '.'.
std::string AlphaSiblingPath(const std::string& path) {
  // Colons count as separators too, so in "C:x" a '.' before the colon is not taken as the
  // extension.
  size_t sep = path.find_last_of("/\\:");
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path + "_a";
  return path.substr(0, dot) + "_a" + path.substr(dot);
}

// Doubles from 1 until it reaches v or the limit. With v = 300 and limit = 1024 it gives 512, and
// with v = 3000 it stops at 1024.
int NextPowerOfTwo(int v, int limit) {
  int p = 1;
  while (p < v && p < limit) p <<= 1;
  return std::min(p, std::max(limit, 1));
}

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool IsBmpFile(const std::vector<uint8_t>& file) { return file.size() >= 2 && file[0] == 'B' && file[1] == 'M'; }

}  // namespace

const ModelImageServices* GetModelImageServices() {
  const ModelImageServices* s = installedServices.load();
  return s ? s : DefaultModelImageServices();
}

void SetModelImageServices(const ModelImageServices* services) { installedServices = services; }

bool ReadWholeFileWithNameFallback(const std::string& path, std::vector<uint8_t>& out) {
  // The second try uses only the part after the last slash or backslash, so a texture stored
  // beside the model file is found even when its folder is wrong.
  if (ReadAssetFile(path.c_str(), out)) return true;
  size_t sep = path.find_last_of("/\\");
  if (sep == std::string::npos) return false;
  std::string bare = path.substr(sep + 1);
  // An empty name (the path ends in a separator) or one longer than 1024 characters is not
  // retried.
  if (bare.empty() || bare.size() > 1024) return false;
  return ReadAssetFile(bare.c_str(), out);
}

int CreateTextureColorBaseImage(TexturePictures& out, const std::vector<uint8_t>* colourFile,
                                const std::vector<uint8_t>* alphaFile, bool bumpMap, float bumpHeight,
                                bool rotateHalfTurn) {
  const ModelImageServices* s = GetModelImageServices();
  out = TexturePictures{};
  std::string error;
  if (colourFile) {
    // Each failure path logs a numbered error, so the log shows which step failed.
    if (!s || !s->decode(colourFile->data(), colourFile->size(), out.colour, &error) || out.colour.Empty()) {
      LogLine("CreateTextureColorBaseImage : Error 1");
      return -1;
    }
    out.colourDecoded = true;
  }
  if (alphaFile) {
    if (!s || !s->decode(alphaFile->data(), alphaFile->size(), out.alpha, &error) || out.alpha.Empty()) {
      // Resets the colour picture already decoded, so a failed call never leaves half-filled
      // pictures behind.
      out = TexturePictures{};
      LogLine("CreateTextureColorBaseImage : Error 2");
      return -1;
    }
    out.hasAlphaPicture = true;
  }
  // With only an alpha picture, the colour picture is opaque white at the alpha picture's size.
  // colourDecoded stays false, so the power-of-two step below skips it and the size matching
  // brings it to the alpha picture's size.
  if (!colourFile) {
    if (!out.hasAlphaPicture) {
      LogLine("CreateTextureColorBaseImage : Error 3");
      return -1;
    }
    out.colour.width = out.alpha.width;
    out.colour.height = out.alpha.height;
    out.colour.pixels.assign(static_cast<size_t>(out.alpha.width) * out.alpha.height * 4, 0xFF);
  }
  if (bumpMap) {
    // Height map (red channel) to normal map; only grey pictures are converted.
    RgbaImage& c = out.colour;
    RgbaImage normal;
    normal.width = c.width;
    normal.height = c.height;
    normal.pixels.assign(c.pixels.size(), 0);
    // Clamps zero or negative heights to a tiny positive value so the z component of the vector is
    // never zero.
    float h = std::max(bumpHeight, 0.000001f);
    bool grey = true;
    // The first pixel whose red, green and blue differ stops both loops, and the colour picture is
    // left as decoded.
    for (int y = 0; y < c.height && grey; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const uint8_t* p = c.Pixel(x, y);
        if (p[0] != p[1] || p[1] != p[2]) {
          grey = false;
          break;
        }
        float r = p[0];
        // Neighbours wrap around with the modulo, so the last column is compared with the first
        // and the picture tiles without a seam.
        float rx = c.Pixel((x + 1) % c.width, y)[0];
        float ry = c.Pixel(x, (y + 1) % c.height)[0];
        float du = (rx - r) / 255.0f, dv = (ry - r) / 255.0f;
        Vector3 n = NormalizeVectorGuarded(Vector3{-du * h, -dv * h, h * h});
        uint8_t* q = normal.Pixel(x, y);
        // Maps each component from -1..1 to 0..255. For example -1 gives 0, 0 gives 127 and 1
        // gives 255.
        q[0] = static_cast<uint8_t>((n.x + 1.0f) * 127.5f);
        q[1] = static_cast<uint8_t>((n.y + 1.0f) * 127.5f);
        q[2] = static_cast<uint8_t>((n.z + 1.0f) * 127.5f);
        q[3] = 0xFF;
      }
    }
    if (grey) c = std::move(normal);
  }
  // A side that is not a power of two is scaled to the next power of two, but to no more than half
  // the maximum texture size.
  int half = std::max(GetMaxTextureSize() / 2, 1);
  auto toPowerOfTwo = [&](RgbaImage& img, const char* error) {
    if (IsPowerOfTwo(img.width) && IsPowerOfTwo(img.height)) return true;
    RgbaImage scaled = s->scale(img, NextPowerOfTwo(img.width, half), NextPowerOfTwo(img.height, half));
    if (scaled.Empty()) {
      LogLine("%s", error);
      return false;
    }
    img = std::move(scaled);
    return true;
  };
  if (out.colourDecoded) {
    if (!toPowerOfTwo(out.colour, "CreateTextureColorBaseImage : Error 5")) return out = TexturePictures{}, -1;
    if (rotateHalfTurn) s->rotate180(out.colour);
  }
  if (out.hasAlphaPicture) {
    if (!toPowerOfTwo(out.alpha, "CreateTextureColorBaseImage : Error 6")) return out = TexturePictures{}, -1;
    if (rotateHalfTurn) s->rotate180(out.alpha);
  }
  // Scales up whichever picture is smaller. Colour 512 x 512 with alpha 256 x 512 scales the alpha
  // to 512 x 512. Colour 256 x 256 with alpha 512 x 256 scales the colour to 512 x 256.
  if (out.hasAlphaPicture) {
    if (out.alpha.width < out.colour.width || out.alpha.height < out.colour.height) {
      RgbaImage scaled = s->scale(out.alpha, out.colour.width, out.colour.height);
      if (scaled.Empty()) {
        LogLine("CreateTextureColorBaseImage : Error 7");
        return out = TexturePictures{}, -1;
      }
      out.alpha = std::move(scaled);
    } else if (out.alpha.width != out.colour.width || out.alpha.height != out.colour.height) {
      RgbaImage scaled = s->scale(out.colour, out.alpha.width, out.alpha.height);
      if (scaled.Empty()) {
        LogLine("CreateTextureColorBaseImage : Error 8");
        return out = TexturePictures{}, -1;
      }
      out.colour = std::move(scaled);
    }
  }
  return 0;
}

int LoadModelTexture(ModelTextureResult& result, const std::string& colourPath, const std::string* alphaPath,
                     bool bumpMap, float bumpHeight, bool rotateHalfTurn, bool zeroAlphaAsOpaque, bool background) {
  result = ModelTextureResult{};
  const std::vector<uint8_t> fallback(FALLBACK_TEXTURE_TGA, FALLBACK_TEXTURE_TGA + sizeof FALLBACK_TEXTURE_TGA);
  // Colour file.
  if (!colourPath.empty()) {
    result.colourRead = ReadWholeFileWithNameFallback(colourPath, result.colourFile);
    // A ".bmp" that cannot be read is tried again as ".bin" with the same stem.
    if (!result.colourRead && EndsWithBmp(colourPath))
      result.colourRead =
          ReadWholeFileWithNameFallback(colourPath.substr(0, colourPath.size() - 3) + "bin", result.colourFile);
  }
  // Alpha file.
  bool alphaGiven = alphaPath && !alphaPath->empty();
  if (alphaGiven) {
    result.alphaRead = ReadWholeFileWithNameFallback(*alphaPath, result.alphaFile);
    if (!result.alphaRead) {
      LogLine("Load Texture Error : Alpha Channel Image : Read Error : %s", alphaPath->c_str());
      // A named alpha file that cannot be read is replaced by the white fallback picture, which
      // gives full opacity.
      result.alphaFile = fallback;
    }
  } else if (!colourPath.empty()) {
    // With no alpha path, a sibling such as "tex_a.png" next to "tex.png" is used when it exists.
    result.alphaRead = ReadWholeFileWithNameFallback(AlphaSiblingPath(colourPath), result.alphaFile);
    if (!result.alphaRead) result.alphaFile.clear();
  }
  bool haveAlpha = alphaGiven || result.alphaRead;
  // Without a readable colour file (and with no alpha picture to take its size from) the
  // fallback picture stands in.
  if (!result.colourRead && (!colourPath.empty() || !haveAlpha)) {
    result.colourFile = fallback;
    result.usesFallback = 1;
  }
  bool haveColour = !result.colourFile.empty();

  const ModelImageServices* s = GetModelImageServices();
  if (!s) {
    // No image services in this build: the texture is drawn untextured.
    result.image = -1;
    result.usesFallback = 1;
    return 0;
  }
  TexturePictures pictures;
  int made = CreateTextureColorBaseImage(pictures, haveColour ? &result.colourFile : nullptr,
                                         haveAlpha ? &result.alphaFile : nullptr, bumpMap, bumpHeight, rotateHalfTurn);
  if (made != 0) {
    LogLine("Load Texture Error : テクスチャ用の BASEIMAGE の作成に失敗しました");
    // A picture that cannot be decoded is replaced by the fallback picture rather than
    // failing the whole model.
    result.colourFile = fallback;
    result.colourRead = false;
    result.alphaFile.clear();
    result.alphaRead = false;
    haveAlpha = false;
    result.usesFallback = 1;
    // The retry uses the fallback picture alone, with no bump map or half turn. Only when that
    // also fails does the load return -1 with an empty result.
    if (CreateTextureColorBaseImage(pictures, &result.colourFile, nullptr, false, 0.0f, false) != 0) {
      result = ModelTextureResult{};
      return -1;
    }
  }
  RgbaImage& colour = pictures.colour;
  // Applies only to data that begins with "BM" and has no alpha picture. When every pixel's alpha
  // is 0, all of them become 255. A single non-zero alpha keeps the picture as decoded.
  if (zeroAlphaAsOpaque && !haveAlpha && IsBmpFile(result.colourFile)) {
    bool allZero = true;
    for (size_t i = 3; i < colour.pixels.size() && allZero; i += 4) allZero = colour.pixels[i] == 0;
    if (allZero)
      for (size_t i = 3; i < colour.pixels.size(); i += 4) colour.pixels[i] = 0xFF;
  }
  if (pictures.hasAlphaPicture) {
    // The alpha picture's brightness becomes the colour picture's alpha.
    for (int y = 0; y < colour.height; ++y) {
      for (int x = 0; x < colour.width; ++x) {
        const uint8_t* a = pictures.alpha.Pixel(x, y);
        // A grey pixel gives its value directly; any other gives the mean of its channels, for
        // example (30, 60, 90) gives 60.
        uint8_t value = (a[0] == a[1] && a[1] == a[2]) ? a[0] : static_cast<uint8_t>((a[0] + a[1] + a[2]) / 3);
        colour.Pixel(x, y)[3] = value;
      }
    }
  }
  result.image = s->createImage(colour, background);
  if (result.image < 0) {
    result = ModelTextureResult{};
    return -1;
  }
  if (pictures.hasAlphaPicture) result.hasAlpha = 1;
  else result.hasAlpha = s->classifyAlpha(colour) != ALPHA_OPAQUE ? 1 : 0;
  return 0;
}

std::string JoinModelPath(const std::u16string& folder, const char16_t* relative) {
  std::string rel = relative ? Utf16ToUtf8(relative) : std::string();
  for (char& c : rel)
    if (c == '\\') c = '/';
  // Backslashes in both parts become slashes. A relative path that starts with '/' is returned
  // unchanged. For example, folder "C:\m" and relative "tex\a.png" give "C:/m/tex/a.png".
  if (folder.empty() || (!rel.empty() && rel[0] == '/')) return rel;
  std::string dir = Utf16ToUtf8(folder);
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (!dir.empty() && dir.back() != '/') dir.push_back('/');
  return dir + rel;
}

int LoadBaseTexture(BaseTexture& t, const std::u16string& folder, bool background) {
  std::string colourPath = t.colorPath ? JoinModelPath(folder, t.colorPath) : std::string();
  std::string alphaPath = t.alphaPath ? JoinModelPath(folder, t.alphaPath) : std::string();
  ModelTextureResult r;
  if (LoadModelTexture(r, colourPath, t.alphaPath ? &alphaPath : nullptr, t.bumpMap != 0, t.bumpHeight,
                       t.rotateHalfTurn != 0, t.zeroAlphaAsOpaque != 0, background) != 0)
    return -1;
  t.colorFile = std::move(r.colourFile);
  t.colorFileSize = static_cast<int32_t>(t.colorFile.size());
  t.alphaFile = std::move(r.alphaFile);
  t.alphaFileSize = static_cast<int32_t>(t.alphaFile.size());
  t.image = r.image;
  t.hasAlpha = r.hasAlpha;
  t.usesFallbackImage = r.usesFallback;
  // Clears the path of any file that was not read from disk (a fallback or a missing sibling), so
  // the record shows which pictures came from files.
  if (!r.colourRead) t.colorPath = nullptr, t.colorPathNarrow = nullptr;
  if (!r.alphaRead) t.alphaPath = nullptr, t.alphaPathNarrow = nullptr;
  t.width = t.height = 0;
  if (t.image >= 0) {
    // The picture's size after the power-of-two step.
    const ModelImageServices* s = GetModelImageServices();
    int w = 0, h = 0;
    // Width and height stay 0 when no size query is available or it fails.
    if (s && s->querySize && s->querySize(t.image, &w, &h) == 0) t.width = w, t.height = h;
  }
  return 0;
}

void ReleaseModelTextureImage(ObjectHandle image) {
  const ModelImageServices* s = GetModelImageServices();
  // Negative handles are ignored, so releasing a texture twice, or one that never got an image,
  // does nothing.
  if (s && s->releaseImage && image >= 0) s->releaseImage(image);
}

void ReleaseBaseTextureImages(ModelBase& base) {
  for (int i = 0; base.textures && i < base.textureCount; ++i) {
    ReleaseModelTextureImage(base.textures[i].image);
    // Marking the slot -1 makes a second release of the same base skip it.
    base.textures[i].image = -1;
  }
}

}  // namespace Kit
