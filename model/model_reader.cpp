// Reader of the kit's binary model files ("MV11" followed by one LZ stream). Every offset,
// count and index taken from the file is checked against the decoded image and against
// the areas sized from the header before it is used; a damaged file gives -1 and one log
// line.
#include "model/model_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "archive/lz_decoder.h"
#include "model/model.h"
#include "model/model_postload.h"
#include "model/model_texture.h"
#include "platform/services.h"

namespace Kit {

// Powers of ten looked up by DecodeKeyScaleHeader. Entries 0 to 15 hold 1e0 to 1e15 and entries 16
// to 31 hold 1e0 to 1e-15; both serve the offset. Entries 32 to 39 hold 1e0 to 1e7 and entries 40
// to 47 hold 1e0 to 1e-7; both serve the scale.
const float KeyScalePowers[48] = {
    1e0f,  1e1f,  1e2f,  1e3f,  1e4f,  1e5f,  1e6f,  1e7f,  1e8f,  1e9f,  1e10f,  1e11f,  1e12f,  1e13f,  1e14f,  1e15f,
    1e0f,  1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f, 1e-8f, 1e-9f, 1e-10f, 1e-11f, 1e-12f, 1e-13f, 1e-14f, 1e-15f,
    1e0f,  1e1f,  1e2f,  1e3f,  1e4f,  1e5f,  1e6f,  1e7f,
    1e0f,  1e-1f, 1e-2f, 1e-3f, 1e-4f, 1e-5f, 1e-6f, 1e-7f,
};

// Turns the two bytes ahead of a packed key run into the scale and offset that give value = u16 x
// scale + offset. Example: byte0 0x43 has bit 6 set and low bits 3, so offset is -1e3. byte1 0xA5
// gives digit 5 times entry 32 + 2 + 8 = 42, which is 1e-2, so scale is 0.05. A stored 2000 then
// becomes -900.
void DecodeKeyScaleHeader(uint8_t byte0, uint8_t byte1, float* scale, float* offset) {
  // Bit 7 of the first byte means no offset at all, and the byte's other bits are then not looked
  // at.
  if (byte0 & 0x80) {
    *offset = 0.0f;
  } else {
    // Bits 0 to 4 pick the exponent, and bit 5 moves the lookup into the negative-exponent half.
    // Bit 6 then flips the sign.
    float p = KeyScalePowers[(byte0 & 0x1F) + 16 * ((byte0 >> 5) & 1)];
    *offset = (byte0 & 0x40) ? -p : p;
  }
  *scale = static_cast<float>(byte1 & 0x0F) * KeyScalePowers[32 + ((byte1 >> 4) & 7) + 8 * (byte1 >> 7)];
}

// Maps n consecutive bits starting at bit a of a bit table onto three things: a word index, the
// mask of the first bit, and the number of words the run touches. Example: a = 40, n = 5 gives
// word 1, checkMask 1 << 8 and count (5 + 8 + 31) / 32 = 1. It then sets bits 8 to 12 of
// fillWords[0].
int SetupDirtyBitRange(DirtyBitRange& range, uint32_t* fillWords, int a, int n) {
  range.word = a / 32;
  range.checkMask = 1u << (a % 32);
  int count = (n + a % 32 + 31) / 32;
  // A null fillWords only asks for the word count, so a caller can size the fill buffer before a
  // second call that fills it.
  if (!fillWords) return count;
  range.wordCount = count;
  range.fillWords = fillWords;
  fillWords[0] = 0;
  for (int k = 0; k < n; ++k) {
    int bit = a % 32 + k;
    fillWords[bit / 32] |= 1u << (bit % 32);
  }
  return count;
}

namespace {

// Default bound of 64 bytes of allocation per decoded byte, applied in CheckBlockSizes.
size_t limitPerByte = 64;
// Fixed allowance on top of the per-byte term, so a 1 MiB image may ask for up to 128 MiB in all.
size_t limitFixed = 64u << 20;

}  // namespace

// Replaces both terms of the allocation bound for every later read. The values are used only in
// CheckBlockSizes, and nothing already loaded is touched.
void SetModelReaderMemoryLimit(size_t perDecodedByte, size_t fixedBytes) {
  limitPerByte = perDecodedByte;
  limitFixed = fixedBytes;
}

namespace {

// Record sizes in the file (the bytes the reader reads of each).
constexpr size_t FRAME_RECORD = 0xF4;
constexpr size_t MESH_RECORD = 0x4C;
constexpr size_t MATERIAL_RECORD = 0x2CC;
constexpr size_t TEXTURE_RECORD = 0x40;
constexpr size_t LIGHT_RECORD = 0x64;
constexpr size_t SKIN_BONE_RECORD = 84;
constexpr size_t TRIANGLE_LIST_RECORD = 0x1C;
constexpr size_t KEY_SET_RECORD = 8;
constexpr size_t ANIMATION_RECORD = 0x1C;
constexpr size_t ANIM_SET_RECORD = 0x30;
constexpr size_t SHAPE_RECORD = 0x1C;
constexpr size_t SHAPE_MESH_RECORD = 0x1C;
constexpr size_t PHYSICS_BODY_RECORD = 0x60;
constexpr size_t PHYSICS_JOINT_RECORD = 0x78;
// DecodeImage refuses shorter images, so the fixed header reads up to offset 0xF9 fall inside the
// image.
constexpr size_t HEADER_SIZE = 0xFC;

// A region of the vertex block handed out front to back.
struct Area {
  // Null when the area has no bytes, which makes Take(0) on it return null too. Callers therefore
  // treat a null result as failure only when they asked for a nonzero amount.
  uint8_t* start = nullptr;
  size_t size = 0;
  size_t used = 0;
  // used never exceeds size, so size - used cannot wrap. A request that does not fit returns null
  // and leaves used unchanged.
  uint8_t* Take(size_t bytes) {
    if (bytes > size - used) return nullptr;
    uint8_t* p = start + used;
    used += bytes;
    return p;
  }
};

// Sequential reader over the decoded image, used for the variable-length data blocks.
struct ByteReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
  // Sticky flag: once a read runs short, ok stays false and every later Has fails. A run of reads
  // can therefore be checked once at its end.
  bool ok = true;

  // Written as n <= size - pos so that a huge n cannot overflow pos + n.
  bool Has(size_t n) const { return ok && pos <= size && n <= size - pos; }
  template <typename T>
  T Get() {
    // A short read parks pos at the end and yields a zero value, so loops keep running without
    // touching memory until the caller checks ok.
    if (!Has(sizeof(T))) {
      ok = false;
      pos = size;
      return T{};
    }
    T v;
    std::memcpy(&v, data + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
  uint8_t U8() { return Get<uint8_t>(); }
  uint16_t U16() { return Get<uint16_t>(); }
  uint32_t U32() { return Get<uint32_t>(); }
  float F32() { return Get<float>(); }
  // Bytes left from pos. Callers compare a whole count against it before a loop of reads starts.
  size_t Remaining() const { return pos <= size ? size - pos : 0; }
};

// The header's totals for the vertex block's areas, the index area and the key data (named
// by their header offsets), with the block sizes worked out from them.
struct AreaTotals {
  // Header totals read from the offsets in their names. ReadAreaTotals refuses any negative one.
  int32_t h7C = 0, h80 = 0, h84 = 0, h88 = 0, h8C = 0, h90 = 0, h98 = 0, h9C = 0, hA0 = 0, hB4 = 0;
  // Sum of every mesh's vertexCount x vertexUnit, filled by SumMeshVertexBytes.
  uint64_t meshVertexBytes = 0;
  // Size of the whole vertex block, worked out in CheckBlockSizes, allocated by AllocateRecords
  // and split up by PlaceVertexAreas.
  uint64_t vertexBytes = 0;
};

// Carries one load from start to end. Run calls each step in turn, each step sets up state a later
// one relies on, and the first failure ends the load.
class Reader {
 public:
  // Holds the input by reference, so the input must outlive the reader.
  Reader(const ModelReaderInput& input, bool background) : in_(input), background_(background) {}
  // A base never handed over takes its texture pictures with it.
  ~Reader() {
    // base_ is still set only after a failed load, because a successful Run moves it into
    // CreateModelBaseHandle.
    if (base_) ReleaseBaseTextureImages(*base_);
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  ObjectHandle Run();

 private:
  // Logs only the first failure and always returns false, so steps can write return Fail(...).
  bool Fail(const char* what) {
    if (!failed_) {
      std::string name = Utf16ToUtf8(in_.path);
      LogLine("Model Load Error : %s : %s", what, name.c_str());
    }
    failed_ = true;
    return false;
  }
  // Checks by subtraction so that offset + bytes never overflows. A bytes value of 0 accepts an
  // offset equal to the size.
  bool InImage(uint64_t offset, uint64_t bytes) const { return offset <= size_ && bytes <= size_ - offset; }
  // The fixed-offset readers give zero outside the image instead of failing. Callers that need the
  // data check its range first.
  uint32_t U32(size_t o) const {
    uint32_t v = 0;
    if (InImage(o, 4)) std::memcpy(&v, img_ + o, 4);
    return v;
  }
  int32_t I32(size_t o) const { return static_cast<int32_t>(U32(o)); }
  uint16_t U16(size_t o) const {
    uint16_t v = 0;
    if (InImage(o, 2)) std::memcpy(&v, img_ + o, 2);
    return v;
  }
  uint8_t U8(size_t o) const { return InImage(o, 1) ? img_[o] : 0; }
  float F32(size_t o) const {
    float v = 0;
    if (InImage(o, 4)) std::memcpy(&v, img_ + o, 4);
    return v;
  }
  Vector3 Vec3(size_t o) const { return Vector3{F32(o), F32(o + 4), F32(o + 8)}; }
  FloatColor Color(size_t o) const { return FloatColor{F32(o), F32(o + 4), F32(o + 8), F32(o + 12)}; }

  // A reference: 0 = none (-1), else the index stored at +indexAt of the referenced record,
  // which must be below count. -2 for a bad reference.
  int64_t Ref(uint32_t offset, size_t indexAt, int32_t count) {
    // Example: offset 0x300 with indexAt 0x0C reads the int at 0x30C, and with count 10 only 0 to
    // 9 pass; anything else gives -2. A zero offset gives -1, which callers take as "none" or, for
    // required links, as failure.
    if (offset == 0) return -1;
    if (!InImage(offset, indexAt + 4)) return -2;
    int32_t idx = I32(offset + indexAt);
    if (idx < 0 || idx >= count) return -2;
    return idx;
  }
  // Walks a chain: count records from first, next at +4, each `bytes` long.
  bool Chain(uint32_t first, int32_t count, size_t bytes, std::vector<uint32_t>& out, const char* what) {
    // Each record is range-checked and the next one is found at +4. The count was bounded against
    // the image by ReadCount, so a chain that loops back on itself still stops, though records may
    // then repeat.
    out.clear();
    uint32_t o = first;
    for (int32_t i = 0; i < count; ++i) {
      if (!InImage(o, bytes)) return Fail(what);
      out.push_back(o);
      o = U32(o + 4);
    }
    return true;
  }
  bool DecodeImage();
  void StartBase();
  bool ReadCount(size_t at, size_t recordBytes, int32_t& out);
  bool ReadHeaderCounts();
  bool ReadStringAndFillTables();
  bool ReadShapeAndPhysicsBlocks();
  bool ReadAreaTotals(AreaTotals& t);
  bool SumMeshVertexBytes(AreaTotals& t);
  bool CheckBlockSizes(AreaTotals& t);
  bool AllocateRecords(const AreaTotals& t);
  void PlaceVertexAreas(const AreaTotals& t);
  bool ReadUsesList();
  bool ReadRecords();
  bool RunPostSteps();
  bool ImportString(uint32_t offset, const char** narrow, const char16_t** wide);
  bool ReadRange(size_t o, DirtyBitRange& r, bool appearance);
  bool ReadFrames();
  bool ReadPositionData(BaseFrame& f, uint32_t offset);
  bool ReadTextures();
  bool ReadMaterials();
  bool ReadLights();
  bool ReadMeshes();
  bool ReadShapes();
  bool ReadPhysics();
  bool ReadSkinBones();
  bool ReadTriangleLists();
  bool BuildFaces();
  bool BuildSkinBoneUsers();
  bool ReadKeySets();
  bool ReadKeySetData(AnimKeySet& k, uint32_t offset);
  bool ReadAnimations();
  // Hands out floats of the key data front to back, in key set order. The key data holds hB4 / 4
  // floats from the header. Returns null when the rest does not fit; a request for 0 floats
  // returns a pointer that must not be read.
  float* TakeKeyData(size_t floats) {
    if (floats > base_->keyData.size() - base_->keyDataEnd) return nullptr;
    float* p = base_->keyData.data() + base_->keyDataEnd;
    base_->keyDataEnd += floats;
    return p;
  }

  const ModelReaderInput& in_;
  bool background_;
  bool failed_ = false;
  // Owns the decoded file behind 4 zero bytes. img_ and size_ view it until RunPostSteps frees it;
  // no step may read the image after that.
  std::vector<uint8_t> image_;
  const uint8_t* img_ = nullptr;
  size_t size_ = 0;
  std::unique_ptr<ModelBase> base_;
  // Set from header byte 0xF9 and decides how ImportString converts names.
  bool utf8_ = false;
  uint32_t stringOffset_ = 0;
  uint32_t stringSize_ = 0;
  // File offsets of the two fill-word tables, used to turn a stored fill offset into a table
  // position.
  uint32_t appearanceFillOffset_ = 0, matrixFillOffset_ = 0;
  // Number of words in each dirty-bit table that a range may start in, set by
  // ReadStringAndFillTables.
  int32_t appearanceLiveWords_ = 0, matrixLiveWords_ = 0;
  uint32_t usesTableOffset_ = 0, userTableOffset_ = 0, firstSkinBone_ = 0, firstKeySet_ = 0;
  // Set when any frame stored no normals. Run then rebuilds normals for the whole base.
  bool rebuildNormals_ = false;
  // True when any skin bone names its users in the file. BuildSkinBoneUsers then keeps the file's
  // user table instead of rebuilding it.
  bool anyUserOffset_ = false;
  // 0 when the file has no such block, and for physics also when the load skips it.
  uint32_t shapeBlock_ = 0, physicsBlock_ = 0;
  // Slices of the vertex block placed by PlaceVertexAreas. Each read Takes from its own slice, so
  // going past a header total fails the load instead of spilling into the next area.
  Area renderAreas_[4], mapArea_, faceArea_, normalArea_, positionArea_, meshVertexArea_, shapeVertexArea_;
  // Index entries handed out so far. Each list's indices start here, and its outline indices start
  // indexTotal entries later.
  size_t indexUsed_ = 0;
  // Scratch output for Chain. Every step copies it before the next Chain call overwrites it.
  std::vector<uint32_t> chain_;
};

// Converts one name from the string table into a wide string kept by the base. It gives back both
// a narrow and a wide pointer.
bool Reader::ImportString(uint32_t offset, const char** narrow, const char16_t** wide) {
  // Keeping offset below stringSize_ means the memchr below searches at least one byte inside the
  // table.
  if (offset >= stringSize_) return Fail("string offset outside the string table");
  const char* table = reinterpret_cast<const char*>(img_ + stringOffset_);
  const void* end = std::memchr(table + offset, 0, stringSize_ - offset);
  if (!end) return Fail("string without terminator");
  std::string bytes(table + offset, static_cast<const char*>(end));
  ModelBase& b = *base_;
  // For UTF-8 files the narrow form is a CP932 conversion. For CP932 files the narrow pointer goes
  // straight into narrowTable, the base's copy of the table, which stays after the image is freed.
  if (utf8_) {
    b.wideStrings.push_back(Utf8ToUtf16(bytes));
    b.narrowStrings.push_back(Utf8ToCp932(bytes));
    *narrow = b.narrowStrings.back().c_str();
  } else {
    b.wideStrings.push_back(Utf8ToUtf16(Cp932ToUtf8(bytes)));
    *narrow = b.narrowTable.data() + offset;
  }
  *wide = b.wideStrings.back().c_str();
  return true;
}

// Reads a 16-byte dirty-bit range: start word, file offset of its fill words, check mask and word
// count. The fill offset becomes a pointer into the base's copy of the table. Example: with the
// table at 0x800, fill 0x810 gives entry 4. With count 2, that needs at least 6 entries, and word
// + 2 must not exceed the live words.
bool Reader::ReadRange(size_t o, DirtyBitRange& r, bool appearance) {
  int32_t word = I32(o);
  uint32_t fill = U32(o + 4);
  uint32_t mask = U32(o + 8);
  int32_t count = I32(o + 12);
  int32_t liveWords = appearance ? appearanceLiveWords_ : matrixLiveWords_;
  const std::vector<uint32_t>& table = appearance ? base_->appearanceFill : base_->matrixFill;
  uint32_t tableOffset = appearance ? appearanceFillOffset_ : matrixFillOffset_;
  if (word < 0 || word >= liveWords) return Fail("dirty-bit word outside the table");
  r.word = word;
  r.checkMask = mask;
  r.wordCount = count;
  r.fillWords = nullptr;
  // A zero fill offset means the range has no fill words.
  if (fill != 0) {
    if (fill < tableOffset || count < 0) return Fail("dirty-bit fill words outside their table");
    size_t first = (fill - tableOffset) / 4;
    if (first > table.size() || static_cast<size_t>(count) > table.size() - first ||
        count > liveWords - word)
      return Fail("dirty-bit fill words outside their table");
    r.fillWords = table.data() + first;
  }
  return true;
}

// The file's magic, then its LZ stream decoded 4 bytes into the image, so file offsets
// index it directly. False for a file of another format (no message) or a damaged one.
bool Reader::DecodeImage() {
  // This path does not go through Fail, so a file of another format is refused without a log line.
  if (!in_.fileImage || in_.fileSize < 4 || std::memcmp(in_.fileImage, "MV11", 4) != 0) return false;
  const uint8_t* stream = in_.fileImage + 4;
  size_t streamLength = static_cast<size_t>(in_.fileSize) - 4;
  LzHeader lz;
  if (!ReadLzHeader(stream, streamLength, lz)) return Fail("damaged compressed data");
  // A match item of three bytes yields at most 8195 bytes.
  uint64_t mostDecoded = static_cast<uint64_t>(lz.storedSize) * 2732 + 64;
  // Example: 1000 stored bytes allow at most 2,732,064 decoded bytes. Anything beyond that, or
  // beyond 1 GiB, is refused before any allocation.
  if (lz.decodedSize > mostDecoded || lz.decodedSize > (1u << 30)) return Fail("damaged compressed data");
  try {
    // Four zero bytes in front take the place of the magic, so file offsets index the image
    // directly. One more zero byte follows the decoded data.
    image_.assign(static_cast<size_t>(lz.decodedSize) + 4 + 1, 0);
  } catch (const std::bad_alloc&) {
    LogLine("Model Load Error : 圧縮データを解凍するためのメモリ領域の確保に失敗しました");
    return false;
  }
  if (DecodeLzStream(stream, streamLength, image_.data() + 4, lz.decodedSize) < 0)
    return Fail("damaged compressed data");
  img_ = image_.data();
  // The extra trailing byte lies outside size_, so every range check ignores it.
  size_ = static_cast<size_t>(lz.decodedSize) + 4;
  if (size_ < HEADER_SIZE) return Fail("file too short for its header");
  return true;
}

// The new base with its names and the header's single words.
void Reader::StartBase() {
  // Starts a fresh base. Ownership stays with the reader until Run hands it over.
  base_ = std::make_unique<ModelBase>();
  ModelBase& b = *base_;
  b.path = in_.path;
  b.name = in_.name;
  if (!in_.folder.empty()) {
    b.folder = in_.folder;
    // Makes sure the folder ends in a separator: "tex" becomes "tex/", while "tex\\" is left as it
    // is.
    if (b.folder.back() != u'/' && b.folder.back() != u'\\') b.folder.push_back(u'/');
  }
  b.headerWord = U32(0x08);
  b.sortByMaterial = U8(0xF8);
  // Any value other than 1 means the string table is CP932.
  utf8_ = U8(0xF9) == 1;
  b.batchDraw = in_.params.batchDraw;
  b.batchMatrixCount = in_.params.batchMatrixCount;
}

// A count, bounded by how many records of its kind the image can hold.
bool Reader::ReadCount(size_t at, size_t recordBytes, int32_t& out) {
  // Example: a frame record is 0xF4 = 244 bytes, so a 10,000-byte image allows at most 40 frames.
  // This cheap bound ties later allocations to the file's size.
  int32_t c = I32(at);
  if (c < 0 || static_cast<uint64_t>(c) * recordBytes > size_) return Fail("record count beyond the file");
  out = c;
  return true;
}

// The header's record counts; key sets and animations, read at their strides, must lie
// inside the image.
bool Reader::ReadHeaderCounts() {
  ModelBase& b = *base_;
  if (!ReadCount(0x20, FRAME_RECORD, b.frameCount) || !ReadCount(0x28, 4, b.topFrameCount) ||
      !ReadCount(0x34, 4, b.usesSkinBoneCount) || !ReadCount(0x3C, MATERIAL_RECORD, b.materialCount) ||
      !ReadCount(0x44, TEXTURE_RECORD, b.textureCount) || !ReadCount(0x4C, MESH_RECORD, b.meshCount) ||
      !ReadCount(0x54, LIGHT_RECORD, b.lightCount) || !ReadCount(0x5C, SKIN_BONE_RECORD, b.skinBoneCount) ||
      !ReadCount(0x64, 8, b.skinBoneUserCount) || !ReadCount(0x6C, TRIANGLE_LIST_RECORD, b.triangleListCount) ||
      !ReadCount(0xD8, ANIM_SET_RECORD, b.animSetCount))
    return false;
  // Key sets and tracks are read at header strides rather than through chains, so their whole runs
  // are checked here.
  b.keySetCount = I32(0xC0);
  int32_t keySetStride = I32(0xC4);
  firstKeySet_ = U32(0xC8);
  b.trackCount = I32(0xCC);
  int32_t trackStride = I32(0xD0);
  uint32_t firstTrack = U32(0xD4);
  if (b.keySetCount < 0 || b.trackCount < 0) return Fail("negative animation count");
  // Example: 3 key sets at stride 20 need 2 x 20 + 8 = 48 bytes from the first record.
  if (b.keySetCount > 0 &&
      (keySetStride < static_cast<int32_t>(KEY_SET_RECORD) ||
       !InImage(firstKeySet_, static_cast<uint64_t>(keySetStride) * (b.keySetCount - 1) + KEY_SET_RECORD)))
    return Fail("key set records outside the file");
  if (b.trackCount > 0 &&
      (trackStride < static_cast<int32_t>(ANIMATION_RECORD) ||
       !InImage(firstTrack, static_cast<uint64_t>(trackStride) * (b.trackCount - 1) + ANIMATION_RECORD)))
    return Fail("animation records outside the file");
  return true;
}

// The string table (copied whole unless it is UTF-8) and the two fill-word tables.
bool Reader::ReadStringAndFillTables() {
  ModelBase& b = *base_;
  stringSize_ = U32(0xAC);
  stringOffset_ = U32(0xB0);
  if (!InImage(stringOffset_, stringSize_)) return Fail("string table outside the file");
  uint32_t appearanceFillSize = U32(0x10), matrixFillSize = U32(0x14);
  appearanceFillOffset_ = U32(0x18);
  matrixFillOffset_ = U32(0x1C);
  if (!InImage(appearanceFillOffset_, appearanceFillSize) || !InImage(matrixFillOffset_, matrixFillSize))
    return Fail("dirty-bit tables outside the file");
  b.appearanceFillSize = static_cast<int32_t>(appearanceFillSize);
  b.matrixFillSize = static_cast<int32_t>(matrixFillSize);
  b.appearanceFill.resize(appearanceFillSize / 4);
  b.matrixFill.resize(matrixFillSize / 4);
  if (!b.appearanceFill.empty())
    std::memcpy(b.appearanceFill.data(), img_ + appearanceFillOffset_, b.appearanceFill.size() * 4);
  if (!b.matrixFill.empty()) std::memcpy(b.matrixFill.data(), img_ + matrixFillOffset_, b.matrixFill.size() * 4);
  // Example: 40 frames and 25 meshes give (40 + 25 + 32) / 32 = 3 live words.
  appearanceLiveWords_ = (b.frameCount + b.meshCount + 32) / 32;
  matrixLiveWords_ = (b.frameCount + 32) / 32;
  // For CP932 files the narrow names point into this copy. The appended zero closes the table.
  if (!utf8_) {
    b.narrowTable.assign(img_ + stringOffset_, img_ + stringOffset_ + stringSize_);
    b.narrowTable.push_back(0);
  }
  return true;
}

// The counts of the shape block and of the physics block (the latter unless the load
// skips physics).
bool Reader::ReadShapeAndPhysicsBlocks() {
  ModelBase& b = *base_;
  shapeBlock_ = U32(0xF0);
  // physicsMode 1 leaves the block offset at 0, so ReadPhysics does nothing.
  physicsBlock_ = in_.params.physicsMode == 1 ? 0 : U32(0xF4);
  if (shapeBlock_) {
    // The block's counts lie at offsets up to +0x3C, all inside the 0x40 bytes checked here.
    if (!InImage(shapeBlock_, 0x40)) return Fail("shape block outside the file");
    if (!ReadCount(shapeBlock_ + 0x08, SHAPE_RECORD, b.shapeCount) ||
        !ReadCount(shapeBlock_ + 0x10, SHAPE_MESH_RECORD, b.shapeMeshCount) ||
        !ReadCount(shapeBlock_ + 0x18, 4, b.shapeVertexTotal))
      return false;
    // Instance room sizes, which CheckBlockSizes charges at 24, 32, 48, 64 and 1 bytes each.
    int32_t counts[5] = {I32(shapeBlock_ + 0x28), I32(shapeBlock_ + 0x30), I32(shapeBlock_ + 0x34),
                         I32(shapeBlock_ + 0x38), I32(shapeBlock_ + 0x3C)};
    for (int k = 0; k < 5; ++k) {
      if (counts[k] < 0) return Fail("negative shape instance size");
      b.shapeInstanceCounts[k] = counts[k];
    }
  }
  if (physicsBlock_) {
    // The kind word and the two count/offset pairs occupy the first 0x14 bytes.
    if (!InImage(physicsBlock_, 0x14)) return Fail("physics block outside the file");
    b.physicsKind = I32(physicsBlock_);
    if (!ReadCount(physicsBlock_ + 0x04, PHYSICS_BODY_RECORD, b.physicsBodyCount) ||
        !ReadCount(physicsBlock_ + 0x0C, PHYSICS_JOINT_RECORD, b.physicsJointCount))
      return false;
  }
  return true;
}

// The header's area totals, none negative, kept in the base as its running counts.
bool Reader::ReadAreaTotals(AreaTotals& t) {
  ModelBase& b = *base_;
  t.h7C = I32(0x7C);
  t.h80 = I32(0x80);
  t.h84 = I32(0x84);
  t.h88 = I32(0x88);
  t.h8C = I32(0x8C);
  t.h90 = I32(0x90);
  t.h98 = I32(0x98);
  t.h9C = I32(0x9C);
  t.hA0 = I32(0xA0);
  t.hB4 = I32(0xB4);
  // A negative total would turn into a huge size in the block arithmetic.
  if (t.h7C < 0 || t.h80 < 0 || t.h84 < 0 || t.h88 < 0 || t.h8C < 0 || t.h90 < 0 || t.h98 < 0 || t.h9C < 0 ||
      t.hA0 < 0 || t.hB4 < 0)
    return Fail("negative area size");
  b.plainVertexCount = t.h7C;
  b.skin4VertexCount = t.h80;
  b.skin8VertexCount = t.h84;
  b.freeBoneVertexBytes = t.h88;
  b.positionBytes = t.h8C;
  b.normalTotal = t.h90;
  b.faceTotal = t.h98;
  b.vertexMapTotal = t.h9C;
  b.indexTotal = t.hA0;
  // These two are copied without the checks above, and no area is sized from them here.
  b.triangleTotal = I32(0xA4);
  b.listVertexTotal = I32(0xA8);
  return true;
}

// Mesh vertex units, in mesh chain order: their sum sizes the mesh vertex area.
bool Reader::SumMeshVertexBytes(AreaTotals& t) {
  ModelBase& b = *base_;
  // This is the same chain ReadMeshes walks later. Refusing negative vertex counts here means
  // ReadMeshes never sees one.
  if (!Chain(U32(0x50), b.meshCount, MESH_RECORD, chain_, "mesh chain leaves the file")) return false;
  t.meshVertexBytes = 0;
  std::vector<uint32_t> meshChain = chain_;
  for (uint32_t o : meshChain) {
    int32_t vc = I32(o + 0x40);
    if (vc < 0) return Fail("negative mesh vertex count");
    int comps = std::max<int>(U8(o + 0x3B), 2);
    // Example: 2 UV sets of 3 components give 20 + 2 x 3 x 4 = 44 bytes per vertex, so 100
    // vertices take 4,400 bytes. Fewer than 2 components still count as 2.
    uint64_t unit = 20 + static_cast<uint64_t>(U8(o + 0x3A)) * comps * 4;
    t.meshVertexBytes += static_cast<uint64_t>(vc) * unit;
  }
  return true;
}

// The vertex block's size, and the bound on everything the header asks for against what a
// file of this size can hold.
bool Reader::CheckBlockSizes(AreaTotals& t) {
  ModelBase& b = *base_;
  // The terms match the area sizes PlaceVertexAreas lays out, in the same order.
  t.vertexBytes = 16 + 32ull * t.h7C + 48ull * t.h80 + 64ull * t.h84 + static_cast<uint64_t>(t.h88) +
                  4ull * t.h9C + 16ull * t.h98 + 36ull * t.h90 + static_cast<uint64_t>(t.h8C) + t.meshVertexBytes +
                  28ull * b.shapeVertexTotal + 4 * 16;
  // Memory needed outside the vertex block: 4 bytes per index entry (list and outline halves), the
  // key data, the set x frame track table and the record arrays.
  uint64_t dataBytes = 4ull * t.hA0 + static_cast<uint64_t>(t.hB4) + 8ull * b.frameCount * b.animSetCount +
                       static_cast<uint64_t>(b.frameCount) * sizeof(BaseFrame) +
                       static_cast<uint64_t>(b.meshCount) * sizeof(BaseMesh) +
                       static_cast<uint64_t>(b.triangleListCount) * sizeof(BaseTriangleList) +
                       static_cast<uint64_t>(b.keySetCount) * sizeof(AnimKeySet) +
                       static_cast<uint64_t>(b.trackCount) * sizeof(AnimTrack);
  // Every instance copies the shaped meshes' vertices into rooms of the shape block's sizes:
  // those count against the bound like the base's own areas.
  const int32_t* room = b.shapeInstanceCounts;
  uint64_t instanceBytes = 24ull * room[0] + 32ull * room[1] + 48ull * room[2] + 64ull * room[3] +
                           static_cast<uint64_t>(room[4]);
  // Example: a 200,000-byte image with the default limits allows 64 x 200,000 bytes plus 64 MiB.
  uint64_t limit = static_cast<uint64_t>(limitPerByte) * size_ + limitFixed;
  if (t.vertexBytes + dataBytes + instanceBytes > limit)
    return Fail("sizes in the header beyond what the file can hold");
  // Each key set is read from at least 8 bytes, so the count cannot exceed what the image holds
  // either.
  if (b.keySetCount > 0 && static_cast<uint64_t>(b.keySetCount) * KEY_SET_RECORD > size_)
    return Fail("key set count beyond the file");
  return true;
}

// Every record array, the index area, the key data and the vertex block, sized from the
// header.
bool Reader::AllocateRecords(const AreaTotals& t) {
  ModelBase& b = *base_;
  try {
    // Every array is sized before any pointer is taken, and none is resized afterwards. The raw
    // pointers stored below therefore stay valid for the base's life.
    b.frameArray.resize(b.frameCount);
    b.usesSkinBoneArray.assign(b.usesSkinBoneCount, nullptr);
    b.materialArray.resize(b.materialCount);
    b.lightArray.resize(b.lightCount);
    b.textureArray.resize(b.textureCount);
    b.meshArray.resize(b.meshCount);
    b.skinBoneArray.resize(b.skinBoneCount);
    b.skinBoneUserArray.resize(b.skinBoneUserCount);
    b.triangleListArray.resize(b.triangleListCount);
    // Twice the index total: the second half holds outline indices at the same offsets as the list
    // indices.
    b.indexArray.assign(2 * static_cast<size_t>(t.hA0), 0);
    b.keyData.assign(static_cast<size_t>(t.hB4) / 4, 0.0f);
    b.keySetArray.resize(b.keySetCount);
    b.trackArray.resize(b.trackCount);
    b.animSetArray.resize(b.animSetCount);
    b.trackTable.assign(static_cast<size_t>(b.frameCount) * b.animSetCount, nullptr);
    b.shapeArray.resize(b.shapeCount);
    b.shapeMeshArray.resize(b.shapeMeshCount);
    b.physicsBodyArray.resize(b.physicsBodyCount);
    b.physicsJointArray.resize(b.physicsJointCount);
    // Value-initialised, so any part of the block the file does not fill reads as zero.
    b.vertexStorage.reset(new uint8_t[t.vertexBytes]());
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  }
  b.frames = b.frameArray.data();
  b.usesSkinBoneList = b.usesSkinBoneArray.data();
  b.materials = b.materialArray.data();
  b.lights = b.lightArray.data();
  b.textures = b.textureArray.data();
  b.meshes = b.meshArray.data();
  b.skinBones = b.skinBoneArray.data();
  b.skinBoneUsers = b.skinBoneUserArray.data();
  b.triangleLists = b.triangleListArray.data();
  b.indexArea = b.indexArray.data();
  b.keySets = b.keySetArray.data();
  b.tracks = b.trackArray.data();
  b.animSets = b.animSetArray.data();
  b.shapes = b.shapeArray.data();
  b.shapeMeshes = b.shapeMeshArray.data();
  b.physicsBodies = b.physicsBodyArray.data();
  b.physicsJoints = b.physicsJointArray.data();
  // An empty vector may still give a non-null data(), so frames is set to null to make an empty
  // frame array plain.
  if (b.frameCount == 0) b.frames = nullptr;
  return true;
}

// Vertex block areas in the block's order, the renderer areas 16-byte aligned.
void Reader::PlaceVertexAreas(const AreaTotals& t) {
  ModelBase& b = *base_;
  b.vertexBlock = b.vertexStorage.get();
  b.vertexBlockSize = t.vertexBytes;
  // Offset that brings the block's start to a 16-byte boundary. A block at an address ending in 8
  // starts its areas 8 bytes in.
  size_t at = (16 - (reinterpret_cast<uintptr_t>(b.vertexBlock) & 15)) & 15;
  auto place = [&](Area& area, uint64_t bytes) {
    // Each area starts on the next 16-byte boundary after the previous one.
    at = (at + 15) & ~static_cast<size_t>(15);
    // An empty area gets a null start, so a zero-sized Take on it returns null.
    area.start = bytes ? b.vertexBlock + at : nullptr;
    area.size = bytes;
    at += bytes;
  };
  place(renderAreas_[0], 32ull * t.h7C);
  place(renderAreas_[1], 48ull * t.h80);
  place(renderAreas_[2], 64ull * t.h84);
  place(renderAreas_[3], static_cast<uint64_t>(t.h88));
  place(mapArea_, 4ull * t.h9C);
  place(faceArea_, 16ull * t.h98);
  place(normalArea_, 36ull * t.h90);
  place(positionArea_, static_cast<uint64_t>(t.h8C));
  place(meshVertexArea_, t.meshVertexBytes);
  place(shapeVertexArea_, 28ull * b.shapeVertexTotal);
  b.plainVertices = renderAreas_[0].start;
  b.skin4Vertices = renderAreas_[1].start;
  b.skin8Vertices = renderAreas_[2].start;
  b.freeBoneVertices = renderAreas_[3].start;
  b.vertexIndexMaps = reinterpret_cast<uint32_t*>(mapArea_.start);
  b.faceArea = reinterpret_cast<MeshFace*>(faceArea_.start);
  b.normalArea = reinterpret_cast<FrameNormal*>(normalArea_.start);
  b.positionArea = positionArea_.start;
  b.meshVertexArea = meshVertexArea_.start;
  b.shapeVertexArea = reinterpret_cast<ShapeVertex*>(shapeVertexArea_.start);
  b.shapeVertices = b.shapeVertexArea;
  // Clamped to the int32 range of the base's field.
  b.meshVertexBytes = static_cast<int32_t>(std::min<uint64_t>(t.meshVertexBytes, INT32_MAX));
}

// The uses list: skin bone record offsets turned into bones; the user table must lie in
// the image.
bool Reader::ReadUsesList() {
  ModelBase& b = *base_;
  usesTableOffset_ = U32(0x38);
  firstSkinBone_ = U32(0x60);
  userTableOffset_ = U32(0x68);
  // The bones these pointers name are read later, but their array already exists, so the pointers
  // are final.
  if (!InImage(usesTableOffset_, 4ull * b.usesSkinBoneCount)) return Fail("skin bone uses table outside the file");
  for (int32_t i = 0; i < b.usesSkinBoneCount; ++i) {
    uint32_t o = U32(usesTableOffset_ + 4ull * i);
    // Each entry must be the file offset of a skin bone record. Example: with bones from 0x1000,
    // an entry of 0x10A8 lies 168 = 2 x 84 bytes in and names bone 2, while 0x10A0 fails.
    if (o < firstSkinBone_ || (o - firstSkinBone_) % SKIN_BONE_RECORD != 0 ||
        (o - firstSkinBone_) / SKIN_BONE_RECORD >= static_cast<uint32_t>(b.skinBoneCount))
      return Fail("skin bone uses table names no skin bone");
    b.usesSkinBoneList[i] = &b.skinBones[(o - firstSkinBone_) / SKIN_BONE_RECORD];
  }
  // Only the table's bounds are checked here; ReadSkinBones reads its entries.
  if (!InImage(userTableOffset_, 8ull * b.skinBoneUserCount)) return Fail("skin bone user table outside the file");
  return true;
}

// The records in the file's order, then the meshes' faces made from the triangle lists.
bool Reader::ReadRecords() {
  // The order matters. Meshes check their indices against their frames' position and normal
  // counts. Shapes and triangle lists check against mesh vertex counts and frame uses lists.
  // BuildFaces needs every list already read.
  return ReadFrames() && ReadTextures() && ReadMaterials() && ReadLights() && ReadMeshes() && ReadShapes() &&
         ReadPhysics() && ReadSkinBones() && ReadTriangleLists() && BuildFaces();
}

// The steps after reading: default transforms, translucency, batching, the optional merge
// and normal recalculation (after the image is let go), then renderer vertices and outline
// lists. Only counts the merge or the recalculation would carry out of range fail the load.
bool Reader::RunPostSteps() {
  ModelBase& b = *base_;
  const ModelLoadParams& params = in_.params;
  SetupFrameDefaults(b);
  ClassifyBaseMeshTranslucency(b);
  if (b.batchDraw) SetupModelBatchDraw(b);
  // From here on img_ is null and size_ is 0, so a fixed-offset read would yield zero. All reading
  // from the file must happen before this point.
  image_.clear();
  image_.shrink_to_fit();
  img_ = nullptr;
  size_ = 0;
  // Other results of the merge, such as -1, do not stop the load.
  if (params.optimizePositions && OptimizeModelBasePositions(b) == REBUILD_COUNT_OVERFLOW)
    return Fail("vertex counts out of range after merging positions");
  if (params.recalcNormals && RecalcModelBaseNormals(b, params.smoothingAngle) == REBUILD_COUNT_OVERFLOW)
    return Fail("vertex counts out of range after recalculating normals");
  // Renderer vertices and outline indices are built after any merge or recalculation, so they use
  // the final positions and normals.
  for (int i = 0; i < b.triangleListCount; ++i) {
    BuildTriangleListVertices(b.triangleLists[i]);
    BuildOutlineIndexList(b.triangleLists[i]);
  }
  return true;
}

ObjectHandle Reader::Run() {
  // DecodeImage logs a damaged stream itself, while a wrong magic returns silently.
  if (!DecodeImage()) return -1;
  StartBase();
  if (!ReadHeaderCounts() || !ReadStringAndFillTables() || !ReadShapeAndPhysicsBlocks()) return -1;
  // Filled in steps (header totals, then mesh bytes, then block size), all before any allocation.
  AreaTotals totals;
  if (!ReadAreaTotals(totals) || !SumMeshVertexBytes(totals) || !CheckBlockSizes(totals) ||
      !AllocateRecords(totals))
    return -1;
  // Cannot fail; it only splits the block allocated just before.
  PlaceVertexAreas(totals);
  if (!ReadUsesList() || !ReadRecords() || !BuildSkinBoneUsers()) return -1;
  // Normals are rebuilt when asked for, or when a frame stored none.
  if (GlobalModelLoadOptions().recalcNormals || rebuildNormals_) RebuildModelNormals(*base_);
  if (!ReadKeySets() || !ReadAnimations() || !RunPostSteps()) return -1;

  // Moving base_ out means the destructor no longer releases its texture images.
  ObjectHandle h = CreateModelBaseHandle(std::move(base_), false);
  // Any negative handle becomes -1.
  if (h < 0) return -1;
  return h;
}

bool Reader::ReadFrames() {
  ModelBase& b = *base_;
  // Frames come first: meshes, shapes and physics bodies point into this array, and later checks
  // read the counts set here.
  if (!Chain(U32(0x24), b.frameCount, FRAME_RECORD, chain_, "frame chain leaves the file")) return false;
  std::vector<uint32_t> frames = chain_;
  for (int32_t i = 0; i < b.frameCount; ++i) {
    size_t o = frames[i];
    BaseFrame& f = b.frames[i];
    f.owner = &b;
    if (!ImportString(U32(o + 0x08), &f.nameNarrow, &f.name)) return false;
    f.index = I32(o + 0x0C);
    // Frame records must sit in the chain in index order, so a frame's index equals its array
    // position.
    if (f.index != i) return Fail("frame records out of index order");
    if (!ReadRange(o + 0x10, f.appearanceRange, true) || !ReadRange(o + 0x20, f.matrixRange, false)) return false;
    f.subtreeMeshCount = I32(o + 0x30);
    f.descendantCount = I32(o + 0x34);
    BaseFrame** links[5] = {&f.parent, &f.firstChild, &f.lastChild, &f.prevSibling, &f.nextSibling};
    for (int k = 0; k < 5; ++k) {
      // Links are read from +0x38 to +0x48 in the order parent, first child, last child, previous
      // sibling, next sibling. Each one names a frame record whose index is at +0x0C.
      int64_t r = Ref(U32(o + 0x38 + 4 * k), 0x0C, b.frameCount);
      if (r == -2) return Fail("frame link names no frame");
      *links[k] = r >= 0 ? &b.frames[r] : nullptr;
    }
    f.translation = Vec3(o + 0x4C);
    // With ignoreScale every frame gets unit scale whatever the file holds.
    f.scale = in_.params.ignoreScale ? Vector3{1, 1, 1} : Vec3(o + 0x58);
    f.rotation = Vec3(o + 0x64);
    f.rotationOrder = I32(o + 0x70);
    for (int k = 0; k < 4; ++k) f.quaternion[k] = F32(o + 0x74 + 4 * k);
    f.flags = U32(o + 0x84);
    f.ignoreParent = (f.flags & FRAME_FLAG_IGNORE_PARENT) ? 1 : 0;
    f.noBoxCulling = I32(o + 0x88);
    f.triangleCount = I32(o + 0x8C);
    f.vertexCount = I32(o + 0x90);
    f.meshCount = I32(o + 0x94);
    int64_t m = Ref(U32(o + 0x98), 0x08, b.meshCount);
    // Example: with 10 meshes in all, a frame whose meshes start at mesh 7 may own up to 3, and a
    // count of 4 fails.
    if (m == -2 || f.meshCount < 0 || (f.meshCount > 0 && (m < 0 || f.meshCount > b.meshCount - m)))
      return Fail("frame meshes outside the mesh array");
    f.meshes = (m >= 0 && f.meshCount > 0) ? &b.meshes[m] : nullptr;
    // A frame with no first mesh ends with count 0 whatever was stored.
    if (!f.meshes) f.meshCount = 0;
    f.skinBoneCount = I32(o + 0x9C);
    int64_t sb = Ref(U32(o + 0xA0), 0x08, b.skinBoneCount);
    if (sb == -2 || f.skinBoneCount < 0 || (f.skinBoneCount > 0 && (sb < 0 || f.skinBoneCount > b.skinBoneCount - sb)))
      return Fail("frame skin bones outside the skin bone array");
    f.firstSkinBone = (sb >= 0 && f.skinBoneCount > 0) ? &b.skinBones[sb] : nullptr;
    if (!f.firstSkinBone) f.skinBoneCount = 0;
    f.usesSkinBoneCount = I32(o + 0xA4);
    uint32_t uses = U32(o + 0xA8);
    if (f.usesSkinBoneCount < 0) return Fail("negative uses count");
    if (f.usesSkinBoneCount > 0) {
      // The uses pointer must be a 4-byte slot of the uses table, with room for all of the frame's
      // entries after it.
      if (uses < usesTableOffset_ || (uses - usesTableOffset_) % 4 != 0 ||
          (uses - usesTableOffset_) / 4 > static_cast<uint32_t>(b.usesSkinBoneCount) ||
          static_cast<uint32_t>(f.usesSkinBoneCount) > b.usesSkinBoneCount - (uses - usesTableOffset_) / 4)
        return Fail("frame uses list outside the uses table");
      f.usesSkinBones = b.usesSkinBoneList + (uses - usesTableOffset_) / 4;
    }
    int64_t light = Ref(U32(o + 0xAC), 0x0C, b.lightCount);
    if (light == -2) return Fail("frame light names no light");
    f.light = light >= 0 ? &b.lights[light] : nullptr;
    f.positionFlags = U16(o + 0xB0);
    f.maxWeights = U16(o + 0xB2);
    f.smoothingAngle = F32(o + 0xB4);
    f.autoNormals = I32(o + 0xB8);
    f.positionCount = I32(o + 0xBC);
    f.normalCount = I32(o + 0xC0);
    if (f.positionCount < 0 || f.normalCount < 0) return Fail("negative position count");
    // Each position holds xyz floats plus maxWeights bone/weight pairs of 8 bytes each. For
    // example, maxWeights 4 gives 44 bytes.
    f.positionUnit = 12 + 8 * f.maxWeights;
    // Optional 8-byte pair elsewhere in the image: a shape count, then a reference to the frame's
    // first shape.
    uint32_t shapePair = U32(o + 0xD8);
    if (shapePair) {
      if (!InImage(shapePair, 8)) return Fail("frame shapes outside the file");
      f.shapeCount = I32(shapePair);
      int64_t s = Ref(U32(shapePair + 4), 0x0C, b.shapeCount);
      if (s == -2 || f.shapeCount < 0 || (f.shapeCount > 0 && (s < 0 || f.shapeCount > b.shapeCount - s)))
        return Fail("frame shapes outside the shape array");
      f.shapes = (s >= 0 && f.shapeCount > 0) ? &b.shapes[s] : nullptr;
      if (!f.shapes) f.shapeCount = 0;
    }
    if (f.flags & FRAME_FLAG_PRE_ROTATION) f.preRotation = Vec3(o + 0xDC);
    if (f.flags & FRAME_FLAG_POST_ROTATION) f.postRotation = Vec3(o + 0xE8);
    // Positions and normals get room in their areas in frame order, so the header totals must
    // cover every frame.
    if (f.positionCount > 0 && !ReadPositionData(f, U32(o + 0xC4))) return false;
    if (f.positionCount == 0 && f.normalCount > 0) {
      // Normals without positions: room only (nothing stored refers to them).
      f.normals = reinterpret_cast<FrameNormal*>(normalArea_.Take(36ull * f.normalCount));
      if (!f.normals) return Fail("normals beyond the header's total");
    }
  }
  // The hierarchy must be a tree in index order: parents before children, siblings in
  // increasing order, links agreeing with each other. Walks over it then always end.
  for (int32_t i = 0; i < b.frameCount; ++i) {
    BaseFrame& f = b.frames[i];
    // Array position of a linked frame, comparable with i.
    auto idx = [&](BaseFrame* p) { return static_cast<int32_t>(p - b.frames); };
    if (f.parent && idx(f.parent) >= i) return Fail("frame parent after its child");
    if (f.firstChild && f.firstChild->parent != &f) return Fail("frame child link disagrees with parent");
    if (f.lastChild && f.lastChild->parent != &f) return Fail("frame child link disagrees with parent");
    if (f.nextSibling && (f.nextSibling->parent != f.parent || idx(f.nextSibling) <= i))
      return Fail("frame sibling link out of order");
    if (f.prevSibling && (f.prevSibling->parent != f.parent || idx(f.prevSibling) >= i))
      return Fail("frame sibling link out of order");
  }
  // The header's first and last top-level frames; zero offsets leave them null.
  int64_t top = Ref(U32(0x2C), 0x0C, b.frameCount), last = Ref(U32(0x30), 0x0C, b.frameCount);
  if (top == -2 || last == -2) return Fail("top frame reference names no frame");
  b.firstTopFrame = top >= 0 ? &b.frames[top] : nullptr;
  b.lastTopFrame = last >= 0 ? &b.frames[last] : nullptr;
  return true;
}

// Reads one frame's positions, optional bone weights and optional normals from a packed run. Bits
// of positionFlags choose each encoding.
bool Reader::ReadPositionData(BaseFrame& f, uint32_t offset) {
  // An offset equal to the size passes here, and the first read then fails through ByteReader.
  if (!InImage(offset, 0)) return Fail("position data outside the file");
  ByteReader r{img_, size_, offset};
  uint16_t flags = f.positionFlags;
  uint64_t positionBytes = static_cast<uint64_t>(f.positionCount) * f.positionUnit;
  // The SIZE_MAX check only matters where size_t is narrower than 64 bits.
  f.positions = positionBytes <= SIZE_MAX ? positionArea_.Take(positionBytes) : nullptr;
  if (!f.positions) return Fail("positions beyond the header's total");
  if (f.normalCount > 0) {
    f.normals = reinterpret_cast<FrameNormal*>(normalArea_.Take(36ull * f.normalCount));
    if (!f.normals) return Fail("normals beyond the header's total");
  }
  // Positions.
  if (flags & 0x4) {
    // Packed positions: 24 bytes of per-axis minimum and extent, then 6 bytes per position.
    // Example: minimum -1 and extent 2 turn a stored 30,000 into 30,000 x 2 / 60,000 - 1 = 0.
    if (!r.Has(24) || static_cast<uint64_t>(f.positionCount) * 6 > r.Remaining() - 24)
      return Fail("position data cut short");
    float mn[3], sz[3];
    for (int a = 0; a < 3; ++a) mn[a] = r.F32(), sz[a] = r.F32();
    for (int i = 0; i < f.positionCount; ++i) {
      FramePosition* p = f.Position(i);
      float* c = &p->x;
      for (int a = 0; a < 3; ++a) c[a] = static_cast<float>(r.U16()) * sz[a] / 60000.0f + mn[a];
    }
  } else {
    // Unpacked positions are 12 bytes of floats each.
    if (static_cast<uint64_t>(f.positionCount) * 12 > r.Remaining()) return Fail("position data cut short");
    for (int i = 0; i < f.positionCount; ++i) {
      FramePosition* p = f.Position(i);
      p->x = r.F32();
      p->y = r.F32();
      p->z = r.F32();
    }
  }
  // Bone weights.
  if (!(flags & 0x8)) {
    // Flag 0x8 means no weights are stored, so the weight slots keep the block's zero bytes.
    for (int i = 0; i < f.positionCount; ++i) {
      BoneWeight* w = f.Position(i)->Weights();
      int n = 0;
      float sum = 0.0f;
      for (int k = 0; k < f.maxWeights; ++k) {
        int32_t bone;
        // Flag 0x10 selects 16-bit bone numbers ended by 0xFFFF; otherwise they are 8-bit numbers
        // ended by 0xFF. A terminator ends the position's list early, and the slots after it are
        // not written.
        if (flags & 0x10) {
          uint16_t v = r.U16();
          bone = v == 0xFFFF ? -1 : v;
        } else {
          uint8_t v = r.U8();
          bone = v == 0xFF ? -1 : v;
        }
        if (bone < 0) {
          w[k].bone = -1;
          break;
        }
        // A bone number is a position in the frame's uses list, not an index into the skin bone
        // array.
        if (bone >= f.usesSkinBoneCount) return Fail("bone weight names a bone outside the frame's uses list");
        w[k].bone = bone;
        w[k].weight = (flags & 0x20) ? static_cast<float>(r.U16()) / 65535.0f : static_cast<float>(r.U8()) / 255.0f;
        sum += w[k].weight;
        ++n;
      }
      if (!r.ok) return Fail("bone weights cut short");
      // Adds the rounding loss to the last weight. Example: 8-bit weights 128, 64 and 62 sum to
      // 254 / 255, so the last one gains 1 / 255. A single weight is left as stored.
      if (sum < 1.0f && n >= 2) w[n - 1].weight += 1.0f - sum;
    }
  }
  if (flags & 0x40) f.flags |= FRAME_FLAG_TANGENTS;
  // Normals.
  int code = flags & 3;
  // Code 0 means no normals are stored. The flag set here makes Run rebuild normals for the whole
  // base.
  if (code == 0) {
    rebuildNormals_ = true;
  } else {
    // With tangents each normal record has 9 components, otherwise 3. Codes 1, 2 and 3 store them
    // as int8 over 127, int16 over 32767, or floats. Example: code 2 with tangents takes 18 bytes
    // per normal.
    int per = (flags & 0x40) ? 9 : 3;
    int width = code == 1 ? 1 : (code == 2 ? 2 : 4);
    if (static_cast<uint64_t>(f.normalCount) * per * width > r.Remaining()) return Fail("normal data cut short");
    for (int i = 0; i < f.normalCount; ++i) {
      float* v = &f.normals[i].normal.x;
      for (int k = 0; k < per; ++k) {
        if (code == 1) v[k] = static_cast<float>(r.Get<int8_t>()) / 127.0f;
        else if (code == 2) v[k] = static_cast<float>(r.Get<int16_t>()) / 32767.0f;
        else v[k] = r.F32();
      }
    }
  }
  // Turns any short read in the run into one failure.
  return r.ok || Fail("position data cut short");
}

bool Reader::ReadTextures() {
  ModelBase& b = *base_;
  // Materials only check that layer indices are below the texture count, so they do not depend on
  // textures being loaded first.
  if (!Chain(U32(0x48), b.textureCount, TEXTURE_RECORD, chain_, "texture chain leaves the file")) return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.textureCount; ++i) {
    size_t o = records[i];
    BaseTexture& t = b.textures[i];
    if (!ImportString(U32(o + 0x08), &t.nameNarrow, &t.name)) return false;
    t.index = I32(o + 0x0C);
    // The colour and alpha paths are optional; a zero offset leaves them unset.
    if (U32(o + 0x10) && !ImportString(U32(o + 0x10), &t.colorPathNarrow, &t.colorPath)) return false;
    if (U32(o + 0x14) && !ImportString(U32(o + 0x14), &t.alphaPathNarrow, &t.alphaPath)) return false;
    t.bumpMap = I32(o + 0x18);
    t.bumpHeight = F32(o + 0x1C);
    t.addressU = I32(o + 0x20);
    t.addressV = I32(o + 0x24);
    t.filter = I32(o + 0x28);
    uint8_t bits = U8(o + 0x34);
    // Bits 0 and 1 are flags. Bit 2 says the record carries its own U and V scales, which are 1
    // otherwise.
    t.rotateHalfTurn = bits & 1;
    t.zeroAlphaAsOpaque = (bits >> 1) & 1;
    t.scaleU = (bits & 4) ? F32(o + 0x38) : 1.0f;
    t.scaleV = (bits & 4) ? F32(o + 0x3C) : 1.0f;
    // A texture that will not load fails the whole model with its own log line rather than Fail's.
    // Setting failed_ still keeps any later message out.
    if (LoadBaseTexture(t, b.folder, background_) != 0) {
      std::string name = t.name ? Utf16ToUtf8(t.name) : std::string();
      LogLine("Model Load Error : Texture Load Error : %s", name.c_str());
      failed_ = true;
      return false;
    }
  }
  return true;
}

bool Reader::ReadMaterials() {
  ModelBase& b = *base_;
  if (!Chain(U32(0x40), b.materialCount, MATERIAL_RECORD, chain_, "material chain leaves the file")) return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.materialCount; ++i) {
    size_t o = records[i];
    BaseMaterial& m = b.materials[i];
    if (!ImportString(U32(o + 0x08), &m.nameNarrow, &m.name)) return false;
    m.index = I32(o + 0x0C);
    m.diffuse = Color(o + 0x10);
    m.ambient = Color(o + 0x20);
    m.specular = Color(o + 0x30);
    m.emissive = Color(o + 0x40);
    m.power = F32(o + 0x50);
    // Three layer groups, each a count word followed by eight 24-byte slots, which is 4 + 8 x 24 =
    // 196 bytes. They therefore sit at 0x58, 0x11C and 0x1E0, and end at 0x2A4 where the kept
    // words begin.
    struct {
      size_t countAt;
      int32_t* count;
      MaterialLayer* layers;
    } groups[3] = {{0x58, &m.diffuseLayerCount, m.diffuseLayers},
                   {0x11C, &m.specularLayerCount, m.specularLayers},
                   {0x1E0, &m.normalLayerCount, m.normalLayers}};
    for (auto& g : groups) {
      *g.count = I32(o + g.countAt);
      if (*g.count < 0 || *g.count > 8) return Fail("material layer count outside 0..8");
      // All eight slots are stored, but only the first count must name a real texture.
      for (int k = 0; k < 8; ++k) {
        g.layers[k].texture = U32(o + g.countAt + 4 + 24 * k);
        g.layers[k].kept = U32(o + g.countAt + 8 + 24 * k);
        if (k < *g.count && g.layers[k].texture >= static_cast<uint32_t>(b.textureCount))
          return Fail("material layer names no texture");
      }
    }
    for (int k = 0; k < 3; ++k) m.keptWords[k] = U32(o + 0x2A4 + 4 * k);
    m.blendMode = I32(o + 0x2B0);
    m.blendParam = I32(o + 0x2B4);
    uint32_t ext = U32(o + 0x2C8);
    // Optional 0x30-byte extension elsewhere in the image, read only when its offset is nonzero.
    if (ext) {
      if (!InImage(ext, 0x30)) return Fail("material extension outside the file");
      m.materialKind = I32(ext);
      m.toonTextureA = I32(ext + 0x04);
      m.toonTextureB = I32(ext + 0x08);
      m.toonBlendA = I32(ext + 0x0C);
      m.toonBlendB = I32(ext + 0x10);
      m.outlineWidth = F32(ext + 0x14);
      m.outlineColor = Color(ext + 0x18);
      m.outlineMinPixelWidth = F32(ext + 0x28);
      // The sphere map fields are read only when the byte at +0x2C is set.
      if (U8(ext + 0x2C)) {
        m.sphereMapBlend = U8(ext + 0x2D);
        m.sphereMapTexture = static_cast<int16_t>(U16(ext + 0x2E));
      }
    }
  }
  return true;
}

bool Reader::ReadLights() {
  ModelBase& b = *base_;
  if (!Chain(U32(0x58), b.lightCount, LIGHT_RECORD, chain_, "light chain leaves the file")) return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.lightCount; ++i) {
    size_t o = records[i];
    BaseLight& l = b.lights[i];
    if (!ImportString(U32(o + 0x08), &l.nameNarrow, &l.name)) return false;
    l.index = I32(o + 0x0C);
    // Words, colours and values are stored as read, with no range checks.
    l.words[0] = I32(o + 0x10);
    l.words[1] = I32(o + 0x14);
    for (int k = 0; k < 3; ++k) l.colors[k] = Color(o + 0x18 + 16 * k);
    for (int k = 0; k < 7; ++k) l.values[k] = F32(o + 0x48 + 4 * k);
  }
  return true;
}

bool Reader::ReadMeshes() {
  ModelBase& b = *base_;
  // This is the same chain as in SumMeshVertexBytes, so vertex counts here are never negative and
  // the mesh vertex area fits them exactly in this order.
  if (!Chain(U32(0x50), b.meshCount, MESH_RECORD, chain_, "mesh chain leaves the file")) return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.meshCount; ++i) {
    size_t o = records[i];
    BaseMesh& m = b.meshes[i];
    m.index = I32(o + 0x08);
    int64_t f = Ref(U32(o + 0x0C), 0x0C, b.frameCount);
    int64_t mat = Ref(U32(o + 0x10), 0x0C, b.materialCount);
    // Ref gives -1 for a zero offset, so both links are required here.
    if (f < 0) return Fail("mesh names no frame");
    if (mat < 0) return Fail("mesh names no material");
    m.frame = &b.frames[f];
    m.material = &b.materials[mat];
    // Mesh ranges are read inline and never get fill words, unlike frame ranges.
    m.appearanceRange.word = I32(o + 0x14);
    m.appearanceRange.checkMask = U32(o + 0x1C);
    m.appearanceRange.wordCount = I32(o + 0x20);
    m.appearanceRange.fillWords = nullptr;
    if (m.appearanceRange.word < 0 || m.appearanceRange.word >= appearanceLiveWords_)
      return Fail("mesh dirty-bit word outside the table");
    m.usesVertexColor = I32(o + 0x24);
    m.keptWord28 = I32(o + 0x28);
    m.hasVertexAlpha = U8(o + 0x2C);
    m.hasShapeVertices = U8(o + 0x2D);
    m.triangleListCount = I32(o + 0x30);
    int64_t tl = Ref(U32(o + 0x34), 0x08, b.triangleListCount);
    if (tl == -2 || m.triangleListCount < 0 ||
        (m.triangleListCount > 0 && (tl < 0 || m.triangleListCount > b.triangleListCount - tl)))
      return Fail("mesh triangle lists outside the list array");
    m.triangleLists = (tl >= 0 && m.triangleListCount > 0) ? &b.triangleLists[tl] : nullptr;
    if (!m.triangleLists) m.triangleListCount = 0;
    m.visible = U8(o + 0x38);
    m.keptByte39 = U8(o + 0x39);
    m.uvSetCount = U8(o + 0x3A);
    m.uvComponents = U8(o + 0x3B);
    m.vertexFlags = U32(o + 0x3C);
    m.vertexCount = I32(o + 0x40);
    // Two texture-coordinate components are always read, so a mesh that claims fewer
    // still gets room for two.
    m.vertexUnit = 20 + m.uvSetCount * std::max<int>(m.uvComponents, 2) * 4;
    int32_t faces = I32(o + 0x44);
    if (faces < 0) return Fail("negative face count");
    // Faces get room now and are filled by BuildFaces, which counts faceCount up to this capacity.
    m.faces = reinterpret_cast<MeshFace*>(faceArea_.Take(16ull * faces));
    if (faces > 0 && !m.faces) return Fail("faces beyond the header's total");
    m.faceCapacity = faces;
    m.faceCount = 0;
    m.vertices = meshVertexArea_.Take(static_cast<uint64_t>(m.vertexCount) * m.vertexUnit);
    if (m.vertexCount > 0 && !m.vertices) return Fail("mesh vertices beyond their area");
    // Vertex data.
    uint32_t data = U32(o + 0x48);
    // A mesh with no vertices skips its data block entirely, even when the data offset is invalid.
    if (m.vertexCount == 0) continue;
    if (!InImage(data, 0)) return Fail("mesh vertex data outside the file");
    ByteReader r{img_, size_, data};
    uint32_t fl = m.vertexFlags;
    const BaseFrame& frame = *m.frame;
    // Flag 0x20 means one 8-byte colour pair ahead of the data, shared by every vertex.
    uint8_t sharedColour[8] = {};
    if (fl & 0x20)
      for (uint8_t& c : sharedColour) c = r.U8();
    // Index width codes: 0 stores nothing and reads as 0, while 1 to 3 read 1, 2 or 4 bytes.
    auto readIndex = [&r](int code) -> uint32_t {
      switch (code) {
        case 1: return r.U8();
        case 2: return r.U16();
        case 3: return r.U32();
        default: return 0;
      }
    };
    // Cheap bound before the per-vertex loop: at least the stored bytes must be there.
    static const int widths[4] = {0, 1, 2, 4};
    // Stored bytes per vertex: both index widths, 8 colour bytes unless shared, and 4 or 8 bytes
    // per UV set. Example: flags 0x15 with 2 UV sets need 1 + 1 + 8 + 2 x 4 = 18 bytes per vertex.
    // Outline bits are left out of this bound and checked as they are read.
    uint64_t perVertex = widths[fl & 3] + widths[(fl >> 2) & 3] + ((fl & 0x20) ? 0 : 8) +
                         static_cast<uint64_t>(m.uvSetCount) * ((fl & 0x10) ? 4 : 8);
    if (perVertex * m.vertexCount > r.Remaining()) return Fail("mesh vertex data cut short");
    // The data is stored in whole columns: every position index, then every normal index, then
    // colours, UVs and outline bits.
    for (int v = 0; v < m.vertexCount; ++v) m.Vertex(v)->positionIndex = readIndex(fl & 3);
    for (int v = 0; v < m.vertexCount; ++v) m.Vertex(v)->normalIndex = readIndex((fl >> 2) & 3);
    for (int v = 0; v < m.vertexCount; ++v) {
      MeshVertex* mv = m.Vertex(v);
      if (fl & 0x20) {
        std::memcpy(mv->diffuse, sharedColour, 4);
        std::memcpy(mv->specular, sharedColour + 4, 4);
      } else {
        for (uint8_t& c : mv->diffuse) c = r.U8();
        for (uint8_t& c : mv->specular) c = r.U8();
      }
    }
    // Only two components per set are read; any further components keep the block's zero bytes.
    int stride = std::max<int>(m.uvComponents, 2);
    for (int v = 0; v < m.vertexCount; ++v) {
      float* uv = m.Vertex(v)->Uv();
      for (int s = 0; s < m.uvSetCount; ++s) {
        for (int c = 0; c < 2; ++c)
          uv[s * stride + c] = (fl & 0x10) ? static_cast<float>(r.U16()) / 65535.0f : r.F32();
      }
    }
    for (int v = 0; v < m.vertexCount; ++v) {
      float factor = 0.0f;
      // Flag 0x40 stores one bit per vertex, low bit first, eight to a byte. A set bit gives
      // factor 0 and a clear bit gives 1. Without the flag every factor is 0.
      if (fl & 0x40) {
        if (v % 8 == 0 && !r.Has(1)) return Fail("mesh outline bits cut short");
        uint8_t byte = r.data[r.pos];
        factor = ((byte >> (v % 8)) & 1) ? 0.0f : 1.0f;
        // The byte is advanced only after its last vertex. For example, 10 vertices consume two
        // bytes, moving on after vertices 7 and 9.
        if (v % 8 == 7 || v == m.vertexCount - 1) r.pos++;
      }
      m.Vertex(v)->outlineFactor = factor;
    }
    if (!r.ok) return Fail("mesh vertex data cut short");
    for (int v = 0; v < m.vertexCount; ++v) {
      const MeshVertex* mv = m.Vertex(v);
      // With index code 0 every index reads as 0, so the frame still needs at least one position
      // or normal for it.
      if (mv->positionIndex >= static_cast<uint32_t>(frame.positionCount) ||
          mv->normalIndex >= static_cast<uint32_t>(frame.normalCount))
        return Fail("mesh vertex names a position or normal its frame does not have");
    }
  }
  return true;
}

bool Reader::ReadShapes() {
  ModelBase& b = *base_;
  // With no shape block, the shape and shape mesh arrays stay as allocated and nothing is read.
  if (!shapeBlock_) return true;
  if (!Chain(U32(shapeBlock_ + 0x0C), b.shapeCount, SHAPE_RECORD, chain_, "shape chain leaves the file")) return false;
  std::vector<uint32_t> shapes = chain_;
  for (int32_t i = 0; i < b.shapeCount; ++i) {
    size_t o = shapes[i];
    BaseShape& s = b.shapes[i];
    if (!ImportString(U32(o + 0x08), &s.nameNarrow, &s.name)) return false;
    s.index = I32(o + 0x0C);
    int64_t f = Ref(U32(o + 0x10), 0x0C, b.frameCount);
    if (f == -2) return Fail("shape names no frame");
    s.frame = f >= 0 ? &b.frames[f] : nullptr;
    s.meshCount = I32(o + 0x14);
    int64_t m = Ref(U32(o + 0x18), 0x08, b.shapeMeshCount);
    if (m == -2 || s.meshCount < 0 || (s.meshCount > 0 && (m < 0 || s.meshCount > b.shapeMeshCount - m)))
      return Fail("shape meshes outside the shape mesh array");
    s.meshes = (m >= 0 && s.meshCount > 0) ? &b.shapeMeshes[m] : nullptr;
    if (!s.meshes) s.meshCount = 0;
  }
  if (!Chain(U32(shapeBlock_ + 0x14), b.shapeMeshCount, SHAPE_MESH_RECORD, chain_, "shape mesh chain leaves the file"))
    return false;
  // Shape vertex records are read at this stride, which must cover their 28 bytes.
  int32_t stride = I32(shapeBlock_ + 0x2C);
  std::vector<uint32_t> meshes = chain_;
  for (int32_t i = 0; i < b.shapeMeshCount; ++i) {
    size_t o = meshes[i];
    BaseShapeMesh& sm = b.shapeMeshes[i];
    sm.index = I32(o + 0x08);
    int64_t m = Ref(U32(o + 0x0C), 0x08, b.meshCount);
    if (m < 0) return Fail("shape mesh names no mesh");
    sm.mesh = &b.meshes[m];
    sm.vertexCount = I32(o + 0x14);
    if (sm.vertexCount < 0) return Fail("negative shape vertex count");
    if (sm.vertexCount == 0) continue;
    uint32_t data = U32(o + 0x18);
    // Example: 5 vertices at stride 32 need 4 x 32 + 28 = 156 bytes from data.
    if (stride < 28 || !InImage(data, static_cast<uint64_t>(stride) * (sm.vertexCount - 1) + 28))
      return Fail("shape vertices outside the file");
    sm.vertices = reinterpret_cast<ShapeVertex*>(shapeVertexArea_.Take(28ull * sm.vertexCount));
    if (!sm.vertices) return Fail("shape vertices beyond the block's total");
    for (int v = 0; v < sm.vertexCount; ++v) {
      size_t p = data + static_cast<size_t>(stride) * v;
      ShapeVertex& sv = sm.vertices[v];
      // Each vertex holds the mesh vertex it moves, a position delta and a normal delta. They are
      // copied into the shape vertex area in shape-mesh order.
      sv.meshVertex = U32(p);
      if (sv.meshVertex >= static_cast<uint32_t>(sm.mesh->vertexCount)) return Fail("shape vertex names no mesh vertex");
      sv.positionDelta = Vec3(p + 4);
      sv.normalDelta = Vec3(p + 16);
    }
  }
  return true;
}

bool Reader::ReadPhysics() {
  ModelBase& b = *base_;
  if (!physicsBlock_) return true;
  // Bodies and joints keep their parameters as raw words and vectors, unchecked.
  if (!Chain(U32(physicsBlock_ + 0x08), b.physicsBodyCount, PHYSICS_BODY_RECORD, chain_, "physics chain leaves the file"))
    return false;
  std::vector<uint32_t> bodies = chain_;
  for (int32_t i = 0; i < b.physicsBodyCount; ++i) {
    size_t o = bodies[i];
    PhysicsBody& pb = b.physicsBodies[i];
    if (!ImportString(U32(o + 0x08), &pb.nameNarrow, &pb.name)) return false;
    pb.index = I32(o + 0x0C);
    int64_t f = Ref(U32(o + 0x10), 0x0C, b.frameCount);
    if (f == -2) return Fail("physics body names no frame");
    pb.frame = f >= 0 ? &b.frames[f] : nullptr;
    // 19 words from +0x14 end exactly at the 0x60 record size.
    for (int k = 0; k < 19; ++k) pb.params[k] = U32(o + 0x14 + 4 * k);
  }
  if (!Chain(U32(physicsBlock_ + 0x10), b.physicsJointCount, PHYSICS_JOINT_RECORD, chain_,
             "physics chain leaves the file"))
    return false;
  std::vector<uint32_t> joints = chain_;
  for (int32_t i = 0; i < b.physicsJointCount; ++i) {
    size_t o = joints[i];
    PhysicsJoint& pj = b.physicsJoints[i];
    if (!ImportString(U32(o + 0x08), &pj.nameNarrow, &pj.name)) return false;
    pj.index = I32(o + 0x0C);
    for (int k = 0; k < 2; ++k) {
      int64_t r = Ref(U32(o + 0x10 + 4 * k), 0x0C, b.physicsBodyCount);
      if (r == -2) return Fail("physics joint names no body");
      pj.bodies[k] = r >= 0 ? &b.physicsBodies[r] : nullptr;
    }
    // Eight vectors from +0x18 end exactly at the 0x78 record size.
    for (int k = 0; k < 8; ++k) pj.vectors[k] = Vec3(o + 0x18 + 12 * k);
  }
  return true;
}

bool Reader::ReadSkinBones() {
  ModelBase& b = *base_;
  // Chain only follows the links. The check below also pins each record to its place.
  if (!Chain(firstSkinBone_, b.skinBoneCount, SKIN_BONE_RECORD, chain_, "skin bone chain leaves the file"))
    return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.skinBoneCount; ++i) {
    size_t o = records[i];
    // The uses list finds bones by arithmetic, so they must lie 84 bytes apart.
    if (o != firstSkinBone_ + SKIN_BONE_RECORD * static_cast<size_t>(i)) return Fail("skin bones not 84 bytes apart");
    BaseSkinBone& s = b.skinBones[i];
    s.index = I32(o + 0x08);
    s.keptWord = I32(o + 0x0C);
    // A 3 x 4 matrix stored row by row from +0x10 to +0x40.
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) s.boneOffset.m[r][c] = F32(o + 0x10 + 16 * r + 4 * c);
    s.offsetIsTranslation = I32(o + 0x40);
    s.userCount = I32(o + 0x44);
    if (s.userCount < 0) return Fail("negative skin bone user count");
    uint32_t users = U32(o + 0x48);
    if (users) {
      anyUserOffset_ = true;
      // A bone's users must start on an 8-byte slot of the user table, with room for all of them
      // after it.
      if (users < userTableOffset_ || (users - userTableOffset_) % 8 != 0 ||
          (users - userTableOffset_) / 8 > static_cast<uint32_t>(b.skinBoneUserCount) ||
          static_cast<uint32_t>(s.userCount) > b.skinBoneUserCount - (users - userTableOffset_) / 8)
        return Fail("skin bone users outside the user table");
      s.users = b.skinBoneUsers + (users - userTableOffset_) / 8;
    }
  }
  // The table is copied from the file in every case. BuildSkinBoneUsers then either checks it or
  // overwrites it.
  for (int32_t i = 0; i < b.skinBoneUserCount; ++i) {
    SkinBoneUser& u = b.skinBoneUsers[i];
    u.frameIndex = I32(userTableOffset_ + 8ull * i);
    u.usesPosition = I32(userTableOffset_ + 8ull * i + 4);
  }
  return true;
}

bool Reader::ReadTriangleLists() {
  ModelBase& b = *base_;
  if (!Chain(U32(0x70), b.triangleListCount, TRIANGLE_LIST_RECORD, chain_, "triangle list chain leaves the file"))
    return false;
  std::vector<uint32_t> records = chain_;
  for (int32_t i = 0; i < b.triangleListCount; ++i) {
    size_t o = records[i];
    BaseTriangleList& t = b.triangleLists[i];
    t.index = I32(o + 0x08);
    int64_t m = Ref(U32(o + 0x0C), 0x08, b.meshCount);
    if (m < 0) return Fail("triangle list names no mesh");
    t.mesh = &b.meshes[m];
    t.vertexType = U16(o + 0x10);
    t.dataFlags = U16(o + 0x12);
    // The counts are 16-bit, so list-local indices fit the uint16 entries of the index area.
    t.vertexCount = U16(o + 0x14);
    t.indexCount = U16(o + 0x16);
    if (t.vertexType > 3) return Fail("unknown triangle list vertex type");
    const BaseFrame& frame = *t.mesh->frame;
    ByteReader r{img_, size_, U32(o + 0x18)};
    if (!InImage(r.pos, 0)) return Fail("triangle list data outside the file");
    // Types 1 and 2 carry a bone palette of uses-list positions, at most TRIANGLE_LIST_MAX_BONES
    // long. Type 3 carries a per-vertex bone limit no larger than the frame's weights.
    if (t.vertexType == 1 || t.vertexType == 2) {
      t.usedBoneCount = r.U16();
      if (t.usedBoneCount > TRIANGLE_LIST_MAX_BONES) return Fail("triangle list uses more than 54 bones");
      for (int k = 0; k < t.usedBoneCount; ++k) {
        t.usedBones[k] = r.U16();
        if (t.usedBones[k] >= frame.usesSkinBoneCount) return Fail("triangle list bone outside the frame's uses list");
      }
    } else if (t.vertexType == 3) {
      t.maxBonesPerVertex = r.U16();
      if (t.maxBonesPerVertex > frame.maxWeights) return Fail("triangle list with more bones than its frame's weights");
    }
    static const int vertexUnits[3] = {32, 48, 64};
    // Types 0 to 2 use fixed units, while type 3 rounds (bones + 4) x 8 up to a multiple of 16.
    // For example, 3 bones give 56, rounded to 64.
    t.vertexUnit = t.vertexType < 3 ? vertexUnits[t.vertexType] : (((t.maxBonesPerVertex + 4) * 8 + 15) & ~15);
    t.vertexIndexMap = reinterpret_cast<uint32_t*>(mapArea_.Take(4ull * t.vertexCount));
    if (t.vertexCount > 0 && !t.vertexIndexMap) return Fail("vertex index maps beyond the header's total");
    // Map entries are 1, 2 or 4 bytes for codes 0, 1 and 2. Code 3 stores nothing and maps every
    // vertex to mesh vertex 0.
    int mapCode = t.dataFlags & 3;
    for (int v = 0; v < t.vertexCount; ++v) {
      uint32_t e = mapCode == 0 ? r.U8() : mapCode == 1 ? r.U16() : mapCode == 2 ? r.U32() : 0;
      if (e >= static_cast<uint32_t>(t.mesh->vertexCount)) return Fail("vertex index map names no mesh vertex");
      t.vertexIndexMap[v] = e;
    }
    // Lists take index entries in file order, and indexUsed_ never exceeds indexTotal.
    if (t.indexCount > static_cast<size_t>(b.indexTotal) - indexUsed_) return Fail("indices beyond the header's total");
    t.indices = b.indexArea + indexUsed_;
    t.outlineIndices = b.indexArea + b.indexTotal + indexUsed_;
    t.outlineIndexCount = 0;
    indexUsed_ += t.indexCount;
    // Index code 0 stores bytes and 1 stores u16s. Any other code stores nothing and gives 0,
    // which must still be below vertexCount.
    int indexCode = (t.dataFlags >> 2) & 3;
    for (int k = 0; k < t.indexCount; ++k) {
      uint32_t e = indexCode == 0 ? r.U8() : indexCode == 1 ? r.U16() : 0;
      if (e >= t.vertexCount) return Fail("index names no list vertex");
      t.indices[k] = static_cast<uint16_t>(e);
    }
    if (!r.ok) return Fail("triangle list data cut short");
    // Renderer vertices come from the area of the list's type, which was sized by that type's
    // header total.
    t.renderVertices = renderAreas_[t.vertexType].Take(static_cast<uint64_t>(t.vertexCount) * t.vertexUnit);
    if (t.vertexCount > 0 && !t.renderVertices) return Fail("renderer vertices beyond the header's total");
  }
  return true;
}

bool Reader::BuildFaces() {
  ModelBase& b = *base_;
  for (int32_t i = 0; i < b.triangleListCount; ++i) {
    BaseTriangleList& t = b.triangleLists[i];
    BaseMesh& m = *t.mesh;
    // The list must lie inside its own mesh's run of lists. Its position in that run is stored in
    // each face.
    int64_t position = &t - m.triangleLists;
    if (!m.triangleLists || position < 0 || position >= m.triangleListCount)
      return Fail("triangle list outside its mesh's lists");
    // Every whole triangle of the list becomes a face of three mesh vertices, and 1 or 2 trailing
    // indices are dropped. For example, 8 indices make 2 faces.
    for (int k = 0; k + 2 < t.indexCount; k += 3) {
      // faceCapacity came from the mesh record, so a mesh whose lists hold more triangles than it
      // reserved fails.
      if (m.faceCount >= m.faceCapacity) return Fail("more faces than the mesh reserved");
      MeshFace& f = m.faces[m.faceCount++];
      f.vertexType = t.vertexType;
      f.listPosition = static_cast<uint16_t>(position);
      for (int c = 0; c < 3; ++c) f.vertex[c] = t.vertexIndexMap[t.indices[k + c]];
    }
  }
  return true;
}

bool Reader::BuildSkinBoneUsers() {
  ModelBase& b = *base_;
  for (int32_t i = 0; i < b.skinBoneUserCount; ++i) {
    const SkinBoneUser& u = b.skinBoneUsers[i];
    // When the file names users, only their frame indices are checked.
    if (anyUserOffset_ && (u.frameIndex < 0 || u.frameIndex >= b.frameCount)) return Fail("skin bone user names no frame");
  }
  if (anyUserOffset_) return true;
  // Rebuild from the frames' uses lists: one run per bone in bone order.
  std::vector<int32_t> capacity(b.skinBoneCount);
  size_t next = 0;
  for (int32_t i = 0; i < b.skinBoneCount; ++i) {
    BaseSkinBone& s = b.skinBones[i];
    capacity[i] = s.userCount;
    if (s.userCount > 0) {
      if (static_cast<size_t>(s.userCount) > b.skinBoneUserArray.size() - next)
        return Fail("skin bone users beyond the user table");
      s.users = b.skinBoneUsers + next;
      next += s.userCount;
    }
    // Reset so that the fill below counts up from 0.
    s.userCount = 0;
  }
  for (int32_t f = 0; f < b.frameCount; ++f) {
    const BaseFrame& fr = b.frames[f];
    for (int k = 0; k < fr.usesSkinBoneCount; ++k) {
      BaseSkinBone* bone = fr.usesSkinBones[k];
      int32_t bi = static_cast<int32_t>(bone - b.skinBones);
      if (bone->userCount >= capacity[bi]) continue;  // more users than the file counted
      // Each user records the frame and the position in that frame's uses list.
      bone->users[bone->userCount++] = SkinBoneUser{f, k};
    }
  }
  return true;
}

bool Reader::ReadKeySetData(AnimKeySet& k, uint32_t offset) {
  if (!InImage(offset, 0)) return Fail("key data outside the file");
  ByteReader r{img_, size_, offset};
  uint16_t fl = k.flags;
  // Target 18 stores a 16-bit shape index first.
  if (k.target == 18) k.shapeIndex = r.U16();
  // Flag 0x1 means a single key at time 0, with no stored count or times.
  if (fl & 0x1) {
    k.keyCount = 1;
    k.timeKind = 0;
    k.startTime = 0.0f;
    k.step = 1.0f;
  } else {
    // The count's width is a byte with flag 0x2, a u16 with 0x4, and otherwise a u32.
    uint32_t n = (fl & 0x2) ? r.U8() : (fl & 0x4) ? r.U16() : r.U32();
    // Every key stores at least two bytes of value, so the count is bounded by the file.
    if (n > r.Remaining() / 2 || n > INT32_MAX) return Fail("key count beyond the file");
    k.keyCount = static_cast<int32_t>(n);
    // Flag 0x8 means evenly spaced keys with no time table. The start time is a u16 with 0x10,
    // zero with 0x20, else a float; the step is a u16 with 0x40, else a float.
    if (fl & 0x8) {
      k.timeKind = 0;
      k.startTime = (fl & 0x10) ? static_cast<float>(r.U16()) : (fl & 0x20) ? 0.0f : r.F32();
      k.step = (fl & 0x40) ? static_cast<float>(r.U16()) : r.F32();
    }
  }
  float scale = 0.0f, off = 0.0f;
  // Otherwise the times go into the key data, as u16 values through a scale header with 0x80, else
  // as floats.
  if (!(fl & 0x1) && !(fl & 0x8)) {
    k.timeKind = 1;
    float* times = TakeKeyData(static_cast<size_t>(k.keyCount));
    if (!times && k.keyCount > 0) return Fail("key data beyond the header's total");
    k.timeTable = times;
    if (fl & 0x80) {
      uint8_t b0 = r.U8(), b1 = r.U8();
      DecodeKeyScaleHeader(b0, b1, &scale, &off);
      for (int i = 0; i < k.keyCount; ++i) times[i] = static_cast<float>(r.U16()) * scale + off;
    } else {
      for (int i = 0; i < k.keyCount; ++i) times[i] = r.F32();
    }
  }
  int per = 0;
  // Floats per key depend on the key type; other types store no values.
  switch (k.keyType) {
    case 0: case 7: per = 4; break;
    case 1: per = 3; break;
    case 2: per = 12; break;
    case 5: per = 1; break;
    default: per = 0; break;
  }
  if (per > 0) {
    // Matrix keys have no packed form.
    if ((fl & 0x100) && k.keyType == 2) return Fail("compressed matrix keys");
    // Example: 10 packed keys of type 1 take 10 x 3 x 2 = 60 bytes.
    uint64_t bytes = static_cast<uint64_t>(k.keyCount) * per * ((fl & 0x100) ? 2 : 4);
    if (bytes > r.Remaining()) return Fail("key values cut short");
    float* values = TakeKeyData(static_cast<size_t>(k.keyCount) * per);
    if (!values && k.keyCount > 0) return Fail("key data beyond the header's total");
    k.keys = values;
    if (fl & 0x100) {
      // Packed values read their own scale header unless 0x200 or 0x400 marks them as angles.
      if (!(fl & 0x200) && !(fl & 0x400)) {
        uint8_t b0 = r.U8(), b1 = r.U8();
        DecodeKeyScaleHeader(b0, b1, &scale, &off);
      }
      for (int i = 0; i < k.keyCount * per; ++i) {
        float u = static_cast<float>(r.U16());
        // Angle forms: 0x200 maps 0 to 65535 onto -pi to pi, and 0x400 maps it onto 0 to 2 pi.
        if (k.keyType == 0 || k.keyType == 7) values[i] = u * scale + off;
        else if (fl & 0x200) values[i] = u * 6.2831855f / 65535.0f - 3.1415927f;
        else if (fl & 0x400) values[i] = u * 6.2831855f / 65535.0f;
        else values[i] = u * scale + off;
      }
    } else {
      for (int i = 0; i < k.keyCount * per; ++i) values[i] = r.F32();
    }
  }
  return r.ok || Fail("key data cut short");
}

bool Reader::ReadKeySets() {
  ModelBase& b = *base_;
  int32_t stride = I32(0xC4);
  for (int32_t i = 0; i < b.keySetCount; ++i) {
    // Key set records sit at the header stride, and ReadHeaderCounts checked their whole run.
    size_t o = firstKeySet_ + static_cast<size_t>(stride) * i;
    AnimKeySet& k = b.keySets[i];
    k.keyType = U8(o);
    k.target = U8(o + 1);
    k.flags = U16(o + 2);
    k.shapeIndex = 0;
    // Key data is handed out in key set order, so the header's hB4 total must cover all of them.
    if (!ReadKeySetData(k, U32(o + 4))) return false;
    // The data is still read and checked; only its count is dropped for targets 5 to 8.
    if (in_.params.ignoreScale && k.target >= 5 && k.target <= 8) k.keyCount = 0;
  }
  return true;
}

bool Reader::ReadAnimations() {
  ModelBase& b = *base_;
  if (!Chain(U32(0xDC), b.animSetCount, ANIM_SET_RECORD, chain_, "animation set chain leaves the file")) return false;
  std::vector<uint32_t> sets = chain_;
  uint32_t firstTrack = U32(0xD4);
  int32_t trackStride = I32(0xD0);
  for (int32_t i = 0; i < b.animSetCount; ++i) {
    size_t o = sets[i];
    AnimSet& s = b.animSets[i];
    if (!ImportString(U32(o + 0x08), &s.nameNarrow, &s.name)) return false;
    s.index = I32(o + 0x0C);
    if (s.index != i) return Fail("animation sets out of index order");
    s.totalTime = F32(o + 0x10);
    s.trackCount = I32(o + 0x14);
    // A set names its first track by the index at the start of that track's record.
    int64_t t = Ref(U32(o + 0x18), 0x00, b.trackCount);
    if (t == -2 || s.trackCount < 0 || (s.trackCount > 0 && (t < 0 || s.trackCount > b.trackCount - t)))
      return Fail("animation set tracks outside the track array");
    s.tracks = (t >= 0 && s.trackCount > 0) ? &b.tracks[t] : nullptr;
    if (!s.tracks) s.trackCount = 0;
    uint8_t flags = U8(o + 0x2C);
    s.additive = flags & 1;
    s.slowPath = (flags >> 1) & 1;
    s.thirdFlag = (flags >> 2) & 1;
  }
  std::vector<int32_t> namingTracks(b.animSetCount, 0);  // tracks naming each set
  for (int32_t i = 0; i < b.trackCount; ++i) {
    // Track records are read at the header stride from firstTrack, a run ReadHeaderCounts checked.
    size_t o = firstTrack + static_cast<size_t>(trackStride) * i;
    AnimTrack& t = b.tracks[i];
    t.index = I32(o);
    int64_t s = Ref(U32(o + 0x04), 0x0C, b.animSetCount);
    if (s < 0) return Fail("animation names no animation set");
    t.animSet = &b.animSets[s];
    // Attaching a set walks its track run: a track must lie in the run of the set it names.
    const AnimSet& set = *t.animSet;
    if (!set.tracks || i < set.tracks - b.tracks || i >= set.tracks - b.tracks + set.trackCount)
      return Fail("animation outside its set's track run");
    namingTracks[s] += 1;
    t.frameIndex = I32(o + 0x08);
    if (t.frameIndex < 0 || t.frameIndex >= b.frameCount) return Fail("animation names no frame");
    t.frame = &b.frames[t.frameIndex];
    t.keptWords[0] = I32(o + 0x0C);
    t.keptWords[1] = I32(o + 0x10);
    t.keySetCount = I32(o + 0x14);
    uint32_t ks = U32(o + 0x18);
    if (t.keySetCount < 0) return Fail("negative key set count");
    if (t.keySetCount > 0) {
      // A key set offset must fall on a 20-byte step from the first key set record, with room for
      // all of the track's sets after it.
      if (ks < firstKeySet_ || (ks - firstKeySet_) % 20 != 0 ||
          (ks - firstKeySet_) / 20 > static_cast<uint32_t>(b.keySetCount) ||
          static_cast<uint32_t>(t.keySetCount) > b.keySetCount - (ks - firstKeySet_) / 20)
        return Fail("animation key sets outside the key set array");
      t.keySets = b.keySets + (ks - firstKeySet_) / 20;
    }
    // One slot per set and frame. Example: with 30 frames, set 2 and frame 5 fill slot 65. A later
    // track for the same pair replaces an earlier one.
    b.trackTable[static_cast<size_t>(s) * b.frameCount + t.frameIndex] = &t;
  }
  // With every track inside its own set's run, equal counts leave no room in a run for a
  // track of another set.
  for (int32_t i = 0; i < b.animSetCount; ++i) {
    if (namingTracks[i] != b.animSets[i].trackCount) return Fail("animation set's track run holds other tracks");
  }
  return true;
}

}  // namespace

// Public entry point. It makes a reader that lives for this call only and hands its Run to
// RunModelReader together with the input and the background flag.
ObjectHandle ReadModelFile(const ModelReaderInput& input, bool background) {
  // The Reader is destroyed when Run returns, so a base that was not handed over is released with
  // it.
  auto read = [](const ModelReaderInput& in, bool inBackground) { return Reader(in, inBackground).Run(); };
  return RunModelReader(read, input, background, "Model Load Error");
}

}  // namespace Kit
