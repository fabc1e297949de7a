// Shared pieces of the archive tests: a scratch directory that is the working directory for
// the test, file helpers and sample data.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_manager.h"
#include "archive/file_access.h"
#include "platform/services.h"
#include "tools/lib/archive_writer.h"

inline std::vector<uint8_t> SampleData(size_t size, uint32_t seed) {
  // Text-like with repeats, so every coder has something to do, plus some noise.
  std::mt19937 rng(seed);
  static const char* words[] = {"Tembrovale ", "stage ", "boss ", "\x81\x40", "Vyk/img/", "roller ", "\x00\x00"};
  std::vector<uint8_t> out;
  while (out.size() < size) {
    if (rng() % 4 == 0) {
      out.push_back(uint8_t(rng()));
    } else {
      const char* w = words[rng() % 7];
      size_t n = std::char_traits<char>::length(w);
      out.insert(out.end(), w, w + (n ? n : 2));
    }
  }
  out.resize(size);
  return out;
}

inline bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path().empty()
                                         ? std::filesystem::path(".")
                                         : std::filesystem::path(path).parent_path());
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Runs each test in a fresh scratch directory as the working directory, with archives on and
// the extension "dat", and forgets the archive manager's state afterwards.
class ScratchDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/archive_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    Kit::SetLogPath(dir_ + "/Log.txt");
    EnableArchives(1);
    SetVfsTable(nullptr);
    SetArchiveFileExtension("dat");
  }
  void TearDown() override {
    ShutdownArchiveManager();
    std::filesystem::current_path(oldDir_);
    Kit::SetLogPath("");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // An archive candidate for a level inside the scratch directory: its full path upper-cased,
  // then "." and the extension as set.
  std::u16string Candidate(const std::string& level, const std::string& extension = "dat") const {
    std::u16string s = Kit::Utf8ToUtf16(dir_ + "/" + level);
    for (char16_t& c : s) {
      if (c >= u'a' && c <= u'z') c = char16_t(c - 0x20);
    }
    return s + u"." + Kit::Utf8ToUtf16(extension);
  }
  std::string ReadLog() const {
    std::string text;
    if (FILE* f = std::fopen((dir_ + "/Log.txt").c_str(), "rb")) {
      char buf[4096];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    return text;
  }
  std::string dir_;
  std::filesystem::path oldDir_;
};

// Reads a whole file through the current table.
inline bool ReadThroughVfs(const std::string& path, std::vector<uint8_t>& out) {
  return ReadWholeFileThroughVfs(path.c_str(), out);
}
