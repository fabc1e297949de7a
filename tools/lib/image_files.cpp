/*
 * Turns Kit::RgbaImage pictures into picture files. The pictures have four bytes per pixel, red
 * first, as Put writes them. PNG goes through libpng's simplified write API and JPEG through
 * libjpeg's memory destination. BMP (24/32-bit and 8-bit palette) and TGA bytes are written by
 * hand with little-endian helpers, rows reordered for the chosen origin. Solid, Quadrants and
 * SoftDisc build small test pictures through Put, and WriteFile saves any result to disk.
 */
#include "tools/lib/image_files.h"

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace TestImages {

namespace {

// Low byte first; PutLe32 writes the low 16-bit half and then the high half, giving four
// little-endian bytes.
void PutLe16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void PutLe32(std::vector<uint8_t>& out, uint32_t v) {
  PutLe16(out, v & 0xFFFF);
  PutLe16(out, v >> 16);
}

}  // namespace

std::vector<uint8_t> EncodePng(const Kit::RgbaImage& picture) {
  png_image image;
  // libpng's simplified API needs the struct zeroed apart from the fields set below.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first call with a null buffer only reports the needed size, and the second writes into a
  // buffer of that size; the resize trims to the size actually written, and either failure returns
  // an empty vector.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, picture.pixels.data(), 0, nullptr)) return {};
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, picture.pixels.data(), 0, nullptr)) return {};
  out.resize(size);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const Kit::RgbaImage& picture, int quality, bool progressive) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows the output buffer itself and reports its size; it is copied out
  // and released with free after the compressor is destroyed.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  cinfo.input_components = 4;
  // The extended RGBA colour space lets rows be passed as 4-byte pixels directly, with alpha
  // dropped; it is set before jpeg_set_defaults because the defaults depend on the input colour
  // space.
  cinfo.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  if (progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    // libjpeg takes non-const row pointers, hence the cast; one row is written per call until
    // next_scanline reaches the height.
    JSAMPROW row = const_cast<JSAMPROW>(picture.Pixel(0, static_cast<int>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&cinfo);
  free(buffer);
  return out;
}

std::vector<uint8_t> EncodeBmp(const Kit::RgbaImage& picture, int bitsPerPixel, bool topDown) {
  const int bytes = bitsPerPixel / 8;
  // Rows are padded to a multiple of 4 bytes: width 3 at 24 bits is 9 bytes, stored as 12.
  const uint32_t stride = (static_cast<uint32_t>(picture.width) * bytes + 3) & ~3u;
  // The 32-bit form uses a 56-byte info header, the 40-byte one plus four 4-byte masks, after the
  // 14-byte file header.
  const uint32_t infoSize = bitsPerPixel == 32 ? 56 : 40;
  const uint32_t offset = 14 + infoSize;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, offset + stride * picture.height);
  PutLe32(out, 0);
  PutLe32(out, offset);
  PutLe32(out, infoSize);
  PutLe32(out, static_cast<uint32_t>(picture.width));
  // A negative height marks rows stored top first.
  PutLe32(out, static_cast<uint32_t>(topDown ? -picture.height : picture.height));
  PutLe16(out, 1);
  PutLe16(out, static_cast<uint32_t>(bitsPerPixel));
  // Compression 3 means bit fields, so the four masks below take effect only for 32 bits per
  // pixel.
  PutLe32(out, bitsPerPixel == 32 ? 3 : 0);
  PutLe32(out, stride * picture.height);
  PutLe32(out, 2835);
  PutLe32(out, 2835);
  PutLe32(out, 0);
  PutLe32(out, 0);
  if (bitsPerPixel == 32) {
    PutLe32(out, 0x00FF0000);
    PutLe32(out, 0x0000FF00);
    PutLe32(out, 0x000000FF);
    PutLe32(out, 0xFF000000);
  }
  for (int row = 0; row < picture.height; ++row) {
    // Pixels go out in blue, green, red order, with alpha last at 32 bits, and each row is
    // zero-padded to the stride.
    int y = topDown ? row : picture.height - 1 - row;
    size_t start = out.size();
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.Pixel(x, y);
      out.push_back(p[2]);
      out.push_back(p[1]);
      out.push_back(p[0]);
      if (bytes == 4) out.push_back(p[3]);
    }
    while (out.size() - start < stride) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeBmpPalette(const Kit::RgbaImage& picture) {
  // Colours get palette indexes in order of first appearance, scanning from the top row; alpha is
  // ignored.
  std::map<uint32_t, uint8_t> index;
  std::vector<uint32_t> colours;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.Pixel(x, y);
      uint32_t c = (p[0] << 16) | (p[1] << 8) | p[2];
      if (!index.count(c)) {
        index[c] = static_cast<uint8_t>(colours.size());
        colours.push_back(c);
      }
    }
  }
  // One byte per pixel, padded to 4: width 5 gives 8.
  const uint32_t stride = (static_cast<uint32_t>(picture.width) + 3) & ~3u;
  // The palette always has 256 entries, and unused ones stay zero, so pixel data starts at a fixed
  // offset.
  const uint32_t offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> out;
  out.push_back('B');
  out.push_back('M');
  PutLe32(out, offset + stride * picture.height);
  PutLe32(out, 0);
  PutLe32(out, offset);
  PutLe32(out, 40);
  PutLe32(out, static_cast<uint32_t>(picture.width));
  PutLe32(out, static_cast<uint32_t>(picture.height));
  PutLe16(out, 1);
  PutLe16(out, 8);
  PutLe32(out, 0);
  PutLe32(out, stride * picture.height);
  PutLe32(out, 2835);
  PutLe32(out, 2835);
  PutLe32(out, 256);
  PutLe32(out, 0);
  for (int i = 0; i < 256; ++i) {
    uint32_t c = i < static_cast<int>(colours.size()) ? colours[i] : 0;
    // Each palette entry is stored as blue, green, red and a zero byte.
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
    out.push_back(static_cast<uint8_t>(c >> 16));
    out.push_back(0);
  }
  for (int row = 0; row < picture.height; ++row) {
    int y = picture.height - 1 - row;
    size_t start = out.size();
    for (int x = 0; x < picture.width; ++x) {
      const uint8_t* p = picture.Pixel(x, y);
      out.push_back(index[(p[0] << 16) | (p[1] << 8) | p[2]]);
    }
    while (out.size() - start < stride) out.push_back(0);
  }
  return out;
}

std::vector<uint8_t> EncodeTga(const Kit::RgbaImage& picture, bool rle, bool topOrigin) {
  std::vector<uint8_t> out(18, 0);
  // Type 10 is run-length truecolour and type 2 uncompressed truecolour; width and height follow
  // as little-endian 16-bit values.
  out[2] = rle ? 10 : 2;
  out[12] = static_cast<uint8_t>(picture.width);
  out[13] = static_cast<uint8_t>(picture.width >> 8);
  out[14] = static_cast<uint8_t>(picture.height);
  out[15] = static_cast<uint8_t>(picture.height >> 8);
  out[16] = 32;
  // The low bits give 8 alpha bits per pixel, and 0x20 marks a top-left origin.
  out[17] = static_cast<uint8_t>(8 | (topOrigin ? 0x20 : 0));
  auto pixel = [&](int x, int y, std::vector<uint8_t>& to) {
    const uint8_t* p = picture.Pixel(x, y);
    to.push_back(p[2]);
    to.push_back(p[1]);
    to.push_back(p[0]);
    to.push_back(p[3]);
  };
  for (int row = 0; row < picture.height; ++row) {
    int y = topOrigin ? row : picture.height - 1 - row;
    if (!rle) {
      for (int x = 0; x < picture.width; ++x) pixel(x, y, out);
      continue;
    }
    // Runs of equal pixels become repeat packets, the rest single raw packets.
    int x = 0;
    while (x < picture.width) {
      // A run stops at 128 because a repeat packet's 7-bit count holds run minus one, 0 to 127.
      int run = 1;
      while (x + run < picture.width && run < 128 &&
             std::memcmp(picture.Pixel(x, y), picture.Pixel(x + run, y), 4) == 0) {
        ++run;
      }
      if (run > 1) {
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        pixel(x, y, out);
      } else {
        // A pixel that does not repeat is sent as a raw packet of one pixel, with header 0.
        out.push_back(0);
        pixel(x, y, out);
      }
      x += run;
    }
  }
  return out;
}

Kit::RgbaImage Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Kit::RgbaImage p;
  p.width = width;
  p.height = height;
  p.pixels.resize(static_cast<size_t>(width) * height * 4);
  for (size_t i = 0; i < p.pixels.size(); i += 4) {
    p.pixels[i] = r;
    p.pixels[i + 1] = g;
    p.pixels[i + 2] = b;
    p.pixels[i + 3] = a;
  }
  return p;
}

Kit::RgbaImage Quadrants(int width, int height) {
  Kit::RgbaImage p = Solid(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The split is at width / 2, so with width 5 columns 2 to 4 count as right.
      bool right = x >= width / 2, bottom = y >= height / 2;
      if (!right && !bottom) Put(p, x, y, 255, 0, 0);
      if (right && !bottom) Put(p, x, y, 0, 255, 0);
      if (!right && bottom) Put(p, x, y, 0, 0, 255);
      if (right && bottom) Put(p, x, y, 255, 255, 255);
    }
  }
  return p;
}

Kit::RgbaImage SoftDisc(int side) {
  Kit::RgbaImage p = Solid(side, side, 0, 0, 0, 0);
  float r = side / 2.0f;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float dx = x + 0.5f - r, dy = y + 0.5f - r;
      // d is the squared distance from the centre over the squared radius; for side 8 the pixel at
      // (3,3) gives d = 0.5 / 16 and alpha 247, and alpha is 0 at or beyond the edge.
      float d = (dx * dx + dy * dy) / (r * r);
      // Red runs from 128 upward across x, green falls from 255 down y, blue is fixed at 200.
      Put(p, x, y, static_cast<uint8_t>(128 + x * 127 / side), static_cast<uint8_t>(255 - y * 127 / side), 200,
          static_cast<uint8_t>(d >= 1.0f ? 0 : (1.0f - d) * 255));
    }
  }
  return p;
}

void Put(Kit::RgbaImage& picture, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  uint8_t* q = picture.Pixel(x, y);
  q[0] = r;
  q[1] = g;
  q[2] = b;
  q[3] = a;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Succeeds only when every byte was written and the close, which flushes, also succeeds.
  return std::fclose(f) == 0 && ok;
}

}  // namespace TestImages
