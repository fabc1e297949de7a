#include "tests/support/placeholder_fixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/lib/placeholder_data.h"

namespace fs = std::filesystem;

namespace PlaceholderFixture {

std::string DataSetFolder() {
  static const std::string folder = [] {
    const fs::path dir = fs::absolute("placeholder_data_" + Placeholder::DataSetStamp());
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
