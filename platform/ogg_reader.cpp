// Ogg Vorbis through vorbisfile, reading from a file held in memory: whole-file decoding,
// the loop comments, and a streaming reader for long music.
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/sound_decode.h"

namespace Kit::SoundDecode {

namespace {

// A read cursor over a file held in memory; the bytes are borrowed, and pos never passes size
// because MemRead and MemSeek both keep it in range.
struct MemoryFile {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// The fread-like callback vorbisfile reads through: it copies at most what is left after pos and
// returns whole items only, so a read of 3 items of 4 bytes with 10 bytes left copies 10 bytes but
// reports 2 items.
size_t MemRead(void* ptr, size_t size, size_t count, void* source) {
  auto* f = static_cast<MemoryFile*>(source);
  if (size == 0 || count == 0) return 0;
  size_t want = size * count;
  // If size times count wraps around, the request is taken as the whole file, which the min below
  // then cuts to what is left.
  if (want / size != count) want = f->size;  // overflow: read what there is
  size_t left = f->size - f->pos;
  size_t n = std::min(want, left);
  if (n == 0) return 0;
  std::memcpy(ptr, f->data + f->pos, n);
  f->pos += n;
  return n / size;
}

// The fseek-like callback: a target before 0 or past the end fails with -1 and leaves pos
// unchanged, so the cursor can sit exactly at the end but never beyond it.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(source);
  ogg_int64_t base = 0;
  switch (whence) {
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<ogg_int64_t>(f->pos);
      break;
    case SEEK_END:
      base = static_cast<ogg_int64_t>(f->size);
      break;
    default:
      return -1;
  }
  ogg_int64_t target = base + offset;
  if (target < 0 || target > static_cast<ogg_int64_t>(f->size)) return -1;
  f->pos = static_cast<size_t>(target);
  return 0;
}

// The ftell-like callback: the cursor position, cast to long.
long MemTell(void* source) { return static_cast<long>(static_cast<MemoryFile*>(source)->pos); }

// The close slot is null: vorbisfile then closes nothing, and the bytes stay with whoever holds
// them.
const ov_callbacks kMemoryCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// An open vorbisfile decoder over bytes in memory.
class OggFile {
 public:
  // The bytes must outlive the object, since every read goes back to them until ov_clear.
  OggFile(const uint8_t* data, size_t size) : mem_{data, size, 0} {}
  // ov_clear runs only once ov_open_callbacks has succeeded; a decoder that never opened holds
  // nothing to free.
  ~OggFile() {
    if (open_) ov_clear(&vf_);
  }
  OggFile(const OggFile&) = delete;
  OggFile& operator=(const OggFile&) = delete;

  // Opens the stream and accepts it only with 1 or 2 channels, a rate within
  // MIN_SAMPLE_RATE..MAX_SAMPLE_RATE and a positive stated length; on false, error says which
  // check failed.
  bool Open(std::string& error) {
    int rc = ov_open_callbacks(&mem_, &vf_, nullptr, 0, kMemoryCallbacks);
    if (rc != 0) {
      error = "not a readable Ogg Vorbis stream (" + std::to_string(rc) + ")";
      return false;
    }
    // Set as soon as the open succeeds, so that the destructor clears the decoder even when one of
    // the later checks fails.
    open_ = true;
    vorbis_info* vi = ov_info(&vf_, -1);
    if (!vi) {
      error = "no stream information";
      return false;
    }
    channels_ = vi->channels;
    rate_ = vi->rate;
    if (channels_ != 1 && channels_ != 2) {
      error = "unsupported channel count " + std::to_string(channels_);
      return false;
    }
    if (rate_ < MIN_SAMPLE_RATE || rate_ > MAX_SAMPLE_RATE) {
      error = "unsupported sample rate " + std::to_string(rate_);
      return false;
    }
    ogg_int64_t total = ov_pcm_total(&vf_, -1);
    if (total <= 0) {
      error = "no samples";
      return false;
    }
    frames_ = total;
    return true;
  }

  // Reads whole frames of the first stream's layout; 0 at the end or on a hard error.
  // A stream link with another layout ends the data.
  int64_t Read(int16_t* out, int64_t frames) {
    // holes counts gaps over the whole call, not in a row.
    int64_t done = 0;
    int holes = 0;
    while (done < frames) {
      // Bytes still wanted as 16-bit samples: 100 stereo frames are 400 bytes.
      int64_t wantBytes = (frames - done) * channels_ * 2;
      // ov_read takes an int length, so each call asks for 64 KiB at most.
      int chunk = static_cast<int>(std::min<int64_t>(wantBytes, 1 << 16));
      int section = 0;
      // Little-endian (0), 2-byte words (2), signed (1): native int16_t on a little-endian
      // machine, written straight after the frames already done.
      long got = ov_read(&vf_, reinterpret_cast<char*>(out + done * channels_), chunk, 0, 2, 1, &section);
      if (got == OV_HOLE) {
        // A gap in the data: go on with what follows, but never forever.
        if (++holes > 64) break;
        continue;
      }
      if (got <= 0) break;
      vorbis_info* vi = ov_info(&vf_, section);
      // The section of each block is checked: a later link with another channel count or rate
      // would put mismatched samples into a buffer laid out for the first.
      if (!vi || vi->channels != channels_ || vi->rate != rate_) break;
      // ov_read returns bytes, turned here back into frames of channels_ * 2 bytes each.
      done += got / (channels_ * 2);
    }
    return done;
  }

  // Seeks by PCM frame; true only when vorbisfile reports success.
  bool Seek(int64_t frame) { return ov_pcm_seek(&vf_, frame) == 0; }

  // The stream's comments as they are, each taken with its stated length, so they need no
  // terminator; null or negative-length entries are skipped.
  std::vector<std::string> Comments() {
    std::vector<std::string> list;
    vorbis_comment* vc = ov_comment(&vf_, -1);
    if (!vc) return list;
    for (int i = 0; i < vc->comments; ++i) {
      if (vc->user_comments[i] && vc->comment_lengths[i] >= 0)
        list.emplace_back(vc->user_comments[i], static_cast<size_t>(vc->comment_lengths[i]));
    }
    return list;
  }

  int channels() const { return channels_; }
  int rate() const { return rate_; }
  int64_t frames() const { return frames_; }

 private:
  MemoryFile mem_;
  OggVorbis_File vf_{};
  bool open_ = false;
  int channels_ = 0;
  int rate_ = 0;
  int64_t frames_ = 0;
};

// Accepts only plain decimal digits, 1 to 18 of them, so the value always fits in int64_t: "44100"
// gives 44100, while "+5", "-1" or " 7" are refused.
bool ParseCount(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// Streams a file's samples straight from the decoder for long music, so none of it is decoded
// ahead.
class OggStreamReader : public SampleReader {
 public:
  // bytes_ is declared before file_, so it is set first and file_ reads from bytes that the shared
  // pointer keeps alive as long as the reader lives.
  explicit OggStreamReader(std::shared_ptr<const std::vector<uint8_t>> bytes)
      : bytes_(std::move(bytes)), file_(bytes_->data(), bytes_->size()) {}
  bool Open() {
    std::string error;
    return file_.Open(error);
  }
  int channels() const override { return file_.channels(); }
  int64_t Read(int16_t* out, int64_t frames) override { return file_.Read(out, frames); }
  bool Seek(int64_t frame) override { return file_.Seek(frame); }

 private:
  std::shared_ptr<const std::vector<uint8_t>> bytes_;
  OggFile file_;
};

// Serves samples that are already decoded, from a frame position of its own.
class PcmReader : public SampleReader {
 public:
  explicit PcmReader(std::shared_ptr<const PcmData> pcm) : pcm_(std::move(pcm)) {}
  int channels() const override { return pcm_->channels; }
  int64_t Read(int16_t* out, int64_t frames) override {
    // n is clamped to 0..frames left, so a read at the end, or with a negative count, copies
    // nothing and returns 0.
    int64_t n = std::max<int64_t>(0, std::min(frames, pcm_->frames - pos_));
    if (n > 0) {
      std::memcpy(out, pcm_->samples.data() + pos_ * pcm_->channels,
                  static_cast<size_t>(n * pcm_->channels) * sizeof(int16_t));
    }
    pos_ += n;
    return n;
  }
  bool Seek(int64_t frame) override {
    // Seeking to exactly pcm_->frames is allowed and leaves the next read empty.
    if (frame < 0 || frame > pcm_->frames) return false;
    pos_ = frame;
    return true;
  }

 private:
  std::shared_ptr<const PcmData> pcm_;
  int64_t pos_ = 0;
};

}  // namespace

// Reads LOOPSTART and LOOPLENGTH from "name=value" comments; the name is matched in any case
// ("loopStart=44100" counts), a value that ParseCount refuses is skipped, and when a tag repeats
// the last valid one wins.
LoopTags ParseLoopComments(const std::vector<std::string>& comments) {
  LoopTags tags;
  for (const std::string& c : comments) {
    size_t eq = c.find('=');
    if (eq == std::string::npos) continue;
    std::string name = c.substr(0, eq);
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    int64_t value = 0;
    if (!ParseCount(c.substr(eq + 1), value)) continue;
    if (name == "LOOPSTART") tags.start = value;
    if (name == "LOOPLENGTH") tags.length = value;
  }
  return tags;
}

// Checks that the file opens and that its first samples decode, then fills info with its layout,
// its stated frame count and its loop tags; on false, info stays empty.
bool ProbeOgg(const uint8_t* data, size_t size, OggInfo& info, std::string& error) {
  info = OggInfo{};
  OggFile file(data, size);
  if (!file.Open(error)) return false;
  // The headers alone do not prove the audio decodes: read the first samples.
  int16_t probe[2 * 256];
  // Room for 256 frames of up to 2 channels, the most Open lets through.
  if (file.Read(probe, 256) <= 0) {
    error = "no decodable audio";
    return false;
  }
  info.channels = file.channels();
  info.sampleRate = file.rate();
  info.frames = file.frames();
  info.tags = ParseLoopComments(file.Comments());
  return true;
}

// Decodes the whole file into out, up to MAX_DECODED_SAMPLES samples; on any failure out and tags
// stay empty, and error says why.
bool DecodeOgg(const uint8_t* data, size_t size, PcmData& out, LoopTags& tags, std::string& error) {
  out = PcmData{};
  tags = LoopTags{};
  OggFile file(data, size);
  if (!file.Open(error)) return false;
  int channels = file.channels();
  // The stated length sizes the buffer; a damaged file may hold less or more.
  int64_t expected = std::min<int64_t>(file.frames(), MAX_DECODED_SAMPLES / channels);
  // The decoded length is taken from the frames actually read, not from the header.
  std::vector<int16_t> samples;
  // A damaged header may state any length: reserve no more than the file could plausibly
  // expand to.
  samples.reserve(static_cast<size_t>(std::min<int64_t>(expected * channels, static_cast<int64_t>(size) * 64)));
  // Decodes 4096 frames at a time into a block that is appended to samples after each read.
  std::vector<int16_t> block(static_cast<size_t>(4096 * channels));
  int64_t frames = 0;
  for (;;) {
    int64_t got = file.Read(block.data(), 4096);
    if (got <= 0) break;
    // Checked before appending, so nothing past the limit is ever held, and a file that is too
    // long fails as a whole.
    if ((frames + got) * channels > MAX_DECODED_SAMPLES) {
      error = "too long";
      return false;
    }
    samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
    frames += got;
  }
  // A stream whose headers open but whose first read gives nothing fails here.
  if (frames == 0) {
    error = "no decodable audio";
    return false;
  }
  out.channels = channels;
  out.sampleRate = file.rate();
  out.frames = frames;
  out.samples = std::move(samples);
  tags = ParseLoopComments(file.Comments());
  return true;
}

// Null without samples or with no channels; the reader shares the samples and never copies them.
std::unique_ptr<SampleReader> MakePcmReader(std::shared_ptr<const PcmData> pcm) {
  if (!pcm || pcm->channels <= 0) return nullptr;
  return std::make_unique<PcmReader>(std::move(pcm));
}

// Null when there are no bytes or they do not open as a usable stream; the reader keeps the bytes
// alive itself.
std::unique_ptr<SampleReader> MakeOggReader(std::shared_ptr<const std::vector<uint8_t>> bytes) {
  if (!bytes) return nullptr;
  auto reader = std::make_unique<OggStreamReader>(std::move(bytes));
  if (!reader->Open()) return nullptr;
  return reader;
}

}  // namespace Kit::SoundDecode
