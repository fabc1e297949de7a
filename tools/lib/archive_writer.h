// Data tool (the placeholder data and the tests): writes archive files the game reads, with
// real LZ and Huffman coding, every entry coding and directory coding, the partial Huffman
// size K, nested folders, names in code page 932, and hooks to damage the result. The key
// derivation and scrambling are done here on their own (CRC-32 from zlib), not with the
// game's functions.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class EntryCoding { Raw, Lz, Huffman, HuffmanLz };

struct ArchiveWriterOptions {
  uint16_t magic = 0x5844;
  uint16_t version = 8;
  uint32_t codePage = 932;
  bool scramble = true;
  bool directoryRaw = false;
  uint8_t huffmanKiB = 255;
  std::string keyString = "KQWZTNLP";  // the string the keys are made from
  // Called with the decoded directory block before it is coded and stored.
  std::function<void(std::vector<uint8_t>& block)> editDirectoryBlock;
  // When not 0, the header and the coded directory's LZ stream both claim this decoded size
  // instead of the block's real one (a damaged archive that agrees with itself).
  uint32_t claimedDirectorySize = 0;
};

class ArchiveWriter {
 public:
  ArchiveWriter() {
    Node root;
    root.directory = true;
    nodes_.push_back(root);
  }
  // path: '/'-separated, in the archive's code page; directories are made as needed.
  void AddFile(const std::string& path, std::vector<uint8_t> data, EntryCoding coding = EntryCoding::Raw);
  void AddDirectory(const std::string& path);

  std::vector<uint8_t> Build(const ArchiveWriterOptions& options = {});
  bool WriteTo(const std::string& osPath, const ArchiveWriterOptions& options = {});

  // Where things landed in the last Build.
  struct FileLayout {
    std::string path;
    uint64_t entryOffset = 0;   // in the file table
    uint64_t storedStart = 0;   // file offset of the stored run
    uint64_t storedLength = 0;
    uint64_t lzSize = ~uint64_t(0);
    uint64_t huffmanSize = ~uint64_t(0);
  };
  struct Layout {
    std::vector<FileLayout> files;
    uint64_t directoryOffset = 0;
    uint64_t fileTableOffset = 0;
    uint64_t directoryTableOffset = 0;
    std::vector<uint8_t> directoryBlock;  // decoded, after the edit hook
    std::vector<std::pair<std::string, uint64_t>> entryOffsets;  // every file and folder, by path
  };
  const Layout& LastLayout() const { return layout_; }
  const FileLayout* FindLayout(const std::string& path) const;
  // Offset in the file table of a file's or folder's entry ("" the root); ~0 when unknown.
  uint64_t EntryOffset(const std::string& path) const;

 private:
  struct Node {
    std::string name;
    bool directory = false;
    std::vector<uint8_t> data;
    EntryCoding coding = EntryCoding::Raw;
    std::vector<size_t> children;
    size_t parent = 0;
    std::string path;
  };
  size_t Child(size_t parent, const std::string& name, bool directory);
  std::vector<Node> nodes_;
  Layout layout_;
};

// 7-byte key and XOR, written independently of the game's code.
std::vector<uint8_t> WriterMakeKey(const std::string& keyString);
void WriterXor(std::vector<uint8_t>& bytes, size_t from, size_t count, uint64_t position, const std::vector<uint8_t>& key);
// Upper-cases "a" to "z" single-byte characters of a code page 932 text.
std::string WriterUpperName(const std::string& name);

// Little-endian field writers for damaging built archives.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width);
uint64_t GetLe(const std::vector<uint8_t>& bytes, size_t at, int width);
