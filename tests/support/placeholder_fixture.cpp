#include "tests/support/placeholder_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/lib/placeholder_data.h"

namespace fs = std::filesystem;

namespace PlaceholderFixture {

namespace {

// A stamp of everything the set is made from, so a changed list or generator makes a
// fresh set instead of reusing a stale one.
std::string Stamp() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const std::string& s) {
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  };
  for (const Placeholder::Asset& a : Placeholder::GameAssets()) {
    mix(a.path);
    mix(std::to_string(static_cast<int>(a.kind)) + "," + std::to_string(a.width) + "," + std::to_string(a.height) +
        "," + std::to_string(a.loopStartMs) + "," + std::to_string(static_cast<int>(a.shape)));
  }
  mix(Placeholder::GeneratorStamp());
  std::ostringstream out;
  out << std::hex << h;
  return out.str();
}

}  // namespace

std::string DataSetFolder() {
  static const std::string folder = [] {
    const fs::path dir = fs::absolute("placeholder_data_" + Stamp());
    return Placeholder::EnsurePlaceholderData(dir.string()) ? dir.string() : std::string();
  }();
  return folder;
}

bool DataSetIsPacked() {
  std::error_code ec;
  return fs::exists(fs::path(DataSetFolder()) / "Vyk.dat", ec);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace PlaceholderFixture
