// Writes the placeholder data set the game runs on when its real data is absent:
//   make_placeholder_data OUTPUT_FOLDER [--plain] [--verbose]
//   make_placeholder_data --stamp
//   make_placeholder_data --help
// --plain writes the "Vyk/..." files as a folder tree instead of packing them into "Vyk.dat".
// --stamp prints a line naming the set this build makes (its asset list and generator), so
// a script can tell a set made by an older build from a current one.
// Every argument is read before anything is written: an option it does not know (anything
// else starting with "-") or a second folder gets the usage line and writes nothing.
#include <cstdio>
#include <cstring>

#include "tools/lib/placeholder_data.h"

namespace {

void PrintUsage(std::FILE* to, const char* program) {
  std::fprintf(to,
               "usage: %s OUTPUT_FOLDER [--plain] [--verbose]\n"
               "       %s --stamp\n"
               "       %s --help\n",
               program, program, program);
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "make_placeholder_data";
  bool help = false, stamp = false;
  const char* folder = nullptr;
  Placeholder::DataOptions options;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      help = true;
    } else if (std::strcmp(arg, "--stamp") == 0) {
      stamp = true;
    } else if (std::strcmp(arg, "--plain") == 0) {
      options.packArchive = false;
    } else if (std::strcmp(arg, "--verbose") == 0) {
      options.verbose = true;
    } else if (arg[0] == '-') {
      std::fprintf(stderr, "unknown option %s\n", arg);
      PrintUsage(stderr, program);
      return 2;
    } else if (folder != nullptr || arg[0] == '\0') {
      std::fprintf(stderr, "one output folder, please (not \"%s\")\n", arg);
      PrintUsage(stderr, program);
      return 2;
    } else {
      folder = arg;
    }
  }
  if (help) {
    PrintUsage(stdout, program);
    return 0;
  }
  if (stamp) {
    std::printf("%s\n", Placeholder::DataSetStamp().c_str());
    return 0;
  }
  if (folder == nullptr) {
    PrintUsage(stderr, program);
    return 2;
  }
  const Placeholder::DataReport report = Placeholder::WritePlaceholderData(folder, options);
  for (const std::string& s : report.skipped) std::fprintf(stderr, "not made: %s\n", s.c_str());
  for (const std::string& e : report.errors) std::fprintf(stderr, "error: %s\n", e.c_str());
  std::printf("%d placeholder assets written to %s\n", report.written, folder);
  return report.ok() ? 0 : 1;
}
