/*
 * Turns each listed Asset into file bytes and writes the whole set to disk. MakeAssetBytes
 * dispatches on the kind: pictures become coloured framed cards lettered with their file name
 * through a FreeType face that fontconfig picks, effects and music are synthesized tones, the two
 * text model formats are fixed small meshes, and binary models go to MakeModelBytes.
 * WritePlaceholderData either writes each file under its path or packs them all into one archive.
 * EnsurePlaceholderData builds a cache folder in a private staging folder and renames it into
 * place, with a .complete marker holding the data set stamp. Colours and pitches come from a hash
 * of each path, so they stay the same from run to run.
 */
#include "tools/lib/placeholder_data.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "tools/lib/image_files.h"
#include "tools/lib/sound_writer.h"
#include "tools/lib/placeholder_models.h"

#include "tools/lib/archive_writer.h"

namespace fs = std::filesystem;

namespace Placeholder {

namespace {

// The length check comes first so that compare never starts before the string: "a.ogg" ends with
// ".ogg", while "g" does not.
bool EndsWith(const std::string& s, const char* suffix) {
  const size_t n = std::char_traits<char>::length(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// 32-bit FNV-1a over the path's bytes; it seeds each file's card colour, effect pitch and music
// key.
uint32_t Hash(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// Strips the folders, then the last extension: "Vyk/img/system/logo.png" gives "logo". A name with
// no dot is returned whole, and because the dot search runs only on the name, a dotted folder is
// not cut.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// ---- Pictures: a coloured card with a frame and the file's own name on it.

class Lettering {
 public:
  // One instance for the process, made on first use, so the font is found and opened once.
  static Lettering& Get() {
    static Lettering instance;
    return instance;
  }
  // Draws `text` in white with a dark shadow: centred in the picture and as large as fits,
  // or small in its top left corner, just inside a frame `inset` pixels wide.
  void Draw(Kit::RgbaImage& picture, const std::string& text, bool inCorner, int inset) {
    // The one FreeType face is shared, and Measure and Render both reset its pixel size, so the
    // lock keeps concurrent Draw calls from interleaving. If no face was found, the picture gets
    // no lettering.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!face_ || text.empty()) return;
    // In the middle, the size starts at the smaller of two fifths of the height and about 1.5
    // pixels of width per character. A 256 by 64 picture with "logo" gives min(25, 768/9 = 85) =
    // 25. In a corner, a 256 by 256 picture starts at 256/24 = 10.
    int size = inCorner ? std::min(picture.width, picture.height) / 24
                        : std::min(picture.height * 2 / 5, picture.width * 3 / (2 * static_cast<int>(text.size()) + 1));
    size = std::max(size, kSmallest);
    // Shrink until the measured run fits the width.
    for (; size > kSmallest; --size) {
      if (Measure(text, size) <= picture.width - 4) break;
    }
    const int x0 = inCorner ? inset + 2 : (picture.width - Measure(text, size)) / 2;
    // When centred, the baseline sits a third of the size below the middle: height 64 and size 25
    // give 32 + 8 = 40. In a corner it sits one size below the frame.
    const int baseline = inCorner ? inset + 1 + size : picture.height / 2 + size / 3;
    // The black copy, one pixel down and right, is drawn first so that the white copy lands over
    // it as a shadow.
    Render(picture, text, size, x0 + 1, baseline + 1, 0, 0, 0);
    Render(picture, text, size, x0, baseline, 255, 255, 255);
  }

 private:
  // On any failure face_ stays null, which Draw treats as no lettering; library_ may still be set
  // and is freed in the destructor.
  Lettering() {
    if (FT_Init_FreeType(&library_) != 0) return;
    const std::string file = FindFontFile();
    if (file.empty() || FT_New_Face(library_, file.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~Lettering() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  // Asks fontconfig for its best match to a bold sans-serif and returns that font's file path, or
  // empty if there is no config or no match. The path is copied out before the match, the pattern
  // and the config are destroyed.
  static std::string FindFontFile() {
    std::string result;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return result;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:bold"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &res);
    if (match) {
      FcChar8* file = nullptr;
      if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        result = reinterpret_cast<const char*>(file);
      }
      FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return result;
  }
  // Sums horizontal advances, which FreeType gives in 26.6 fixed point, hence the shift by 6.
  // Characters that fail to load add nothing, and no kerning is applied, which matches Render's
  // pen steps.
  int Measure(const std::string& text, int size) {
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    int width = 0;
    for (unsigned char c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_DEFAULT) != 0) continue;
      width += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return width;
  }
  void Render(Kit::RgbaImage& picture, const std::string& text, int size, int x, int baseline, uint8_t r, uint8_t g,
              uint8_t b) {
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(size));
    for (unsigned char c : text) {
      if (FT_Load_Char(face_, c, FT_LOAD_RENDER) != 0) continue;
      const FT_GlyphSlot glyph = face_->glyph;
      const FT_Bitmap& bitmap = glyph->bitmap;
      // Each bitmap pixel lands at the pen plus the glyph's left bearing, and its row counts down
      // from the baseline by the glyph's top bearing; pixels outside the picture are skipped.
      for (unsigned row = 0; row < bitmap.rows; ++row) {
        for (unsigned col = 0; col < bitmap.width; ++col) {
          const int px = x + glyph->bitmap_left + static_cast<int>(col);
          const int py = baseline - glyph->bitmap_top + static_cast<int>(row);
          if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
          // Coverage from 0 to 255 mixes the colour in linearly: white at coverage 128 over a
          // channel of 0 gives (0*127 + 255*128)/255 = 128. Alpha takes the larger value, so
          // lettering on a clear-ground picture stays visible.
          const int coverage = bitmap.buffer[row * bitmap.pitch + col];
          uint8_t* p = picture.Pixel(px, py);
          p[0] = static_cast<uint8_t>((p[0] * (255 - coverage) + r * coverage) / 255);
          p[1] = static_cast<uint8_t>((p[1] * (255 - coverage) + g * coverage) / 255);
          p[2] = static_cast<uint8_t>((p[2] * (255 - coverage) + b * coverage) / 255);
          p[3] = std::max<uint8_t>(p[3], static_cast<uint8_t>(coverage));
        }
      }
      x += static_cast<int>(glyph->advance.x >> 6);
    }
  }

  static constexpr int kSmallest = 6;  // pixels: still legible
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Plain black cards skip the colour, frame and lettering entirely.
Kit::RgbaImage MakePictureCard(const Asset& asset) {
  if (asset.plainBlack) return TestImages::Solid(asset.width, asset.height, 0, 0, 0, 255);
  const uint32_t h = Hash(asset.path);
  // A muted colour of its own per file, a lighter frame, and the name; the heroine's and
  // the bosses' model pictures in bright colours of their own (pink, orange), so that she
  // and they stand out from the muted enemies and the field.
  uint8_t r = static_cast<uint8_t>(40 + (h & 0x7F));
  // Each channel takes seven bits of a different hash byte plus 40, giving values from 40 to 167.
  uint8_t g = static_cast<uint8_t>(40 + ((h >> 8) & 0x7F));
  uint8_t b = static_cast<uint8_t>(40 + ((h >> 16) & 0x7F));
  const Owner owner = OwnerOf(asset.path);
  if (owner == Owner::Heroine) {
    r = 255, g = 150, b = 220;
  } else if (owner == Owner::Boss) {
    r = 255, g = 140, b = 30;
  }
  // On a clear ground the fill keeps its colour but has alpha 0, so only the opaque frame and the
  // name show.
  Kit::RgbaImage picture = TestImages::Solid(asset.width, asset.height, r, g, b, asset.clearGround ? 0 : 255);
  // The frame is a thirty-second of the shorter side and at least 1 pixel wide: 128 by 128 gives
  // 4, and 32 by 32 gives 1. The same width sets the corner name's inset.
  const int border = std::max(1, std::min(asset.width, asset.height) / 32);
  for (int y = 0; y < asset.height; ++y) {
    for (int x = 0; x < asset.width; ++x) {
      if (x < border || y < border || x >= asset.width - border || y >= asset.height - border) {
        TestImages::Put(picture, x, y, 230, 230, 230, 255);
      }
    }
  }
  // Over the play and in the sky the name goes in a corner: across the middle it would hide
  // the heroine under the sight and the arena under the floor grid, and fill the view.
  Lettering::Get().Draw(picture, BaseName(asset.path), asset.nameInCorner, border);
  return picture;
}

// ---- Sounds.

constexpr int kRate = 22050;

// The pitch is 330 Hz plus one of 24 steps of 40 Hz, so from 330 to 1250 Hz. The tone is 22050/4 =
// 5512 mono frames, with the amplitude falling linearly from 0.4 towards 0.
std::vector<uint8_t> MakeEffectBytes(const Asset& asset) {
  const uint32_t h = Hash(asset.path);
  const double hz = 330.0 + static_cast<double>(h % 24) * 40.0;
  const int64_t frames = kRate / 4;  // a quarter of a second, fading out
  TestSound::Signal tone = TestSound::Generate(1, kRate, frames, [&](int64_t i, int) {
    const double t = static_cast<double>(i) / kRate;
    const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(frames);
    return static_cast<float>(0.4 * fade * std::sin(2.0 * M_PI * hz * t));
  });
  // Effects whose path ends in .ogg, such as item.ogg, get Ogg Vorbis; all others get WAV.
  if (EndsWith(asset.path, ".ogg")) return TestSound::MakeOgg(tone, {}, 0.0f);
  return TestSound::MakeWav(tone);
}

// Music: a slow chord pulse, long enough to pass its loop start, with the loop comments
// (in sample frames) where the game loops it.
std::vector<uint8_t> MakeMusicBytes(const Asset& asset) {
  // A missing loop start (-1) counts as 0 only for the length; the loop comments below test the
  // unclamped value.
  const int loopMs = std::max(asset.loopStartMs, 0);
  // The piece runs at least 4 s past the loop start and at least 6 s in all: title01c2 at 14505 ms
  // gives 18505 ms, which is 408035 frames at 22050 Hz.
  const int64_t lengthMs = std::max<int64_t>(loopMs + 4000, 6000);
  const int64_t frames = lengthMs * kRate / 1000;
  const uint32_t h = Hash(asset.path);
  // The key root is one of twelve semitones above 110 Hz.
  const double root = 110.0 * std::pow(2.0, static_cast<double>(h % 12) / 12.0);
  TestSound::Signal music = TestSound::Generate(2, kRate, frames, [&](int64_t i, int channel) {
    const double t = static_cast<double>(i) / kRate;
    // beat runs from 0 to 1 over each half second, so the envelope restarts at 0.25 twice a
    // second. The left channel's chord uses a 1.25 third and the right a 1.2, and the sum of the
    // three partials is halved.
    const double beat = std::fmod(t, 0.5) / 0.5;
    const double envelope = 0.25 * (1.0 - beat);
    const double third = channel == 0 ? 1.25 : 1.2;
    return static_cast<float>(envelope * (std::sin(2.0 * M_PI * root * t) + 0.6 * std::sin(2.0 * M_PI * root * third * t) +
                                          0.4 * std::sin(2.0 * M_PI * root * 1.5 * t)) /
                              2.0);
  });
  std::vector<std::string> comments = {"TITLE=" + BaseName(asset.path)};
  if (asset.loopStartMs >= 0) {
    // The loop start is converted to frames and truncated: 14505 ms gives 319835. The loop length
    // runs to the end, 408035 - 319835 = 88200, exactly 4 s.
    const int64_t start = static_cast<int64_t>(asset.loopStartMs) * kRate / 1000;
    comments.push_back("LOOPSTART=" + std::to_string(start));
    comments.push_back("LOOPLENGTH=" + std::to_string(frames - start));
  }
  return TestSound::MakeOgg(music, comments, 0.0f);
}

// ---- The two Metasequoia models and the .x model, as small text files.

std::string MetasequoiaText(const Asset& asset) {
  // A path containing mahoujin gets the disc; any other path gets the shard.
  const bool circle = asset.path.find("mahoujin") != std::string::npos;
  std::string out =
      "Metasequoia Document\r\nFormat Text Ver 1.0\r\n\r\n"
      "Scene {\r\n\tpos 0.0000 0.0000 1500.0000\r\n\tlookat 0.0000 0.0000 0.0000\r\n\thead -0.5236\r\n"
      "\tpich 0.5236\r\n\tortho 0\r\n\tzoom2 5.0000\r\n\tamb 0.250 0.250 0.250\r\n}\r\n"
      "Material 1 {\r\n\t\"placeholder\" col(1.000 1.000 1.000 1.000) dif(0.800) amb(0.600) emi(0.400) "
      "spc(0.000) power(5.00)\r\n}\r\n";
  char line[256];
  if (circle) {
    // A flat twelve-sided disc in the x-z plane, radius 1.
    const int n = 12;
    out += "Object \"circle\" {\r\n\tvisible 15\r\n\tlocking 0\r\n\tshading 1\r\n\tfacet 59.5\r\n"
           "\tcolor 0.898 0.898 1.000\r\n\tcolor_type 0\r\n";
    // Vertex 0 is the centre and vertices 1 to 12 form the ring, so the count is n + 1 = 13.
    std::snprintf(line, sizeof(line), "\tvertex %d {\r\n", n + 1);
    out += line;
    out += "\t\t0.0000 0.0000 0.0000\r\n";
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * M_PI * i / n;
      std::snprintf(line, sizeof(line), "\t\t%.4f 0.0000 %.4f\r\n", std::cos(a), std::sin(a));
      out += line;
    }
    out += "\t}\r\n";
    std::snprintf(line, sizeof(line), "\tface %d {\r\n", n);
    out += line;
    for (int i = 0; i < n; ++i) {
      // Each face fans from the centre to two neighbouring ring vertices, listing b before a to
      // set the winding. The modulo closes the ring: i = 11 gives a = 12 and b = 1.
      const int a = 1 + i, b = 1 + (i + 1) % n;
      std::snprintf(line, sizeof(line), "\t\t3 V(0 %d %d) M(0)\r\n", b, a);
      out += line;
    }
    out += "\t}\r\n}\r\n";
  } else {
    // A shard: a thin tetrahedron of unit size.
    out += "Object \"shard\" {\r\n\tvisible 15\r\n\tlocking 0\r\n\tshading 0\r\n\tfacet 59.5\r\n"
           "\tcolor 0.800 0.800 0.800\r\n\tcolor_type 0\r\n"
           "\tvertex 4 {\r\n\t\t0.0000 1.0000 0.0000\r\n\t\t-0.5000 0.0000 -0.3000\r\n"
           "\t\t0.5000 0.0000 -0.3000\r\n\t\t0.0000 0.0000 0.6000\r\n\t}\r\n"
           "\tface 4 {\r\n\t\t3 V(0 1 2) M(0)\r\n\t\t3 V(0 2 3) M(0)\r\n\t\t3 V(0 3 1) M(0)\r\n"
           "\t\t3 V(1 3 2) M(0)\r\n\t}\r\n}\r\n";
  }
  out += "Eof\r\n";
  return out;
}

// Five vertices, tip first, and six triangles: four sides plus the square base split in two, all
// using the one material.
std::string DirectXText() {
  // A four-sided pyramid, base 2 wide at y 0, tip at y 2.
  return "xof 0303txt 0032\n"
         "Mesh pyramid {\n"
         " 5;\n"
         " 0.000000;2.000000;0.000000;,\n"
         " -1.000000;0.000000;-1.000000;,\n"
         " 1.000000;0.000000;-1.000000;,\n"
         " 1.000000;0.000000;1.000000;,\n"
         " -1.000000;0.000000;1.000000;;\n"
         " 6;\n"
         " 3;0,2,1;,\n"
         " 3;0,3,2;,\n"
         " 3;0,4,3;,\n"
         " 3;0,1,4;,\n"
         " 3;1,2,3;,\n"
         " 3;1,3,4;;\n"
         " MeshMaterialList {\n"
         "  1;\n"
         "  6;\n"
         "  0,0,0,0,0,0;;\n"
         "  Material {\n"
         "   1.000000;1.000000;1.000000;1.000000;;\n"
         "   5.000000;\n"
         "   0.000000;0.000000;0.000000;;\n"
         "   0.300000;0.300000;0.300000;;\n"
         "  }\n"
         " }\n"
         "}\n";
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Parent folders are made first with the error ignored; a failure there shows up as the stream
// failing to open. The result is the stream's state after the write.
bool WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

// Empty bytes mean the asset could not be made. Only the model branch can supply a reason through
// whyNot, and a kind outside the switch falls through to the message below. A .jpg ending picks
// JPEG at quality 85; every other picture is PNG.
std::vector<uint8_t> MakeAssetBytes(const Asset& asset, std::string& whyNot) {
  whyNot.clear();
  switch (asset.kind) {
    case AssetKind::Picture: {
      const Kit::RgbaImage card = MakePictureCard(asset);
      return EndsWith(asset.path, ".jpg") ? TestImages::EncodeJpeg(card, 85) : TestImages::EncodePng(card);
    }
    case AssetKind::Effect:
      return MakeEffectBytes(asset);
    case AssetKind::Music:
      return MakeMusicBytes(asset);
    case AssetKind::Model:
      return MakeModelBytes(asset.shape, asset.path, whyNot);
    case AssetKind::Metasequoia:
      return Bytes(MetasequoiaText(asset));
    case AssetKind::DirectX:
      return Bytes(DirectXText());
  }
  whyNot = "unknown kind";
  return {};
}

std::string GeneratorStamp() {
  // Raise the number whenever the files made here change.
  return "v5";
}

// 64-bit FNV-1a over each asset's path and a comma-joined line of its kind, size, loop start and
// shape, in list order. The result is the generator stamp followed by 16 hex digits, such as "v5-"
// plus the digest.
std::string DataSetStamp() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  };
  for (const Asset& a : GameAssets()) {
    mix(a.path);
    mix(std::to_string(static_cast<int>(a.kind)) + "," + std::to_string(a.width) + "," + std::to_string(a.height) +
        "," + std::to_string(a.loopStartMs) + "," + std::to_string(static_cast<int>(a.shape)));
  }
  char digest[32];
  std::snprintf(digest, sizeof(digest), "%016llx", static_cast<unsigned long long>(h));
  return GeneratorStamp() + "-" + digest;
}

// Each asset is made in memory first, and an empty result goes to skipped with its reason. Only
// files written or entries added count in written.
DataReport WritePlaceholderData(const std::string& outDir, const DataOptions& options) {
  DataReport report;
  const fs::path root(outDir);
  std::error_code ec;
  fs::create_directories(root, ec);

  const bool pack = options.packArchive;
  ArchiveWriter archive;
  for (const Asset& asset : GameAssets()) {
    std::string whyNot;
    std::vector<uint8_t> bytes = MakeAssetBytes(asset, whyNot);
    if (bytes.empty()) {
      report.skipped.push_back(asset.path + ": " + (whyNot.empty() ? "no bytes" : whyNot));
      continue;
    }
    if (options.verbose) std::printf("  %s (%zu bytes)\n", asset.path.c_str(), bytes.size());
    if (pack) {
      // Inside "Vyk.dat" the paths start below "Vyk/"; already compressed formats are
      // stored as they are, the rest LZ-coded.
      const std::string inner = asset.path.substr(4);
      // Every picture (PNG or JPEG), all music and effects ending in .ogg are stored Raw; WAV
      // effects and model files fall to Lz.
      const bool compressed = asset.kind == AssetKind::Picture || asset.kind == AssetKind::Music ||
                              EndsWith(asset.path, ".ogg");
      archive.AddFile(inner, std::move(bytes), compressed ? EntryCoding::Raw : EntryCoding::Lz);
    } else if (!WriteBytes(root / asset.path, bytes)) {
      report.errors.push_back("cannot write " + (root / asset.path).string());
      continue;
    }
    report.written += 1;
  }
  // The archive is written once after the loop. A failure adds an error but leaves written as
  // counted.
  if (pack && !archive.WriteTo((root / "Vyk.dat").string())) {
    report.errors.push_back("cannot write " + (root / "Vyk.dat").string());
  }
  return report;
}

// A present .complete marker counts as a finished set and returns at once, without its stamp being
// read.
bool EnsurePlaceholderData(const std::string& cacheDir) {
  const fs::path target(cacheDir);
  std::error_code ec;
  if (fs::exists(target / ".complete", ec)) return true;
  static std::atomic<int> serial{0};
  // The process id separates processes and the counter separates calls within one process, so
  // concurrent builds get different staging folders.
  const fs::path staging = target.string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  // Clears anything an earlier build left under the same name.
  fs::remove_all(staging, ec);
  const DataReport report = WritePlaceholderData(staging.string());
  if (!report.ok()) {
    fs::remove_all(staging, ec);
    return false;
  }
  const std::string stamp = DataSetStamp() + "\n";
  // The marker is written last inside the staging folder, so once renamed the target holds it
  // along with every file that was written.
  WriteBytes(staging / ".complete", std::vector<uint8_t>(stamp.begin(), stamp.end()));
  fs::create_directories(target.parent_path(), ec);
  // Renaming a folder onto an existing non-empty folder fails, which leaves the other build's
  // result in place.
  fs::rename(staging, target, ec);
  if (ec) fs::remove_all(staging, ec);  // another process got there first
  // Success means the marker is present, whoever made it, so a build that lost the race still
  // returns true.
  return fs::exists(target / ".complete", ec);
}

}  // namespace Placeholder
