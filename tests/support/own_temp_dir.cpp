// Each test program works in a temporary folder of its own. ctest runs many programs at
// once, and fixtures written under fixed names in one shared folder would otherwise be
// overwritten or removed by another program's test while this one reads them.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

class OwnTempDir {
 public:
  OwnTempDir() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/game-test-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) return;  // the shared folder, as before
    dir_ = name.data();
    // std::filesystem::temp_directory_path reads TMPDIR; googletest's TempDir, TEST_TMPDIR.
    setenv("TMPDIR", dir_.c_str(), 1);
    setenv("TEST_TMPDIR", dir_.c_str(), 1);
  }
  ~OwnTempDir() {
    if (dir_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

 private:
  std::string dir_;
};

OwnTempDir ownTempDir;

}  // namespace
