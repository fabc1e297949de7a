// Decoding speed of the archive's LZ and Huffman streams against zlib's inflate, on the same
// 16 MiB of mixed data (text, vertex-like floats, picture-like bytes, noise, runs).
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/huffman_decoder.h"
#include "archive/lz_decoder.h"
#include "tools/lib/huffman_encoder.h"
#include "tools/lib/lz_encoder.h"

namespace {

// Every benchmark decodes exactly this many bytes, and throughput and ratio are both measured
// against it.
constexpr size_t DATA_SIZE = size_t(16) << 20;

// Builds the corpus from 64 KiB blocks that cycle through five kinds of data. A fixed seed means
// every run encodes the same bytes: 16 MiB / 64 KiB gives 256 blocks, about 51 of each kind.
std::vector<uint8_t> MakeMixedData() {
  std::mt19937 rng(12345);
  std::vector<uint8_t> out;
  out.reserve(DATA_SIZE);
  const char* words[] = {"the ", "stage ", "boss ", "enemy ", "bullet ", "roller ", "camera ", "frame ",
                         "model ", "texture ", "Vyk/img/", ".png ", "\r\n", "score ", "radar ", "talk "};
  int block = 0;
  while (out.size() < DATA_SIZE) {
    // The last block is capped at DATA_SIZE, so no block reaches past the corpus.
    const size_t end = std::min(DATA_SIZE, out.size() + 65536);
    switch (block++ % 5) {
      case 0:  // text
        while (out.size() < end) {
          const char* w = words[rng() % 16];
          // A whole word is appended, so the text can overrun end by up to one word; the resize
          // after the switch trims it.
          out.insert(out.end(), w, w + std::strlen(w));
        }
        break;
      case 1: {  // vertex-like floats: positions on a smooth surface, normals, uvs
        float t = float(rng() % 1000);
        // Only whole 32-byte records of eight floats go in, so this block can stop up to 31 bytes
        // short of 65536; the next block starts where it stopped.
        while (out.size() + 32 <= end) {
          float v[8] = {std::sin(t) * 10.0f, std::cos(t * 0.5f) * 3.0f, t * 0.01f, 0.0f, 1.0f, 0.0f,
                        std::fmod(t * 0.1f, 1.0f), 0.5f};
          const uint8_t* p = reinterpret_cast<const uint8_t*>(v);
          out.insert(out.end(), p, p + 32);
          t += 0.05f;
        }
        break;
      }
      case 2: {  // picture-like: gradients with a little noise, RGBA
        int x = 0;
        while (out.size() + 4 <= end) {
          // The value rises by one every four pixels of a 1024-pixel row, plus 0 to 2 of noise.
          uint8_t g = uint8_t(x / 4 + (rng() % 3));
          out.insert(out.end(), {g, uint8_t(g / 2), uint8_t(255 - g), 255});
          x = (x + 1) % 1024;
        }
        break;
      }
      case 3:  // noise (compressed sound)
        while (out.size() < end) out.push_back(uint8_t(rng()));
        break;
      default:  // runs
        while (out.size() < end) out.insert(out.end(), std::min<size_t>(end - out.size(), 1 + rng() % 600), uint8_t(rng() % 4));
        break;
    }
    if (out.size() > end) out.resize(end);
  }
  out.resize(DATA_SIZE);
  return out;
}

struct Corpus {
  std::vector<uint8_t> data, lz, huffman, zlib;
  Corpus() {
    data = MakeMixedData();
    lz = EncodeLzStream(data);
    huffman = EncodeHuffmanStream(data);
    // compress2 reads the capacity from bound and writes the compressed length back into it, so
    // the vector is then shrunk to that length.
    uLongf bound = compressBound(uLong(data.size()));
    zlib.resize(bound);
    compress2(zlib.data(), &bound, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
    zlib.resize(bound);
  }
};

// The corpus and its encodings are built once, on first use, before any timed loop starts.
const Corpus& GetCorpus() {
  static const Corpus corpus;
  return corpus;
}

// Throughput counts decoded bytes. The ratio is stored over decoded size, so a 4 MiB stream
// reports 0.25.
void Report(benchmark::State& state, size_t stored) {
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(DATA_SIZE));
  state.counters["ratio"] = double(stored) / double(DATA_SIZE);
}

void BM_LzDecode(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  std::vector<uint8_t> out(DATA_SIZE);
  for (auto _ : state) {
    // A damaged stream returns -1, which fails this check just as a short output does.
    int64_t n = DecodeLzStream(c.lz.data(), c.lz.size(), out.data(), out.size());
    if (n != int64_t(DATA_SIZE)) state.SkipWithError("LZ decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  // The output is compared with the original once, after the timed loop.
  if (out != c.data) state.SkipWithError("LZ output differs");
  Report(state, c.lz.size());
}

void BM_HuffmanDecode(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  std::vector<uint8_t> out(DATA_SIZE);
  for (auto _ : state) {
    int64_t n = DecodeHuffmanStream(c.huffman.data(), c.huffman.size(), out.data(), out.size());
    if (n != int64_t(DATA_SIZE)) state.SkipWithError("Huffman decode failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c.data) state.SkipWithError("Huffman output differs");
  Report(state, c.huffman.size());
}

void BM_ZlibInflate(benchmark::State& state) {
  const Corpus& c = GetCorpus();
  std::vector<uint8_t> out(DATA_SIZE);
  for (auto _ : state) {
    uLongf size = uLongf(out.size());
    // uncompress takes the capacity in size and returns the decoded length in it.
    if (uncompress(out.data(), &size, c.zlib.data(), uLong(c.zlib.size())) != Z_OK || size != DATA_SIZE) {
      state.SkipWithError("inflate failed");
    }
    benchmark::DoNotOptimize(out.data());
  }
  if (out != c.data) state.SkipWithError("inflate output differs");
  Report(state, c.zlib.size());
}

// Milliseconds are used because each iteration decodes a full 16 MiB.
BENCHMARK(BM_LzDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HuffmanDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibInflate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
