// The kit's reader of Metasequoia text models: materials (colour, diffuse, ambient,
// emissive, specular, power, texture) and objects (vertices and faces of three or four
// corners with texture coordinates). Each object becomes a top-level frame.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "model/model.h"
#include "model/model_converter.h"
#include "platform/services.h"

namespace Kit {

namespace {

// Splits the buffer at each '\n' using only the given size, so the data need not end in a NUL. A
// trailing '\r' is dropped, and a last line without a newline is still returned. For "a\r\nb" it
// yields "a" then "b"; for "a\n" it yields only "a", since pos_ then equals size_.
class Lines {
 public:
  Lines(const char* data, size_t size) : data_(data), size_(size) {}
  bool Next(std::string& line) {
    if (pos_ >= size_) return false;
    size_t end = pos_;
    while (end < size_ && data_[end] != '\n') ++end;
    line.assign(data_ + pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    pos_ = end + 1;
    return true;
  }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};

// The numbers inside "key(...)" of a line, at most `max`.
int Numbers(const std::string& line, const char* key, float* out, int max) {
  std::string k = std::string(key) + "(";
  size_t at = 0;
  // The key must start a word (so "col(" does not match inside "vcol(").
  for (;;) {
    at = line.find(k, at);
    if (at == std::string::npos) return 0;
    // A match preceded by a letter or digit is skipped, and the search resumes one character
    // later, so for "vcol(1) col(2)" the second match is used.
    if (at == 0 || !std::isalnum(static_cast<unsigned char>(line[at - 1]))) break;
    ++at;
  }
  const char* p = line.c_str() + at + k.size();
  int n = 0;
  // strtof skips leading spaces and stops at ')' or any other non-number, which ends the loop. For
  // "col(1 0.5 0.5 1)" with max 4 it fills four values and returns 4; an absent key returns 0 and
  // leaves out untouched.
  while (n < max) {
    char* end;
    float v = std::strtof(p, &end);
    if (end == p) break;
    out[n++] = v;
    p = end;
  }
  return n;
}

// Gives the text between key(" and the next quote. Only the first occurrence counts, with no
// word-start check as in Numbers; it is empty if the key or the closing quote is missing.
std::string Quoted(const std::string& line, const char* key) {
  std::string k = std::string(key) + "(\"";
  size_t at = line.find(k);
  if (at == std::string::npos) return {};
  size_t start = at + k.size();
  size_t end = line.find('"', start);
  return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

// Gives the text between the first two quotes on the line, or empty if there are fewer than two.
std::string FirstQuoted(const std::string& line) {
  size_t a = line.find('"');
  size_t b = a == std::string::npos ? a : line.find('"', a + 1);
  return b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
}

// Indices from the file; anything not a finite value within int range becomes -1, which
// the converter refuses.
int ToIndex(float v) { return (v >= -2147483648.0f && v < 2147483647.0f) ? static_cast<int>(v) : -1; }

ObjectHandle ReadMqoModelBase(const ModelReaderInput& input, bool background) {
  if (!input.fileImage || input.fileSize < 20) return -1;
  // Files shorter than the 20-byte signature, or not starting with it, are refused without
  // logging; every later failure goes through fail, which logs the reason with the path and
  // returns -1.
  const char* text = reinterpret_cast<const char*>(input.fileImage);
  if (std::strncmp(text, "Metasequoia Document", 20) != 0) return -1;
  std::string path = Utf16ToUtf8(input.path);
  auto fail = [&](const char* what) {
    LogLine("Metasequoia Load Error : %s : %s", what, path.c_str());
    return -1;
  };
  SimpleModel model;
  Lines lines(text, static_cast<size_t>(input.fileSize));
  std::string line;
  // Names and paths in the file are in code page 932.
  auto utf8 = [](const std::string& cp932) { return Cp932ToUtf8(cp932); };
  while (lines.Next(line)) {
    const char* l = line.c_str();
    while (*l == ' ' || *l == '\t') ++l;
    if (std::strncmp(l, "Material ", 9) == 0) {
      // The count comes from the header line, and the materials follow one per line. The chunk's
      // closing line is left to the outer loop, where it matches neither prefix and is ignored.
      long count = std::strtol(l + 9, nullptr, 10);
      if (count < 0 || count > 65536) return fail("material count");
      for (long m = 0; m < count; ++m) {
        if (!lines.Next(line)) return fail("materials cut short");
        SimpleMaterial mat;
        mat.name = utf8(FirstQuoted(line));
        float c[4] = {1, 1, 1, 1}, v;
        Numbers(line, "col", c, 4);
        // Absent keys take these defaults. Each colour is col times its factor: col(1 0.5 0.5 1)
        // with dif(0.8) gives diffuse (0.8, 0.4, 0.4, 1). Only diffuse keeps col's alpha, and
        // specular ignores col.
        float dif = Numbers(line, "dif", &v, 1) ? v : 0.8f;
        float amb = Numbers(line, "amb", &v, 1) ? v : 0.6f;
        float emi = Numbers(line, "emi", &v, 1) ? v : 0.0f;
        float spc = Numbers(line, "spc", &v, 1) ? v : 0.0f;
        mat.power = Numbers(line, "power", &v, 1) ? v : 5.0f;
        mat.diffuse = FloatColor{c[0] * dif, c[1] * dif, c[2] * dif, c[3]};
        mat.ambient = FloatColor{c[0] * amb, c[1] * amb, c[2] * amb, 1.0f};
        mat.emissive = FloatColor{c[0] * emi, c[1] * emi, c[2] * emi, 1.0f};
        mat.specular = FloatColor{spc, spc, spc, 1.0f};
        mat.texture = utf8(Quoted(line, "tex"));
        model.materials.push_back(mat);
      }
    } else if (std::strncmp(l, "Object ", 7) == 0) {
      SimpleFrame frame;
      frame.name = utf8(FirstQuoted(line));
      // The Object line itself opens a brace, so depth starts at 1; the loop ends when the
      // matching '}' brings it to 0.
      int depth = 1;
      while (depth > 0 && lines.Next(line)) {
        const char* o = line.c_str();
        while (*o == ' ' || *o == '\t') ++o;
        if (std::strncmp(o, "visible ", 8) == 0) {
          frame.visible = std::strtol(o + 8, nullptr, 10) != 0;
        } else if (std::strncmp(o, "vertex ", 7) == 0 && std::strchr(o, '{')) {
          long n = std::strtol(o + 7, nullptr, 10);
          // Each vertex needs its own line, so a count above the file's byte size cannot be met
          // and is refused before reading.
          if (n < 0 || n > 16 * 1024 * 1024 || static_cast<size_t>(n) > static_cast<size_t>(input.fileSize))
            return fail("vertex count");
          for (long k = 0; k < n; ++k) {
            if (!lines.Next(line)) return fail("vertices cut short");
            Vector3 p{0, 0, 0};
            char* end;
            const char* s = line.c_str();
            // Each strtof starts where the last one stopped. A missing number leaves end in place
            // and yields 0, so short lines give zero coordinates.
            p.x = std::strtof(s, &end);
            p.y = std::strtof(end, &end);
            p.z = std::strtof(end, &end);
            frame.positions.push_back(p);
          }
          // The line after the last vertex is taken as the chunk's closing brace and never reaches
          // the depth count; the face chunk below does the same.
          if (!lines.Next(line)) return fail("vertices cut short");  // closing brace
        } else if (std::strncmp(o, "face ", 5) == 0 && std::strchr(o, '{')) {
          long n = std::strtol(o + 5, nullptr, 10);
          if (n < 0 || static_cast<size_t>(n) > static_cast<size_t>(input.fileSize)) return fail("face count");
          for (long k = 0; k < n; ++k) {
            if (!lines.Next(line)) return fail("faces cut short");
            char* end;
            long corners = std::strtol(line.c_str(), &end, 10);
            float v[4] = {0, 0, 0, 0}, uv[8] = {0, 0, 0, 0, 0, 0, 0, 0}, mat = 0;
            // A face with fewer than 3 or more than 4 corners is skipped, though its line is still
            // consumed.
            if (corners < 3 || corners > 4) continue;  // lines and points are not drawn
            // The V list must hold exactly as many indices as the leading corner count, or the
            // whole read fails.
            if (Numbers(line, "V", v, 4) != corners) return fail("face corners");
            Numbers(line, "M", &mat, 1);
            Numbers(line, "UV", uv, 8);
            // A quad is split as a fan into corners (0,1,2) and (0,2,3); a triangle uses only the
            // first. Each corner takes the UV pair uv[2*src], uv[2*src+1], which is zero when UV(
            // is absent.
            const int fans[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (int t = 0; t < corners - 2; ++t) {
              SimpleFace face;
              for (int c = 0; c < 3; ++c) {
                int src = fans[t][c];
                face.corners[c] = ToIndex(v[src]);
                face.uv[c][0] = uv[2 * src];
                face.uv[c][1] = uv[2 * src + 1];
              }
              // Without M( the value stays 0, so the face uses the first material.
              face.material = ToIndex(mat);
              frame.faces.push_back(face);
            }
          }
          if (!lines.Next(line)) return fail("faces cut short");
        } else if (std::strchr(o, '}')) {
          --depth;
        } else if (std::strchr(o, '{')) {
          ++depth;
        }
      }
      // The file ended inside the object.
      if (depth > 0) return fail("object cut short");
      model.frames.push_back(std::move(frame));
    }
  }
  // An empty list gets the default material, so material 0, which faces without M( refer to,
  // exists.
  if (model.materials.empty()) model.materials.push_back(DefaultSimpleMaterial());
  return BuildModelBaseFromSimple(model, input, background, "Metasequoia");
}

}  // namespace

ObjectHandle LoadMqoModelBase(const ModelReaderInput& input, bool background) {
  // Hands the reader to RunModelReader together with the log prefix.
  return RunModelReader(ReadMqoModelBase, input, background, "Metasequoia Load Error");
}

}  // namespace Kit
