// Writes the placeholder data set the game runs on when its real data is absent:
//   make_placeholder_data OUTPUT_FOLDER [--plain] [--verbose]
//   make_placeholder_data --stamp
// --plain writes the "Vyk/..." files as a folder tree instead of packing them into "Vyk.dat".
// --stamp prints a line naming the set this build makes (its asset list and generator), so
// a script can tell a set made by an older build from a current one.
#include <cstdio>
#include <cstring>

#include "tools/lib/placeholder_data.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--stamp") == 0) {
    std::printf("%s\n", Placeholder::DataSetStamp().c_str());
    return 0;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--plain] [--verbose]\n", argv[0]);
    return 2;
  }
  Placeholder::DataOptions options;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--plain") == 0) options.packArchive = false;
    else if (std::strcmp(argv[i], "--verbose") == 0) options.verbose = true;
    else {
      std::fprintf(stderr, "unknown option %s\n", argv[i]);
      return 2;
    }
  }
  const Placeholder::DataReport report = Placeholder::WritePlaceholderData(argv[1], options);
  for (const std::string& s : report.skipped) std::fprintf(stderr, "not made: %s\n", s.c_str());
  for (const std::string& e : report.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
  std::printf("%d placeholder assets written to %s\n", report.written, argv[1]);
  return report.ok() ? 0 : 1;
}
