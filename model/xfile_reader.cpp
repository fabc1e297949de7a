// The kit's reader of DirectX .x models, text or uncompressed binary: frames with their
// transform matrices, meshes with faces, materials (with texture file names), normals and
// texture coordinates. Templates and other data objects are skipped.
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/model.h"
#include "model/model_converter.h"
#include "platform/services.h"

namespace Kit {

namespace {

// One token of either encoding.
struct Token {
  // END marks both the true end of the data and a stop on a damaged binary stream; Tokens::ok
  // tells the two apart. NUMBER carries its value in number, while NAME and STRING carry their
  // bytes in text.
  enum Kind { NAME, STRING, NUMBER, OPEN, CLOSE, END } kind;
  std::string text;
  double number = 0;
};

// Splits the body after the header into tokens for ReadBody. Both encodings are served through the
// same Next(), so the object reader never depends on which one it reads.
class Tokens {
 public:
  // pos_ starts at 16 to pass the header that ReadXFileModelBase has already checked. Only the
  // pointer is kept, so the file image must outlive the tokens.
  Tokens(const uint8_t* data, size_t size, bool binary, bool doubles)
      : d_(data), size_(size), binary_(binary), doubles_(doubles), pos_(16) {}
  // Cleared on a short or unknown binary token and never set again. Callers check it after each
  // Next() to tell a damaged stream from a real end.
  bool ok = true;

  // Values unpacked from a binary integer or float list wait in pending_ and are handed out one
  // per call, oldest first, before any new token is read.
  Token Next() {
    if (!pending_.empty()) {
      Token t = pending_.front();
      pending_.erase(pending_.begin());
      return t;
    }
    return binary_ ? NextBinary() : NextText();
  }

 private:
  Token NextText() {
    for (;;) {
      while (pos_ < size_ && (std::isspace(d_[pos_]) || d_[pos_] == ',' || d_[pos_] == ';')) ++pos_;
      if (pos_ >= size_) return Token{Token::END, {}};
      char c = static_cast<char>(d_[pos_]);
      if (c == '#' || (c == '/' && pos_ + 1 < size_ && d_[pos_ + 1] == '/')) {
        while (pos_ < size_ && d_[pos_] != '\n') ++pos_;
        continue;
      }
      if (c == '<') {  // a GUID
        while (pos_ < size_ && d_[pos_] != '>') ++pos_;
        ++pos_;
        continue;
      }
      if (c == '{') return ++pos_, Token{Token::OPEN, {}};
      if (c == '}') return ++pos_, Token{Token::CLOSE, {}};
      // Strings run to the next quote with no escapes; an unclosed one takes the rest of the file.
      if (c == '"') {
        size_t start = ++pos_;
        while (pos_ < size_ && d_[pos_] != '"') ++pos_;
        Token t{Token::STRING, std::string(reinterpret_cast<const char*>(d_) + start, pos_ - start)};
        ++pos_;
        return t;
      }
      if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
        size_t start = pos_;
        while (pos_ < size_ && (std::isalnum(d_[pos_]) || d_[pos_] == '.' || d_[pos_] == '-' || d_[pos_] == '+')) ++pos_;
        std::string s(reinterpret_cast<const char*>(d_) + start, pos_ - start);
        return Token{Token::NUMBER, {}, std::strtod(s.c_str(), nullptr)};
      }
      size_t start = pos_;
      while (pos_ < size_ && !std::isspace(d_[pos_]) && std::strchr("{};,\"<", d_[pos_]) == nullptr) ++pos_;
      if (pos_ == start) {
        ++pos_;
        continue;
      }
      return Token{Token::NAME, std::string(reinterpret_cast<const char*>(d_) + start, pos_ - start)};
    }
  }

  // Written as n <= size_ - pos_ so a huge length from the file cannot wrap the sum pos_ + n.
  bool Has(size_t n) const { return pos_ <= size_ && n <= size_ - pos_; }
  uint32_t U32() {
    // On a short read ok turns false and pos_ jumps to the end, so every later read fails too and
    // the stream yields END.
    if (!Has(4)) return ok = false, pos_ = size_, 0;
    uint32_t v;
    std::memcpy(&v, d_ + pos_, 4);
    pos_ += 4;
    return v;
  }
  uint16_t U16() {
    if (!Has(2)) return ok = false, pos_ = size_, 0;
    uint16_t v;
    std::memcpy(&v, d_ + pos_, 2);
    pos_ += 2;
    return v;
  }

  // Each binary token starts with a 16-bit code. Codes that only stand for punctuation or type
  // words are skipped in the loop until one carrying data or a brace appears.
  Token NextBinary() {
    for (;;) {
      if (!Has(2)) return Token{Token::END, {}};
      uint16_t token = U16();
      switch (token) {
        case 1: {  // name
          uint32_t n = U32();
          if (!Has(n)) return ok = false, Token{Token::END, {}};
          Token t{Token::NAME, std::string(reinterpret_cast<const char*>(d_) + pos_, n)};
          pos_ += n;
          return t;
        }
        case 2: {  // string, then its terminator token
          uint32_t n = U32();
          if (!Has(n)) return ok = false, Token{Token::END, {}};
          Token t{Token::STRING, std::string(reinterpret_cast<const char*>(d_) + pos_, n)};
          pos_ += n;
          // Consumes the token that follows a binary string without looking at its value.
          U16();
          return t;
        }
        case 3:  // integer
          return Token{Token::NUMBER, {}, static_cast<double>(U32())};
        case 5:  // GUID
          if (!Has(16)) return ok = false, Token{Token::END, {}};
          pos_ += 16;
          continue;
        case 6: {  // integer list
          uint32_t n = U32();
          // The whole length is checked before anything is queued, so a count such as 0xFFFFFFFF
          // stops with ok false instead of reading past the end. An empty list yields no token,
          // and the loop reads on.
          if (!Has(static_cast<uint64_t>(n) * 4)) return ok = false, Token{Token::END, {}};
          for (uint32_t i = 0; i < n; ++i) pending_.push_back(Token{Token::NUMBER, {}, static_cast<double>(U32())});
          if (pending_.empty()) continue;
          return Next();
        }
        case 7: {  // float list
          uint32_t n = U32();
          // The width comes from the header's "0064" mark: 8-byte doubles, otherwise 4-byte floats
          // widened to double.
          size_t width = doubles_ ? 8 : 4;
          if (!Has(static_cast<uint64_t>(n) * width)) return ok = false, Token{Token::END, {}};
          for (uint32_t i = 0; i < n; ++i) {
            double v;
            if (doubles_) {
              std::memcpy(&v, d_ + pos_, 8);
            } else {
              float f;
              std::memcpy(&f, d_ + pos_, 4);
              v = f;
            }
            pos_ += width;
            pending_.push_back(Token{Token::NUMBER, {}, v});
          }
          if (pending_.empty()) continue;
          return Next();
        }
        case 10: return Token{Token::OPEN, {}};
        case 11: return Token{Token::CLOSE, {}};
        // The template keyword becomes a NAME, so ReadBody and the top-level loop skip template
        // blocks the same way in both encodings.
        case 31: return Token{Token::NAME, "template"};
        default:
          if (token >= 12 && token <= 53) continue;  // punctuation and type words
          ok = false;
          return Token{Token::END, {}};
      }
    }
  }

  const uint8_t* d_;
  size_t size_;
  bool binary_, doubles_;
  size_t pos_;
  std::vector<Token> pending_;
};

// A data object: its type, optional name, plain values and nested objects.
struct Node {
  // numbers and strings keep file order, which Builder relies on when it reads counts and values
  // by position.
  std::string type, name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  std::vector<std::unique_ptr<Node>> children;
  // Set for an object opened by a bare '{'; its strings then hold the referenced name.
  bool reference = false;
};

// Bounds ReadBody's recursion so deeply nested braces in a damaged file fail instead of exhausting
// the stack.
constexpr int MAX_DEPTH = 64;

// Skips a block whose '{' has been consumed (template declarations).
bool SkipBlock(Tokens& tokens) {
  // Nested braces are counted so a template holding its own blocks is skipped whole; running out
  // of tokens first is a failure.
  int depth = 1;
  while (depth > 0) {
    Token t = tokens.Next();
    if (!tokens.ok || t.kind == Token::END) return false;
    if (t.kind == Token::OPEN) ++depth;
    if (t.kind == Token::CLOSE) --depth;
  }
  return true;
}

// Reads the members of an object whose '{' has been consumed, up to its '}'.
bool ReadBody(Tokens& tokens, Node& node, int depth) {
  if (depth > MAX_DEPTH) return false;
  for (;;) {
    Token t = tokens.Next();
    if (!tokens.ok) return false;
    switch (t.kind) {
      case Token::END: return false;
      case Token::CLOSE: return true;
      case Token::NUMBER: node.numbers.push_back(t.number); break;
      case Token::STRING: node.strings.push_back(t.text); break;
      case Token::OPEN: {  // a reference { name }
        auto child = std::make_unique<Node>();
        child->reference = true;
        if (!ReadBody(tokens, *child, depth + 1)) return false;
        node.children.push_back(std::move(child));
        break;
      }
      case Token::NAME: {
        auto child = std::make_unique<Node>();
        child->type = t.text;
        Token n = tokens.Next();
        // A name followed directly by '}' is kept as a value of node and also closes it; this is
        // how { MaterialName } fills a reference node's strings.
        if (n.kind == Token::CLOSE) {  // a bare name: the body of a reference
          node.strings.push_back(t.text);
          return true;
        }
        if (n.kind == Token::NAME) {
          child->name = n.text;
          n = tokens.Next();
        }
        // Any other token after a type name, such as a number, makes the file damaged.
        if (n.kind != Token::OPEN) return false;
        if (child->type == "template") {
          if (!SkipBlock(tokens)) return false;
          break;
        }
        if (!ReadBody(tokens, *child, depth + 1)) return false;
        node.children.push_back(std::move(child));
        break;
      }
    }
  }
}

// Whole numbers from the file: anything that is not a finite value within int range
// (a damaged file) becomes -1, which every check below refuses.
int ToInt(double v) { return (v >= -2147483648.0 && v <= 2147483647.0) ? static_cast<int>(v) : -1; }
// Negative, NaN or too large counts become SIZE_MAX, larger than any number list, so a size check
// refuses it or a loop stops at its data's end.
size_t ToCount(double v) { return (v >= 0.0 && v <= 2147483647.0) ? static_cast<size_t>(v) : SIZE_MAX; }

// Turns the Node tree into a SimpleModel. After the first failure stores a message in error, Frame
// and Mesh do nothing, and the caller builds no model from it.
class Builder {
 public:
  SimpleModel model;
  const char* error = nullptr;

  // Top-level materials are gathered before any mesh is read, so a reference may name a material
  // that appears later in the file.
  void TopLevel(const Node& root) {
    for (const auto& c : root.children) {
      if (c->type == "Material") named_.push_back(c.get());
    }
    for (const auto& c : root.children) {
      if (c->type == "Frame") Frame(*c, -1);
      else if (c->type == "Mesh") {
        SimpleFrame f;
        f.name = c->name;
        model.frames.push_back(std::move(f));
        Mesh(*c, static_cast<int>(model.frames.size()) - 1);
      }
    }
  }

 private:
  // Holds top-level Material objects only; a material declared inside a frame or mesh cannot be
  // reached by reference.
  std::vector<const Node*> named_;

  void Frame(const Node& n, int parent) {
    if (error) return;
    SimpleFrame f;
    f.name = n.name;
    f.parent = parent;
    model.frames.push_back(std::move(f));
    // Frames are reached by index, not by reference, because the recursive calls below grow
    // model.frames and may move its elements.
    int index = static_cast<int>(model.frames.size()) - 1;
    for (const auto& c : n.children) {
      if (c->type == "FrameTransformMatrix") {
        if (c->numbers.size() < 16) return void(error = "short frame matrix");
        // Row-vector matrix: rows 0..2 the turned axes, row 3 the translation.
        Transform3x4& t = model.frames[index].local;
        for (int i = 0; i < 3; ++i) {
          // Transposes: the file value at row j, column i goes to m[i][j]. The translation at
          // values 12..14 fills column 3, so values (5, 0, 2) there give m[0][3]=5 and m[2][3]=2.
          // A later matrix overwrites an earlier one.
          for (int j = 0; j < 3; ++j) t.m[i][j] = static_cast<float>(c->numbers[j * 4 + i]);
          t.m[i][3] = static_cast<float>(c->numbers[12 + i]);
        }
      }
    }
    for (const auto& c : n.children) {
      if (c->type == "Frame") Frame(*c, index);
      else if (c->type == "Mesh") {
        // Face corners index the mesh's own positions from 0, so a mesh can only fill a frame
        // without positions; any further mesh goes into a new child frame.
        if (!model.frames[index].positions.empty()) {
          SimpleFrame extra;
          extra.name = c->name;
          extra.parent = index;
          model.frames.push_back(std::move(extra));
          Mesh(*c, static_cast<int>(model.frames.size()) - 1);
        } else {
          Mesh(*c, index);
        }
      }
    }
  }

  // Takes the first 11 numbers in order: diffuse RGBA, power, specular RGB and emissive RGB;
  // ambient is fixed to black. With fewer numbers it sets error and adds nothing.
  int AddMaterial(const Node& m) {
    const std::vector<double>& v = m.numbers;
    if (v.size() < 11) return error = "short material", 0;
    SimpleMaterial mat;
    mat.name = m.name;
    mat.diffuse = FloatColor{float(v[0]), float(v[1]), float(v[2]), float(v[3])};
    mat.power = float(v[4]);
    mat.specular = FloatColor{float(v[5]), float(v[6]), float(v[7]), 1.0f};
    mat.emissive = FloatColor{float(v[8]), float(v[9]), float(v[10]), 1.0f};
    mat.ambient = FloatColor{0, 0, 0, 1};
    for (const auto& c : m.children)
      if (c->type == "TextureFilename" && !c->strings.empty()) mat.texture = Cp932ToUtf8(c->strings[0]);
    model.materials.push_back(mat);
    return static_cast<int>(model.materials.size()) - 1;
  }

  // The mesh's numbers are consumed strictly in order through take: vertex count, xyz triples,
  // face count, then each face's corner count and indices.
  void Mesh(const Node& n, int frameIndex) {
    if (error) return;
    SimpleFrame& f = model.frames[frameIndex];
    const std::vector<double>& v = n.numbers;
    size_t at = 0;
    auto take = [&](double& out) {
      if (at >= v.size()) return false;
      out = v[at++];
      return true;
    };
    double count;
    // Each count is capped by the length of the number list, so a damaged count cannot drive a
    // huge loop. A NaN count fails the test too.
    if (!take(count) || !(count >= 0 && count <= static_cast<double>(v.size()))) return void(error = "vertex count");
    for (size_t i = 0; i < ToCount(count); ++i) {
      double x, y, z;
      if (!take(x) || !take(y) || !take(z)) return void(error = "vertices cut short");
      f.positions.push_back(Vector3{float(x), float(y), float(z)});
    }
    double faces;
    if (!take(faces) || !(faces >= 0 && faces <= static_cast<double>(v.size()))) return void(error = "face count");
    std::vector<std::vector<int>> polygons;
    for (size_t i = 0; i < ToCount(faces); ++i) {
      double corners;
      if (!take(corners) || !(corners >= 0 && corners <= static_cast<double>(v.size()))) return void(error = "face corners");
      std::vector<int> poly;
      for (size_t k = 0; k < ToCount(corners); ++k) {
        double c;
        if (!take(c)) return void(error = "faces cut short");
        // Corner indices are not checked against the positions here; one outside int range becomes
        // -1.
        poly.push_back(ToInt(c));
      }
      polygons.push_back(std::move(poly));
    }
    std::vector<int> faceMaterial(polygons.size(), 0);
    std::vector<std::array<float, 2>> uv;
    std::vector<std::vector<int>> normalFaces;
    // This mesh's normals and materials are appended after those already in the frame and model,
    // so their file indices are shifted by these bases.
    size_t normalBase = f.normals.size();
    int materialBase = static_cast<int>(model.materials.size());
    for (const auto& c : n.children) {
      if (c->type == "MeshTextureCoords") {
        const std::vector<double>& t = c->numbers;
        if (t.empty()) continue;
        size_t k = ToCount(t[0]);
        // Texture coordinates are stored per position index, not per face corner.
        if (k > (t.size() - 1) / 2) return void(error = "texture coordinates cut short");
        for (size_t i = 0; i < k; ++i) uv.push_back({float(t[1 + 2 * i]), float(t[2 + 2 * i])});
      } else if (c->type == "MeshNormals") {
        const std::vector<double>& t = c->numbers;
        size_t p = 0;
        if (t.empty()) continue;
        size_t k = ToCount(t[p++]);
        if (k > (t.size() - 1) / 3) return void(error = "normals cut short");
        for (size_t i = 0; i < k; ++i, p += 3) f.normals.push_back(Vector3{float(t[p]), float(t[p + 1]), float(t[p + 2])});
        if (p < t.size()) {
          size_t nf = ToCount(t[p++]);
          if (nf > t.size()) return void(error = "normal faces");
          // A normal-face list cut off by the end of the data stops early; fewer normal faces than
          // polygons then drops the normals further down.
          for (size_t i = 0; i < nf && p < t.size(); ++i) {
            size_t corners = ToCount(t[p++]);
            if (corners > t.size() - p) return void(error = "normal faces cut short");
            std::vector<int> poly;
            for (size_t j = 0; j < corners; ++j) { int k2 = ToInt(t[p++]); poly.push_back(k2 < 0 ? -1 : k2 + static_cast<int>(normalBase)); }
            normalFaces.push_back(std::move(poly));
          }
        }
      } else if (c->type == "MeshMaterialList") {
        const std::vector<double>& t = c->numbers;
        if (t.size() < 2) continue;
        // Layout: t[0] is the material count, which goes unused; t[1] is the face count, followed
        // by one material index per face.
        size_t nf = ToCount(t[1]);
        // For 4 faces and the entries 1, 2 the faces get 1, 2, 2, 2. If the list names more faces
        // than its data holds, the rest stay 0; a count of 0 leaves every face at 0.
        for (size_t i = 0; i < nf && 2 + i < t.size() && i < faceMaterial.size(); ++i)
          faceMaterial[i] = ToInt(t[2 + i]);
        // A list that stops early repeats its last entry.
        for (size_t i = std::min(nf, faceMaterial.size()); i < faceMaterial.size() && i > 0; ++i)
          faceMaterial[i] = faceMaterial[i - 1];
        for (const auto& m : c->children) {
          if (m->type == "Material") AddMaterial(*m);
          else if (m->reference) {
            std::string name = m->name.empty() && !m->strings.empty() ? m->strings[0] : m->name;
            // Every top-level material with a matching name is added, once per reference, so
            // indices count added materials in list order. A reference that matches nothing adds
            // none.
            for (const Node* named : named_)
              if (named->name == name) AddMaterial(*named);
          }
        }
      }
    }
    int materials = static_cast<int>(model.materials.size()) - materialBase;
    // A mesh with no material still gets a default one, so each face's index below points into
    // model.materials.
    if (materials == 0) {
      model.materials.push_back(DefaultSimpleMaterial());
      materials = 1;
    }
    // Normals are kept only when every polygon has a normal face. Otherwise the frame's normals
    // are cleared, including any read for earlier meshes, and the faces' normal slots are left
    // unset.
    bool normalsOk = !f.normals.empty() && normalFaces.size() == polygons.size();
    if (!normalsOk) f.normals.clear();
    for (size_t i = 0; i < polygons.size(); ++i) {
      const std::vector<int>& poly = polygons[i];
      // Polygons are split as a fan from their first corner: a, b, c, d gives (a, b, c) and (a, c,
      // d). A polygon with fewer than three corners gives no face.
      for (size_t k = 1; k + 1 < poly.size(); ++k) {
        SimpleFace face;
        const size_t src[3] = {0, k, k + 1};
        for (int c = 0; c < 3; ++c) {
          int corner = poly[src[c]];
          face.corners[c] = corner;
          if (corner >= 0 && static_cast<size_t>(corner) < uv.size()) {
            face.uv[c][0] = uv[corner][0];
            face.uv[c][1] = uv[corner][1];
          }
          // Corners past the end of a shorter normal face fall back to the mesh's first normal.
          if (normalsOk && src[c] < normalFaces[i].size()) face.normals[c] = normalFaces[i][src[c]];
          else if (normalsOk) face.normals[c] = static_cast<int>(normalBase);
        }
        int m = faceMaterial[i];
        // An index outside this mesh's materials falls back to the mesh's first material.
        face.material = materialBase + ((m >= 0 && m < materials) ? m : 0);
        f.faces.push_back(face);
      }
    }
  }
};

ObjectHandle ReadXFileModelBase(const ModelReaderInput& input, bool background) {
  // Header: "xof " at offset 0, the format at 8 ("txt " or "bin "), and the float width at 12.
  if (!input.fileImage || input.fileSize < 16) return -1;
  const uint8_t* d = input.fileImage;
  if (std::memcmp(d, "xof ", 4) != 0) return -1;
  bool binary = std::memcmp(d + 8, "bin ", 4) == 0;
  bool text = std::memcmp(d + 8, "txt ", 4) == 0;
  if (!binary && !text) return -1;  // compressed forms are not read
  bool doubles = std::memcmp(d + 12, "0064", 4) == 0;
  std::string path = Utf16ToUtf8(input.path);
  Tokens tokens(d, static_cast<size_t>(input.fileSize), binary, doubles);
  Node root;
  for (;;) {
    Token t = tokens.Next();
    // Only a clean end stops the loop; an END from a damaged binary stream has ok false and fails
    // below.
    if (t.kind == Token::END && tokens.ok) break;
    if (!tokens.ok || t.kind != Token::NAME) {
      LogLine("DirectX Load Error : damaged file : %s", path.c_str());
      return -1;
    }
    auto node = std::make_unique<Node>();
    node->type = t.text;
    Token n = tokens.Next();
    if (n.kind == Token::NAME) {
      node->name = n.text;
      n = tokens.Next();
    }
    // Each top-level object is a type name, an optional instance name and a braced body; template
    // blocks are skipped and not kept.
    bool read = n.kind == Token::OPEN && (node->type == "template" ? SkipBlock(tokens) : ReadBody(tokens, *node, 0));
    if (!read) {
      LogLine("DirectX Load Error : damaged file : %s", path.c_str());
      return -1;
    }
    if (node->type != "template") root.children.push_back(std::move(node));
  }
  // Builder runs only after the whole file has parsed, so a damaged file produces no partial
  // model.
  Builder builder;
  builder.TopLevel(root);
  if (builder.error) {
    LogLine("DirectX Load Error : %s : %s", builder.error, path.c_str());
    return -1;
  }
  return BuildModelBaseFromSimple(builder.model, input, background, "DirectX");
}

}  // namespace

// Entry point for .x files: ReadXFileModelBase is passed to RunModelReader together with the
// input, the background flag and an error label.
ObjectHandle LoadXFileModelBase(const ModelReaderInput& input, bool background) {
  return RunModelReader(ReadXFileModelBase, input, background, "DirectX Load Error");
}

}  // namespace Kit
