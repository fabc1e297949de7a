/*
 * Builds an archive image from a tree of nodes held in memory: AddDirectory and AddFile grow the
 * tree through Child, Build lays it out and returns the bytes, and WriteTo saves them to disk.
 * Build writes a 64-byte header, then each file's stored data (optionally LZ-coded, Huffman-coded
 * and XOR-scrambled), then a directory block that holds name records, a file table of 72-byte
 * entries and a directory table of 32-byte records. That block is itself compressed and scrambled
 * unless the options say otherwise. Each Build resets layout_ and records where every entry
 * landed; FindLayout and EntryOffset read that record, so they reflect only the last Build.
 */
#include "tools/lib/archive_writer.h"

#include <zlib.h>

#include <cstdio>
#include <deque>
#include <filesystem>

#include "tools/lib/huffman_encoder.h"
#include "tools/lib/lz_encoder.h"

namespace {

// A byte in either range opens a two-byte pair, and WriterUpperName leaves the pair's second byte
// unchanged.
bool IsLead932(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

// Writes the low `width` bytes of value least significant first, growing the vector with zeros
// when the field runs past its end.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
  if (bytes.size() < at + size_t(width)) bytes.resize(at + size_t(width));
  for (int i = 0; i < width; ++i) bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// The reverse of PutLe; at + width must lie within bytes.
uint64_t GetLe(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint64_t(bytes[at + size_t(i)]) << (8 * i);
  return v;
}

// Splits the string into characters at even and odd indexes and takes a CRC-32 of each half. The
// key is the first CRC's four bytes followed by the second CRC's low three bytes, so it is always
// 7 bytes long, which matches the modulus in WriterXor.
std::vector<uint8_t> WriterMakeKey(const std::string& keyString) {
  std::string s = keyString;
  if (s.size() < 4) s += "KQWZTNLP";
  std::string even, odd;
  for (size_t i = 0; i < s.size(); ++i) (i % 2 ? odd : even) += s[i];
  uLong a = crc32(0, reinterpret_cast<const Bytef*>(even.data()), uInt(even.size()));
  uLong b = crc32(0, reinterpret_cast<const Bytef*>(odd.data()), uInt(odd.size()));
  return {uint8_t(a), uint8_t(a >> 8), uint8_t(a >> 16), uint8_t(a >> 24), uint8_t(b), uint8_t(b >> 8), uint8_t(b >> 16)};
}

// XOR is its own inverse, so the same call unscrambles. `position` picks the key byte for the
// first byte: with position 10, byte `from` uses key[3].
void WriterXor(std::vector<uint8_t>& bytes, size_t from, size_t count, uint64_t position, const std::vector<uint8_t>& key) {
  for (size_t i = 0; i < count; ++i) bytes[from + i] ^= key[(position + i) % 7];
}

// Only ASCII a–z are raised; other bytes, and the trailing byte of each lead pair, pass through
// unchanged.
std::string WriterUpperName(const std::string& name) {
  std::string out = name;
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = uint8_t(out[i]);
    if (IsLead932(b) && i + 1 < out.size()) {
      ++i;
      continue;
    }
    if (b >= 'a' && b <= 'z') out[i] = char(b - 0x20);
  }
  return out;
}

// Finds or creates a child. A name that matches with a different directory flag gets its own node,
// so a file and a directory may share a name. Node 0 is taken as the root, whose empty path keeps
// child paths free of a leading slash.
size_t ArchiveWriter::Child(size_t parent, const std::string& name, bool directory) {
  for (size_t c : nodes_[parent].children) {
    if (nodes_[c].name == name && nodes_[c].directory == directory) return c;
  }
  Node node;
  node.name = name;
  node.directory = directory;
  node.parent = parent;
  node.path = nodes_[parent].path.empty() ? name : nodes_[parent].path + "/" + name;
  nodes_.push_back(std::move(node));
  nodes_[parent].children.push_back(nodes_.size() - 1);
  return nodes_.size() - 1;
}

void ArchiveWriter::AddDirectory(const std::string& path) {
  size_t at = 0, node = 0;
  while (at < path.size()) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    // Empty segments from leading, trailing or doubled slashes are skipped, so "a//b/" yields the
    // same nodes as "a/b".
    if (end > at) node = Child(node, path.substr(at, end - at), true);
    at = end + 1;
  }
}

// A second AddFile for the same path replaces that file's data and coding rather than adding an
// entry.
void ArchiveWriter::AddFile(const std::string& path, std::vector<uint8_t> data, EntryCoding coding) {
  size_t slash = path.rfind('/');
  size_t dir = 0;
  if (slash != std::string::npos) {
    AddDirectory(path.substr(0, slash));
    size_t at = 0;
    std::string dirPath = path.substr(0, slash);
    while (at < dirPath.size()) {
      size_t end = dirPath.find('/', at);
      if (end == std::string::npos) end = dirPath.size();
      if (end > at) dir = Child(dir, dirPath.substr(at, end - at), true);
      at = end + 1;
    }
  }
  size_t node = Child(dir, slash == std::string::npos ? path : path.substr(slash + 1), false);
  nodes_[node].data = std::move(data);
  nodes_[node].coding = coding;
}

const ArchiveWriter::FileLayout* ArchiveWriter::FindLayout(const std::string& path) const {
  for (const FileLayout& f : layout_.files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

// Offsets are computed before any bytes are placed: name records first, then table positions, then
// stored data, then the directory block and the header.
std::vector<uint8_t> ArchiveWriter::Build(const ArchiveWriterOptions& o) {
  layout_ = Layout{};
  const uint64_t NONE = ~uint64_t(0);
  // Directories in breadth-first order; each directory's children are consecutive entries.
  std::vector<size_t> dirs{0};
  for (size_t i = 0; i < dirs.size(); ++i) {
    for (size_t c : nodes_[dirs[i]].children) {
      if (nodes_[c].directory) dirs.push_back(c);
    }
  }
  std::vector<uint64_t> entryOffset(nodes_.size()), recordOffset(nodes_.size()), nameOffset(nodes_.size());
  std::vector<uint8_t> names;
  for (size_t n = 0; n < nodes_.size(); ++n) {
    nameOffset[n] = names.size();
    std::string upper = WriterUpperName(nodes_[n].name);
    size_t len = nodes_[n].name.size();
    // Each name copy gets `units` 4-byte words, enough for the name and at least one zero byte. A
    // 5-byte name gets 2 units, so its record is 4 + 16 = 20 bytes, with the raw name starting at
    // byte 12.
    uint16_t units = uint16_t((len + 4) / 4);
    uint16_t sum = 0;
    // The checksum is the plain byte sum of the upper-cased name, wrapping at 65536.
    for (unsigned char ch : upper) sum = uint16_t(sum + ch);
    size_t at = names.size();
    names.resize(at + 4 + size_t(units) * 8, 0);
    PutLe(names, at, units, 2);
    PutLe(names, at + 2, sum, 2);
    std::copy(upper.begin(), upper.end(), names.begin() + long(at + 4));
    std::copy(nodes_[n].name.begin(), nodes_[n].name.end(), names.begin() + long(at + 4 + units * 4));
  }
  // File table: the root's own entry, then every directory's children in order.
  std::vector<size_t> fileOrder{0};
  std::vector<uint64_t> firstChild(nodes_.size(), 0);
  for (size_t d : dirs) {
    // firstChild is a byte offset into the file table. Since the root's own entry sits at 0, the
    // root's first child is at 72.
    firstChild[d] = fileOrder.size() * 72;
    for (size_t c : nodes_[d].children) fileOrder.push_back(c);
  }
  for (size_t i = 0; i < fileOrder.size(); ++i) {
    entryOffset[fileOrder[i]] = i * 72;
    layout_.entryOffsets.emplace_back(nodes_[fileOrder[i]].path, i * 72);
  }
  for (size_t i = 0; i < dirs.size(); ++i) recordOffset[dirs[i]] = i * 32;

  // Stored data of the files.
  std::vector<uint8_t> out(64, 0);
  // NONE in lzSize or huffmanSize marks a coding that was not applied; directories keep NONE in
  // both fields.
  std::vector<uint64_t> dataOffset(nodes_.size(), 0), lzSize(nodes_.size(), NONE), huffmanSize(nodes_.size(), NONE);
  const std::vector<uint8_t> archiveKey = WriterMakeKey(o.keyString);
  for (size_t n : fileOrder) {
    const Node& node = nodes_[n];
    if (node.directory) continue;
    std::vector<uint8_t> stage = node.data;
    if (node.coding == EntryCoding::Lz || node.coding == EntryCoding::HuffmanLz) {
      stage = EncodeLzStream(node.data);
      lzSize[n] = stage.size();
    }
    std::vector<uint8_t> stored = stage;
    if (node.coding == EntryCoding::Huffman || node.coding == EntryCoding::HuffmanLz) {
      const size_t L = stage.size();
      const size_t k = size_t(o.huffmanKiB) * 1024;
      // Only the first and last k bytes are Huffman-coded and the middle follows raw; huffmanSize
      // counts the coded part alone. With huffmanKiB 4 and a 10000-byte stage, 8192 bytes are
      // coded and 1808 appended. A value of 255 codes the whole stage.
      if (o.huffmanKiB != 255 && L > 2 * k) {
        std::vector<uint8_t> ends(stage.begin(), stage.begin() + long(k));
        ends.insert(ends.end(), stage.end() - long(k), stage.end());
        stored = EncodeHuffmanStream(ends);
        huffmanSize[n] = stored.size();
        stored.insert(stored.end(), stage.begin() + long(k), stage.end() - long(k));
      } else {
        stored = EncodeHuffmanStream(stage);
        huffmanSize[n] = stored.size();
      }
    }
    if (o.scramble) {
      // Per-file key: key string, own upper name, enclosing directories innermost first.
      std::string keyString = o.keyString + WriterUpperName(node.name);
      for (size_t d = node.parent; d != 0; d = nodes_[d].parent) keyString += WriterUpperName(nodes_[d].name);
      if (keyString.size() > 2040) keyString.resize(2040);
      // The key position starts at the file's original size, not at zero, and the key string is
      // cut to 2040 characters.
      WriterXor(stored, 0, stored.size(), node.data.size(), WriterMakeKey(keyString));
    }
    // dataOffset is relative to the end of the 64-byte header, while storedStart in the layout is
    // absolute.
    dataOffset[n] = out.size() - 64;
    FileLayout info;
    info.path = node.path;
    info.entryOffset = entryOffset[n];
    info.storedStart = out.size();
    info.storedLength = stored.size();
    info.lzSize = lzSize[n];
    info.huffmanSize = huffmanSize[n];
    layout_.files.push_back(info);
    out.insert(out.end(), stored.begin(), stored.end());
  }

  // The directory block.
  std::vector<uint8_t> block = names;
  while (block.size() % 8) block.push_back(0);
  // The file table starts on an 8-byte boundary after the padded name records.
  const uint64_t fileTableOffset = block.size();
  block.resize(block.size() + fileOrder.size() * 72, 0);
  const uint64_t directoryTableOffset = block.size();
  block.resize(block.size() + dirs.size() * 32, 0);
  for (size_t n : fileOrder) {
    size_t at = size_t(fileTableOffset + entryOffset[n]);
    const Node& node = nodes_[n];
    PutLe(block, at, nameOffset[n], 8);
    PutLe(block, at + 8, node.directory ? 0x10 : 0x20, 8);
    PutLe(block, at + 16, 133000000000000000ull, 8);   // 2022
    PutLe(block, at + 24, 133000000000000000ull, 8);
    PutLe(block, at + 32, 133100000000000000ull, 8);
    PutLe(block, at + 40, node.directory ? recordOffset[n] : dataOffset[n], 8);
    PutLe(block, at + 48, node.directory ? 0 : node.data.size(), 8);
    PutLe(block, at + 56, lzSize[n], 8);
    PutLe(block, at + 64, huffmanSize[n], 8);
  }
  for (size_t d : dirs) {
    size_t at = size_t(directoryTableOffset + recordOffset[d]);
    PutLe(block, at, entryOffset[d], 8);
    // The root's record has no parent, so all-ones stands in its parent field.
    PutLe(block, at + 8, d == 0 ? NONE : recordOffset[nodes_[d].parent], 8);
    PutLe(block, at + 16, nodes_[d].children.size(), 8);
    PutLe(block, at + 24, firstChild[d], 8);
  }
  // The hook may change the block after it is filled; layout_ keeps the edited block, and that is
  // the one stored.
  if (o.editDirectoryBlock) o.editDirectoryBlock(block);
  layout_.directoryBlock = block;
  layout_.fileTableOffset = fileTableOffset;
  layout_.directoryTableOffset = directoryTableOffset;

  std::vector<uint8_t> storedBlock = block;
  if (!o.directoryRaw) {
    std::vector<uint8_t> lz = EncodeLzStream(block);
    // The claimed size overwrites the LZ stream's first four bytes before Huffman coding, and it
    // replaces the true size in the header as well.
    if (o.claimedDirectorySize != 0) PutLe(lz, 0, o.claimedDirectorySize, 4);
    storedBlock = EncodeHuffmanStream(lz);
  }
  // Unlike file data, the directory block uses the archive-wide key, starting at position 0.
  if (o.scramble) WriterXor(storedBlock, 0, storedBlock.size(), 0, archiveKey);
  layout_.directoryOffset = out.size();
  uint64_t directoryOffset = out.size();
  out.insert(out.end(), storedBlock.begin(), storedBlock.end());

  PutLe(out, 0, o.magic, 2);
  PutLe(out, 2, o.version, 2);
  PutLe(out, 4, o.claimedDirectorySize != 0 ? o.claimedDirectorySize : block.size(), 4);
  PutLe(out, 8, 64, 8);
  PutLe(out, 16, directoryOffset, 8);
  PutLe(out, 24, fileTableOffset, 8);
  PutLe(out, 32, directoryTableOffset, 8);
  PutLe(out, 40, o.codePage, 4);
  // Bit 0 is set when data is not scrambled and bit 1 when the directory block is stored raw.
  PutLe(out, 44, (o.scramble ? 0 : 1) | (o.directoryRaw ? 2 : 0), 4);
  out[48] = o.huffmanKiB;
  return out;
}

// Returns all-ones for a path the last Build did not place.
uint64_t ArchiveWriter::EntryOffset(const std::string& path) const {
  for (const auto& [p, offset] : layout_.entryOffsets) {
    if (p == path) return offset;
  }
  return ~uint64_t(0);
}

bool ArchiveWriter::WriteTo(const std::string& osPath, const ArchiveWriterOptions& options) {
  std::vector<uint8_t> bytes = Build(options);
  std::error_code ec;
  std::filesystem::path parent = std::filesystem::path(osPath).parent_path();
  // Errors creating the directories go into ec and are not reported; a missing directory surfaces
  // as the fopen failure.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  FILE* f = std::fopen(osPath.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Fails on a short write or a failed close, and the file is closed in both cases.
  return std::fclose(f) == 0 && ok;
}
