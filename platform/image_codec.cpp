// Decoding of PNG (libpng), JPEG (libjpeg), BMP and TGA pictures held in memory, and the
// pixel services of the loaders. Everything here is free of GL and safe on any thread.
#include "platform/image_codec.h"

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "platform/services.h"

namespace Kit {

namespace {

// Refuse pictures that would need more than this many pixels (a corrupt header must not
// make us allocate gigabytes).
constexpr uint64_t MAX_IMAGE_PIXELS = 64ull * 1024 * 1024;

// A zero side is refused. Both sides are checked against the side limit before w * h is formed, so
// the product comes only from bounded values.
bool SizeAcceptable(uint64_t w, uint64_t h) {
  return w > 0 && h > 0 && w <= static_cast<uint64_t>(MAX_IMAGE_SIDE) &&
         h <= static_cast<uint64_t>(MAX_IMAGE_SIDE) && w * h <= MAX_IMAGE_PIXELS;
}

// The error pointer may be null; every decoder passes it through unchanged.
void SetError(std::string* error, const std::string& text) {
  if (error) *error = text;
}

// These read little-endian values. The caller must already have checked that the bytes exist.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ---- PNG ----------------------------------------------------------------------------

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  // libpng's simplified API needs the struct zeroed and its version set before begin_read.
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    SetError(error, std::string("PNG header: ") + image.message);
    png_image_free(&image);
    return false;
  }
  // The header gives the size before any pixel memory is allocated, so oversized pictures fail
  // cheaply.
  if (!SizeAcceptable(image.width, image.height)) {
    SetError(error, "PNG size out of range");
    png_image_free(&image);
    return false;
  }
  // Asking for RGBA makes libpng convert every colour type to 4 bytes per pixel, so PNG_IMAGE_SIZE
  // is width * height * 4. A row stride of 0 means tightly packed rows.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage picture;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
    SetError(error, std::string("PNG data: ") + image.message);
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
  // out is only assigned on success. Each failure path above leaves it untouched.
  out = std::move(picture);
  return true;
}

// ---- JPEG ---------------------------------------------------------------------------

struct JpegError {
  // base must stay the first member so that cinfo->err, which points at it, can be cast back to
  // the whole JpegError.
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit, which would end the process. It formats the message into
// err->message and jumps back to the setjmp in DecodeJpeg. libjpeg requires this handler never to
// return.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped; only fatal errors reach the caller, through
// JpegErrorExit.
void JpegQuietMessage(j_common_ptr) {}

// Progressive files with thousands of tiny scans take forever; a real picture has a
// handful.
void JpegProgress(j_common_ptr cinfo) {
  // libjpeg calls this while decoding. Going past 256 scans jumps to the same cleanup as any other
  // error, with the message "too many scans".
  if (cinfo->is_decompressor) {
    j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > 256) {
      JpegError* err = reinterpret_cast<JpegError*>(cinfo->err);
      std::snprintf(err->message, sizeof err->message, "too many scans");
      longjmp(err->jump, 1);
    }
  }
}

bool DecodeJpeg(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  jpeg_progress_mgr progress;
  std::memset(&cinfo, 0, sizeof cinfo);
  std::memset(&progress, 0, sizeof progress);
  cinfo.err = jpeg_std_error(&err.base);
  err.base.error_exit = JpegErrorExit;
  err.base.output_message = JpegQuietMessage;
  err.message[0] = 0;
  // Everything the jump can skip over lives outside this frame's locals that change.
  RgbaImage* picture = new RgbaImage();
  std::vector<uint8_t>* row = new std::vector<uint8_t>();
  // setjmp returns 0 on the first pass. It returns nonzero after a jump from JpegErrorExit,
  // JpegProgress or the size check below. jpeg_destroy_decompress then frees libjpeg's own memory.
  if (setjmp(err.jump)) {
    SetError(error, std::string("JPEG: ") + err.message);
    jpeg_destroy_decompress(&cinfo);
    delete picture;
    delete row;
    return false;
  }
  jpeg_create_decompress(&cinfo);
  progress.progress_monitor = JpegProgress;
  cinfo.progress = &progress;
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  // TRUE makes a file without an image a fatal error, which jumps to the cleanup.
  jpeg_read_header(&cinfo, TRUE);
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // JCS_EXT_RGBA is a libjpeg-turbo extension that yields 4 bytes per pixel, so a row can be
  // copied as is. CMYK output also has 4 components, so the row buffer is 4 bytes per pixel either
  // way.
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  // The size is checked after the header and before jpeg_start_decompress allocates its buffers.
  // The message is filled in by hand because libjpeg did not raise this error.
  if (!SizeAcceptable(cinfo.image_width, cinfo.image_height)) {
    std::snprintf(err.message, sizeof err.message, "size out of range");
    longjmp(err.jump, 1);
  }
  jpeg_start_decompress(&cinfo);
  picture->width = static_cast<int>(cinfo.output_width);
  picture->height = static_cast<int>(cinfo.output_height);
  // Pixels start zeroed, so rows that are never decoded stay black.
  picture->pixels.assign(static_cast<size_t>(picture->width) * picture->height * 4, 0);
  row->resize(static_cast<size_t>(cinfo.output_width) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rows[1] = {row->data()};
    JDIMENSION y = cinfo.output_scanline;
    // A short read ends the loop early instead of failing. Rows below it keep their zero fill.
    if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
    uint8_t* dst = picture->Pixel(0, static_cast<int>(y));
    if (!cmyk) {
      std::memcpy(dst, row->data(), static_cast<size_t>(picture->width) * 4);
    } else {
      // Adobe's CMYK files store the channels inverted.
      for (int x = 0; x < picture->width; ++x) {
        const uint8_t* s = &(*row)[static_cast<size_t>(x) * 4];
        // Each channel is multiplied by K / 255. For example, s[0] = 200 and k = 128 give 200 *
        // 128 / 255 = 100.
        int k = s[3];
        dst[x * 4 + 0] = static_cast<uint8_t>(s[0] * k / 255);
        dst[x * 4 + 1] = static_cast<uint8_t>(s[1] * k / 255);
        dst[x * 4 + 2] = static_cast<uint8_t>(s[2] * k / 255);
        dst[x * 4 + 3] = 255;
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  // Forces every alpha byte to 255, including the undecoded rows, so a JPEG always comes out
  // opaque.
  for (size_t i = 3; i < picture->pixels.size(); i += 4) picture->pixels[i] = 255;
  out = std::move(*picture);
  delete picture;
  delete row;
  return true;
}

// ---- BMP ----------------------------------------------------------------------------

int MaskShift(uint32_t mask) {
  // Counts the trailing zero bits of the mask. A zero mask returns 0, because the loop would never
  // end on it.
  if (!mask) return 0;
  int s = 0;
  while (!(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

// Scales the masked field to 0..255 with rounding. For mask 0x7C00 and a field value of 16, max is
// 31 and (16 * 255 + 15) / 31 = 132.
uint8_t MaskValue(uint32_t pixel, uint32_t mask) {
  if (!mask) return 0;
  int shift = MaskShift(mask);
  uint32_t max = mask >> shift;
  uint32_t v = (pixel & mask) >> shift;
  return static_cast<uint8_t>(max ? (v * 255 + max / 2) / max : 0);
}

bool DecodeBmp(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  // 26 bytes is the 14-byte file header plus the smallest, 12-byte, info header.
  if (size < 26) {
    SetError(error, "BMP truncated header");
    return false;
  }
  uint32_t pixelOffset = Le32(data + 10);
  uint32_t headerSize = Le32(data + 14);
  // The 64-bit literal keeps 14 + headerSize from wrapping for a huge header size.
  if (headerSize < 12 || 14ull + headerSize > size) {
    SetError(error, "BMP bad info header");
    return false;
  }
  const uint8_t* h = data + 14;
  int64_t width, height;
  int bpp;
  uint32_t compression = 0, paletteCount = 0;
  uint32_t rMask = 0, gMask = 0, bMask = 0, aMask = 0;
  int paletteEntry = 4;
  // A 12-byte header has 16-bit width and height and 3-byte palette entries. Later headers use
  // 32-bit fields and 4-byte entries.
  if (headerSize == 12) {
    width = Le16(h + 4);
    height = static_cast<int16_t>(Le16(h + 6));
    bpp = Le16(h + 10);
    paletteEntry = 3;
  } else {
    if (headerSize < 40) {
      SetError(error, "BMP bad info header");
      return false;
    }
    width = static_cast<int32_t>(Le32(h + 4));
    height = static_cast<int32_t>(Le32(h + 8));
    bpp = Le16(h + 14);
    compression = Le32(h + 16);
    paletteCount = Le32(h + 32);
    // Only compression 3 and 6 carry explicit channel masks. They are read from 40 bytes into the
    // info header.
    if (compression == 3 || compression == 6) {
      // Bit fields follow a 40-byte header, or sit inside a larger one.
      const uint8_t* m = h + 40;
      if (14ull + 40 + 12 > size) {
        SetError(error, "BMP truncated masks");
        return false;
      }
      rMask = Le32(m);
      gMask = Le32(m + 4);
      bMask = Le32(m + 8);
      // An alpha mask is read only from a header of 56 bytes or more, or with compression 6.
      // Otherwise aMask stays 0 and alpha stays 255.
      if (headerSize >= 56 || compression == 6) {
        if (14ull + 40 + 16 > size) {
          SetError(error, "BMP truncated masks");
          return false;
        }
        aMask = Le32(m + 12);
      }
    }
  }
  // A negative height means rows are stored top row first; the magnitude is the real height.
  bool topDown = height < 0;
  if (topDown) height = -height;
  // A negative width becomes 0, which SizeAcceptable refuses.
  if (!SizeAcceptable(static_cast<uint64_t>(width < 0 ? 0 : width), static_cast<uint64_t>(height))) {
    SetError(error, "BMP size out of range");
    return false;
  }
  if (compression != 0 && compression != 3 && compression != 6) {
    SetError(error, "BMP compression not supported");
    return false;
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
    SetError(error, "BMP bit depth not supported");
    return false;
  }
  // Uncompressed 16-bit pixels get five bits per channel. Uncompressed 32-bit pixels get the low
  // three bytes, with no alpha mask.
  if (compression == 0) {
    if (bpp == 16) {
      rMask = 0x7C00;
      gMask = 0x03E0;
      bMask = 0x001F;
    } else if (bpp == 32) {
      rMask = 0x00FF0000;
      gMask = 0x0000FF00;
      bMask = 0x000000FF;
    }
  }
  std::vector<uint8_t> palette;
  if (bpp <= 8) {
    // A palette count of 0 means the full 2^bpp entries. The cap of 256 keeps every index within
    // the 256-entry table. Entries the file does not supply stay zero, that is transparent black.
    uint32_t count = paletteCount ? paletteCount : (1u << bpp);
    if (count > 256) count = 256;
    // The palette starts right after the info header, not at pixelOffset.
    uint64_t start = 14ull + headerSize;
    if (start + static_cast<uint64_t>(count) * paletteEntry > size) {
      SetError(error, "BMP truncated palette");
      return false;
    }
    palette.assign(256 * 4, 0);
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* p = data + start + i * paletteEntry;
      palette[i * 4 + 0] = p[2];
      palette[i * 4 + 1] = p[1];
      palette[i * 4 + 2] = p[0];
      palette[i * 4 + 3] = 255;
    }
  }
  // Rows are padded to a multiple of 4 bytes. For example, 3 pixels at 24 bpp is 72 bits, giving
  // (72 + 31) / 32 = 3 words, so 12 bytes.
  uint64_t stride = ((static_cast<uint64_t>(width) * bpp + 31) / 32) * 4;
  // pixelOffset is tested first so that size - pixelOffset cannot wrap.
  if (pixelOffset > size || stride * static_cast<uint64_t>(height) > size - pixelOffset) {
    SetError(error, "BMP truncated pixel data");
    return false;
  }
  RgbaImage picture;
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  // The fill of 255 leaves alpha opaque wherever no alpha mask writes it.
  picture.pixels.assign(static_cast<size_t>(width) * height * 4, 255);
  bool anyAlpha = false;
  for (int64_t y = 0; y < height; ++y) {
    // Rows are bottom-up unless topDown is set, so output row y reads file row height - 1 - y.
    const uint8_t* src = data + pixelOffset + stride * static_cast<uint64_t>(topDown ? y : height - 1 - y);
    uint8_t* dst = picture.Pixel(0, static_cast<int>(y));
    for (int64_t x = 0; x < width; ++x, dst += 4) {
      if (bpp <= 8) {
        int index;
        if (bpp == 8) {
          index = src[x];
        } else if (bpp == 4) {
          // At 4 bpp the high nibble holds the first pixel of each byte.
          index = (src[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        } else {
          // At 1 bpp the most significant bit holds the first pixel of each byte.
          index = (src[x / 8] >> (7 - (x & 7))) & 1;
        }
        std::memcpy(dst, &palette[index * 4], 4);
      } else if (bpp == 24) {
        const uint8_t* p = src + x * 3;
        dst[0] = p[2];
        dst[1] = p[1];
        dst[2] = p[0];
      } else {
        // 16-bit and 32-bit pixels both go through the masks, whether those are the defaults or
        // the file's own.
        uint32_t v = bpp == 16 ? Le16(src + x * 2) : Le32(src + x * 4);
        dst[0] = MaskValue(v, rMask);
        dst[1] = MaskValue(v, gMask);
        dst[2] = MaskValue(v, bMask);
        if (aMask) {
          dst[3] = MaskValue(v, aMask);
          if (dst[3]) anyAlpha = true;
        }
      }
    }
  }
  // A 32-bit file whose alpha mask is all zero means "no alpha", not "invisible".
  if (aMask && !anyAlpha) {
    for (size_t i = 3; i < picture.pixels.size(); i += 4) picture.pixels[i] = 255;
  }
  out = std::move(picture);
  return true;
}

// ---- TGA ----------------------------------------------------------------------------

bool TgaHeaderPlausible(const uint8_t* d, size_t size) {
  // TGA has no signature, so this check on the 18-byte header fields is all that recognises it.
  // DetectImageFormat uses it too, as its last test.
  if (size < 18) return false;
  int mapType = d[1], type = d[2], bpp = d[16];
  if (mapType > 1) return false;
  // Types 1 to 3 are uncompressed colour-mapped, true-colour and grey. Types 9 to 11 are their
  // run-length versions.
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11) return false;
  if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return false;
  return Le16(d + 12) > 0 && Le16(d + 14) > 0;
}

bool DecodeTga(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  if (!TgaHeaderPlausible(data, size)) {
    SetError(error, "TGA bad header");
    return false;
  }
  int idLength = data[0], mapType = data[1], type = data[2];
  int mapFirst = Le16(data + 3), mapLength = Le16(data + 5), mapBits = data[7];
  int width = Le16(data + 12), height = Le16(data + 14), bpp = data[16], descriptor = data[17];
  if (!SizeAcceptable(width, height)) {
    SetError(error, "TGA size out of range");
    return false;
  }
  // The image ID field is skipped.
  size_t pos = 18 + static_cast<size_t>(idLength);
  std::vector<uint8_t> palette;
  bool mapped = type == 1 || type == 9;
  if (mapType == 1) {
    // The entry size is the bit count rounded up to bytes: 15 or 16 bits give 2, 24 give 3 and 32
    // give 4.
    int entryBytes = (mapBits + 7) / 8;
    if (entryBytes < 2 || entryBytes > 4) {
      SetError(error, "TGA bad colour map");
      return false;
    }
    size_t mapBytes = static_cast<size_t>(mapLength) * entryBytes;
    if (pos > size || mapBytes > size - pos) {
      SetError(error, "TGA truncated colour map");
      return false;
    }
    // The table is sized to mapFirst + mapLength, so indices below mapFirst hit zeroed entries.
    palette.assign(static_cast<size_t>(mapFirst + mapLength) * 4, 0);
    for (int i = 0; i < mapLength; ++i) {
      const uint8_t* p = data + pos + static_cast<size_t>(i) * entryBytes;
      uint8_t* q = &palette[static_cast<size_t>(mapFirst + i) * 4];
      if (entryBytes == 2) {
        uint16_t v = Le16(p);
        // Each 5-bit field is scaled by 255 / 31. For example, 31 gives 255 and 16 gives 131.
        q[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
        q[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        q[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
        q[3] = 255;
      } else {
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        q[3] = entryBytes == 4 ? p[3] : 255;
      }
    }
    // A map in a non-mapped image is skipped over in the same way.
    pos += mapBytes;
  } else if (mapped) {
    SetError(error, "TGA colour-mapped without a map");
    return false;
  }
  if (mapped && bpp != 8 && bpp != 16) {
    SetError(error, "TGA bad index depth");
    return false;
  }
  if ((type == 3 || type == 11) && bpp != 8) {
    SetError(error, "TGA bad grey depth");
    return false;
  }
  if ((type == 2 || type == 10) && bpp == 8) {
    SetError(error, "TGA bad true-colour depth");
    return false;
  }
  // 15 bpp rounds up to 2 bytes per pixel.
  int pixelBytes = (bpp + 7) / 8;
  bool rle = type >= 9;
  size_t count = static_cast<size_t>(width) * height;
  // raw gathers the pixels in file order, before any flip, for both stored and run-length data.
  std::vector<uint8_t> raw(count * pixelBytes);
  if (!rle) {
    if (pos > size || raw.size() > size - pos) {
      SetError(error, "TGA truncated pixel data");
      return false;
    }
    std::memcpy(raw.data(), data + pos, raw.size());
  } else {
    size_t done = 0;
    while (done < count) {
      if (pos >= size) {
        SetError(error, "TGA truncated RLE data");
        return false;
      }
      int header = data[pos++];
      // The low seven bits plus one give runs of 1 to 128 pixels. The run is clamped so a packet
      // cannot write past the last pixel. With the high bit set one pixel repeats; without it, run
      // literal pixels follow.
      size_t run = static_cast<size_t>(header & 0x7F) + 1;
      if (run > count - done) run = count - done;
      if (header & 0x80) {
        if (size - pos < static_cast<size_t>(pixelBytes)) {
          SetError(error, "TGA truncated RLE data");
          return false;
        }
        for (size_t i = 0; i < run; ++i) std::memcpy(&raw[(done + i) * pixelBytes], data + pos, pixelBytes);
        pos += pixelBytes;
      } else {
        size_t bytes = run * pixelBytes;
        if (size - pos < bytes) {
          SetError(error, "TGA truncated RLE data");
          return false;
        }
        std::memcpy(&raw[done * pixelBytes], data + pos, bytes);
        pos += bytes;
      }
      done += run;
    }
  }
  RgbaImage picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.assign(count * 4, 255);
  // Descriptor bit 5 puts the origin at the top and bit 4 at the right. The default bottom-left
  // origin flips the rows.
  bool topOrigin = (descriptor & 0x20) != 0;
  bool rightOrigin = (descriptor & 0x10) != 0;
  for (int y = 0; y < height; ++y) {
    int sy = topOrigin ? y : height - 1 - y;
    for (int x = 0; x < width; ++x) {
      int sx = rightOrigin ? width - 1 - x : x;
      const uint8_t* p = &raw[(static_cast<size_t>(sy) * width + sx) * pixelBytes];
      uint8_t* q = picture.Pixel(x, y);
      if (mapped) {
        // An index beyond the palette gives black, with alpha kept at the fill value of 255.
        size_t index = pixelBytes == 1 ? p[0] : Le16(p);
        if (index * 4 + 3 < palette.size()) {
          std::memcpy(q, &palette[index * 4], 4);
        } else {
          q[0] = q[1] = q[2] = 0;
        }
      } else if (type == 3 || type == 11) {
        q[0] = q[1] = q[2] = p[0];
      } else if (pixelBytes == 2) {
        uint16_t v = Le16(p);
        q[0] = static_cast<uint8_t>(((v >> 10) & 31) * 255 / 31);
        q[1] = static_cast<uint8_t>(((v >> 5) & 31) * 255 / 31);
        q[2] = static_cast<uint8_t>((v & 31) * 255 / 31);
      } else {
        q[0] = p[2];
        q[1] = p[1];
        q[2] = p[0];
        // 24-bit pixels keep alpha 255. 16-bit pixels ignore their top bit.
        if (pixelBytes == 4) q[3] = p[3];
      }
    }
  }
  out = std::move(picture);
  return true;
}

}  // namespace

// The tests run in order, with TGA last because it has no signature. Null data is unknown.
ImageFileFormat DetectImageFormat(const uint8_t* data, size_t size) {
  if (!data) return IMAGE_FORMAT_UNKNOWN;
  if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0) return IMAGE_FORMAT_PNG;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return IMAGE_FORMAT_JPEG;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return IMAGE_FORMAT_BMP;
  if (TgaHeaderPlausible(data, size)) return IMAGE_FORMAT_TGA;
  return IMAGE_FORMAT_UNKNOWN;
}

// out is reset both before decoding and after a failure, so the caller never sees a partial
// picture.
bool DecodeImageMemory(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  out = RgbaImage{};
  bool ok = false;
  switch (DetectImageFormat(data, size)) {
    case IMAGE_FORMAT_PNG: ok = DecodePng(data, size, out, error); break;
    case IMAGE_FORMAT_JPEG: ok = DecodeJpeg(data, size, out, error); break;
    case IMAGE_FORMAT_BMP: ok = DecodeBmp(data, size, out, error); break;
    case IMAGE_FORMAT_TGA: ok = DecodeTga(data, size, out, error); break;
    default: SetError(error, "unknown image format"); break;
  }
  if (!ok) out = RgbaImage{};
  return ok;
}

bool DecodeImageFile(const char* path, RgbaImage& out, std::string* error) {
  std::vector<uint8_t> bytes;
  // A null path and a failed read both report "cannot read file", with out emptied.
  if (!path || !ReadAssetFile(path, bytes)) {
    out = RgbaImage{};
    SetError(error, "cannot read file");
    return false;
  }
  return DecodeImageMemory(bytes.data(), bytes.size(), out, error);
}

// An empty source gives an empty result, and target sides below 1 become 1. Pixel centres are
// mapped with (x + 0.5) * scale - 0.5, clamped to the edges. Halving a 4-pixel row maps output x =
// 0 to 0.5, an even blend of source pixels 0 and 1.
RgbaImage ScaleImageBilinear(const RgbaImage& source, int width, int height) {
  RgbaImage result;
  if (source.Empty()) return result;
  width = std::max(1, width);
  height = std::max(1, height);
  result.width = width;
  result.height = height;
  result.pixels.resize(static_cast<size_t>(width) * height * 4);
  float sx = static_cast<float>(source.width) / width;
  float sy = static_cast<float>(source.height) / height;
  for (int y = 0; y < height; ++y) {
    float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.0f, static_cast<float>(source.height - 1));
    int y0 = static_cast<int>(fy);
    int y1 = std::min(y0 + 1, source.height - 1);
    float ty = fy - y0;
    for (int x = 0; x < width; ++x) {
      float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.0f, static_cast<float>(source.width - 1));
      int x0 = static_cast<int>(fx);
      int x1 = std::min(x0 + 1, source.width - 1);
      float tx = fx - x0;
      const uint8_t* a = source.Pixel(x0, y0);
      const uint8_t* b = source.Pixel(x1, y0);
      const uint8_t* c = source.Pixel(x0, y1);
      const uint8_t* d = source.Pixel(x1, y1);
      uint8_t* q = result.Pixel(x, y);
      for (int k = 0; k < 4; ++k) {
        float top = a[k] + (b[k] - a[k]) * tx;
        float bottom = c[k] + (d[k] - c[k]) * tx;
        // Adding 0.5 before truncation rounds to the nearest value.
        q[k] = static_cast<uint8_t>(std::clamp(top + (bottom - top) * ty + 0.5f, 0.0f, 255.0f));
      }
    }
  }
  return result;
}

void RotateImage180(RgbaImage& image) {
  if (image.Empty()) return;
  // Reversing the pixels as 32-bit units flips both axes while keeping each pixel's four channels
  // together.
  uint32_t* p = reinterpret_cast<uint32_t*>(image.pixels.data());
  std::reverse(p, p + static_cast<size_t>(image.width) * image.height);
}

// All 255 gives opaque, and only 0 and 255 give cutout. The first partial alpha returns
// translucent at once. An empty image counts as opaque.
AlphaClass ClassifyImageAlpha(const RgbaImage& image) {
  AlphaClass result = ALPHA_OPAQUE;
  for (size_t i = 3; i < image.pixels.size(); i += 4) {
    uint8_t a = image.pixels[i];
    if (a == 255) continue;
    if (a != 0) return ALPHA_TRANSLUCENT;
    result = ALPHA_CUTOUT;
  }
  return result;
}

// The alpha picture is scaled to the colour picture's size when they differ. Its own alpha channel
// is ignored.
void ApplyAlphaPicture(RgbaImage& colour, const RgbaImage& alphaPicture) {
  if (colour.Empty() || alphaPicture.Empty()) return;
  const RgbaImage* alpha = &alphaPicture;
  RgbaImage scaled;
  if (alphaPicture.width != colour.width || alphaPicture.height != colour.height) {
    scaled = ScaleImageBilinear(alphaPicture, colour.width, colour.height);
    alpha = &scaled;
  }
  for (int y = 0; y < colour.height; ++y) {
    for (int x = 0; x < colour.width; ++x) {
      const uint8_t* a = alpha->Pixel(x, y);
      // Grey pixels give their value directly; other pixels give the mean, so (30, 60, 90) gives
      // 60.
      int value = (a[0] == a[1] && a[1] == a[2]) ? a[0] : (a[0] + a[1] + a[2]) / 3;
      colour.Pixel(x, y)[3] = static_cast<uint8_t>(value);
    }
  }
}

}  // namespace Kit
