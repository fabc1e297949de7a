// The placeholder data tool's command line, run as a script runs it: in a folder of its own,
// whose contents show what it wrote.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
  size_t entries = 0;  // what the run left in its folder
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool through the shell from inside a fresh "work" folder and counts what it leaves
// there. The arguments are pasted in unquoted, so the shell splits them on spaces; "" gives a run
// with no arguments. The output files sit in the parent folder, so they never count as entries.
ToolRun RunTool(const std::string& args) {
  const fs::path base = fs::temp_directory_path() / "placeholder_tool";
  const fs::path work = base / "work";
  // Clears any folder left by an earlier run, so old files are not counted as this run's output.
  fs::remove_all(base);
  fs::create_directories(work);
  const std::string command = "cd '" + work.string() + "' && '" PLACEHOLDER_TOOL "' " + args + " >'" +
                              (base / "out").string() + "' 2>'" + (base / "err").string() + "'";
  ToolRun run;
  const int raw = std::system(command.c_str());
  // A run killed by a signal, or otherwise not exiting normally, reports -1, which matches no
  // expected status.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(base / "out");
  run.err = ReadAll(base / "err");
  for (auto it = fs::directory_iterator(work); it != fs::directory_iterator(); ++it) run.entries += 1;
  fs::remove_all(base);
  return run;
}

TEST(PlaceholderTool, OptionsAreReadAndAnythingElseWithADashIsRefusedWritingNothing) {
  struct Case {
    const char* args;
    int status;
    bool usageOnStdout;  // else on stderr
  };
  const Case cases[] = {
      {"--help", 0, true},
      {"out --help", 0, true},
      {"-h", 0, true},
      {"--halp", 2, false},
      {"-x", 2, false},
      {"-", 2, false},
      {"out --plian", 2, false},
      {"--plain", 2, false},  // options but no folder
      {"", 2, false},
      {"out other", 2, false},
  };
  // Each case gets its own emptied folder, so a case that wrongly writes something cannot spill
  // into the next case's count.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.entries, 0u) << "nothing is written";
    const std::string& usage = c.usageOnStdout ? run.out : run.err;
    EXPECT_NE(usage.find("usage:"), std::string::npos) << run.out << run.err;
  }
}

TEST(PlaceholderTool, StampIsOneLineAndWritesNothing) {
  const ToolRun run = RunTool("--stamp");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.entries, 0u);
  ASSERT_FALSE(run.out.empty());
  // The only newline is the last character, so the output is exactly one terminated line.
  EXPECT_EQ(run.out.find('\n'), run.out.size() - 1);
  EXPECT_TRUE(run.err.empty()) << run.err;
}

}  // namespace
