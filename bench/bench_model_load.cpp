// Loading a generated skinned model of about 50,000 triangles with several animations:
// the reader and every post-load step, on the calling thread and on the loader threads.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "model/model.h"
#include "platform/services.h"
#include "platform/system.h"
#include "tools/lib/model_writer.h"

namespace {

// The model file is generated and written to the temp folder on the first call only, through the
// function-local static; later calls return the same path without writing again.
const std::string& ModelPath() {
  static const std::string path = [] {
    std::filesystem::path p = std::filesystem::temp_directory_path() / "bench_model_load.mv1";
    std::vector<uint8_t> file = ModelWriter::WriteModelFile(ModelWriter::MakeSkinnedModel(50000, 24, 6, 120));
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return p.string();
  }();
  return path;
}

// Starts the log and the model system once for the whole program, since the static initializer
// runs only on the first call, so each benchmark can call this freely.
void Start() {
  static bool started = [] {
    Kit::SetLogPath((std::filesystem::temp_directory_path() / "bench_model_log.txt").string());
    Kit::InitModelSystem();
    return true;
  }();
  (void)started;
}

double PeakRssMb() {
  rusage u{};
  // ru_maxrss is the peak resident size of the process; dividing by 1024 gives megabytes where the
  // value is in kilobytes, as on Linux.
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void BM_LoadSkinnedModel(benchmark::State& state) {
  Start();
  const std::string& path = ModelPath();
  int triangles = 0;
  for (auto _ : state) {
    Kit::ObjectHandle h = Kit::LoadModelFile(path.c_str());
    // A negative handle marks a failed load; the run stops with an error before FindModel is used
    // on it.
    if (h < 0) {
      state.SkipWithError("load failed");
      break;
    }
    // Only the count from the last load is kept for the counter.
    triangles = Kit::FindModel(h)->base->triangleTotal;
    Kit::ReleaseModel(h);
  }
  state.counters["triangles"] = triangles;
  state.counters["file_kb"] = static_cast<double>(std::filesystem::file_size(path)) / 1024.0;
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_LoadSkinnedModel)->Unit(benchmark::kMillisecond);

void BM_LoadSkinnedModelsOnLoaderThreads(benchmark::State& state) {
  Start();
  const std::string& path = ModelPath();
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    // Background loading is on only while the loads are queued, so each LoadModelFile call returns
    // a handle at once. Waiting for the pending loads makes the pass end only when every queued
    // model is done, and UseRealTime measures that on the wall clock because the work runs on
    // other threads.
    Kit::SetBackgroundLoading(1);
    std::vector<Kit::ObjectHandle> handles;
    for (int i = 0; i < count; ++i) handles.push_back(Kit::LoadModelFile(path.c_str()));
    Kit::SetBackgroundLoading(0);
    Kit::WaitForPendingLoads();
    for (Kit::ObjectHandle h : handles) {
      // A null model marks a failed load; its handle is still released.
      if (!Kit::FindModel(h)) state.SkipWithError("background load failed");
      Kit::ReleaseModel(h);
    }
  }
  state.counters["peak_rss_mb"] = PeakRssMb();
}
BENCHMARK(BM_LoadSkinnedModelsOnLoaderThreads)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  ModelPath();  // the model file is written once, before any timing
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
