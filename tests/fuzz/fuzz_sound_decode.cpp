// Sound file decoding on arbitrary bytes: the WAV reader, the Ogg decoder (whole and
// streaming, with seeks to the loop points) must refuse or decode, never misbehave.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sound_decode.h"
#include "tools/lib/sound_writer.h"

// libvorbisfile 1.3.7 loses its small serial-number list when ov_open_callbacks gives up
// on some damaged header pages (the failure path frees the rest of its state). That leak is
// the library's, a few bytes per refused file; ours would show with another stack.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbisfile.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t inputSize) {
  using namespace Kit::SoundDecode;
  // The first byte chooses whether Ogg page checksums are made valid, so that mutations
  // reach the Vorbis packet decoder rather than being dropped by the page check.
  if (inputSize == 0) return 0;
  std::vector<uint8_t> file(input + 1, input + inputSize);
  if (input[0] & 1) TestSound::FixOggChecksums(file);
  const uint8_t* data = file.data();
  size_t size = file.size();
  PcmData pcm;
  LoopTags tags;
  std::string error;
  if (DecodeSoundFile(data, size, pcm, tags, error)) {
    if (pcm.samples.size() != static_cast<size_t>(pcm.frames * pcm.channels)) __builtin_trap();
  }
  OggInfo info;
  if (ProbeOgg(data, size, info, error)) {
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    auto reader = MakeOggReader(bytes);
    if (reader) {
      std::vector<int16_t> buffer(2 * 1024);
      int64_t total = 0;
      for (int i = 0; i < 64; ++i) {
        int64_t n = reader->Read(buffer.data(), 1024);
        if (n <= 0) break;
        total += n;
      }
      if (info.tags.start >= 0) reader->Seek(info.tags.start);
      reader->Read(buffer.data(), 1024);
      reader->Seek(0);
      reader->Read(buffer.data(), 1024);
      (void)total;
    }
  }
  return 0;
}
