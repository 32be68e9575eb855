// PNG files through libpng. libpng reports errors by a long jump back into the
// function that set it up, so everything that has a destructor lives outside
// that function. The file is written through a FileReplacement: it takes its
// name only once every byte has reached the disk, so a failed write leaves
// neither a broken file nor a lost older one. A PNG is an output (see FileRole):
// it can always be made again from its picture. The web build, which has no
// libpng, writes the same pixels and palette itself.
#include "images/png_writer.h"

#ifndef __EMSCRIPTEN__
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#else
#include <algorithm>
#include <array>
#endif
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "files/file_replacement.h"
#include "services/errors.h"

namespace pxm {
namespace {

#ifndef __EMSCRIPTEN__
void QuietError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}
#endif

// Four bits a pixel hold the 16-colour modes; a frame with any index above 15
// (no mode draws one, but a frame may be made by hand) takes eight.
int BitDepth(const Frame& frame) {
  if (frame.mode == 13) return 8;
  const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
  // Any index above 15 has a bit above the low four set: one pass of ORs, which
  // the compiler does many bytes at a time.
  const std::uint8_t* pixels = frame.pixels.data();
  unsigned bits = 0;
  for (std::size_t i = 0; i < count; ++i) bits |= pixels[i];
  return bits > 15 ? 8 : 4;
}

// Packs one frame row, each pixel repeated scale times, into PNG pixel bytes.
// The bytes are written through a plain pointer: a write through the vector
// could change the vector itself, as far as the compiler knows, and would keep
// the loop from being vectorised.
void PackRow(const std::uint8_t* source, int width, int scale, int bitDepth, std::vector<std::uint8_t>& packed) {
  std::uint8_t* const row = packed.data();
  std::size_t out = 0;
  if (bitDepth == 8) {
    for (int x = 0; x < width; ++x) {
      for (int k = 0; k < scale; ++k) row[out++] = source[x];
    }
    return;
  }
  // Two pixels a byte, the left one in the high half; unscaled rows, the most
  // common, pair their pixels directly.
  if (scale == 1) {
    for (int x = 0; x + 1 < width; x += 2) {
      row[out++] = static_cast<std::uint8_t>((source[x] << 4) | source[x + 1]);
    }
    if (width % 2 != 0) row[out] = static_cast<std::uint8_t>(source[width - 1] << 4);
    return;
  }
  int half = 0;
  std::uint8_t pending = 0;
  for (int x = 0; x < width; ++x) {
    for (int k = 0; k < scale; ++k) {
      if (half == 0) {
        pending = static_cast<std::uint8_t>(source[x] << 4);
      } else {
        row[out++] = static_cast<std::uint8_t>(pending | source[x]);
      }
      half ^= 1;
    }
  }
  if (half != 0) row[out] = pending;
}

// Hands every output row, packed, to the writer. A stretched frame repeats rows;
// each is packed once.
template <typename Write>
void ForEachPackedRow(const Frame& frame, int scale, int bitDepth, std::vector<std::uint8_t>& row, Write write) {
  const int height = OutputSize(frame, scale).height;
  const int sourceScale = scale == kNativeSize ? 1 : scale;
  int packedRow = -1;
  for (int y = 0; y < height; ++y) {
    const int sourceRow = SourceRow(frame, y, height);
    if (sourceRow != packedRow) {
      PackRow(frame.pixels.data() + static_cast<std::size_t>(sourceRow) * frame.width, frame.width, sourceScale,
              bitDepth, row);
      packedRow = sourceRow;
    }
    write(row.data());
  }
}

#ifndef __EMSCRIPTEN__
// Sets up libpng on the file, lets writeImage write the header and the rows, and
// ends the file. writeImage runs inside the frame that set the long jump, so it
// must hold nothing with a destructor either. Both kinds of PNG take the same
// compression: measured on pictures of points, lines, boxes, fills and circles,
// run-length matching takes a fraction of the time of zlib's default search.
// Each row is filtered against the row above, which turns all that a row shares
// with the one above into runs of zeros: drawings of lines, boxes and fills come
// out at a half to two thirds of the unfiltered size and are written faster,
// pictures of scattered points or circles cost a few per cent more time.
template <typename WriteImage>
bool Encode(std::FILE* file, const WriteImage& writeImage) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, QuietError, QuietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(png, Z_RLE);
  png_set_compression_level(png, 1);
  writeImage(png, info);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool EncodePng(std::FILE* file, const Frame& frame, int scale, std::vector<std::uint8_t>& row) {
  return Encode(file, [&](png_structp png, png_infop info) {
    const ShownSize size = OutputSize(frame, scale);
    const int bitDepth = BitDepth(frame);
    const int colours = bitDepth == 4 ? 16 : 256;
    png_set_IHDR(png, info, static_cast<png_uint_32>(size.width), static_cast<png_uint_32>(size.height), bitDepth,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[256];
    for (int i = 0; i < colours; ++i) {
      const Rgb& colour = (*frame.palette)[static_cast<std::size_t>(i)];
      palette[i] = png_color{colour.r, colour.g, colour.b};
    }
    png_set_PLTE(png, info, palette, colours);
    png_write_info(png, info);
    ForEachPackedRow(frame, scale, bitDepth, row, [png](std::uint8_t* packed) { png_write_row(png, packed); });
  });
}

bool EncodeRgbPng(std::FILE* file, int width, int height, std::span<const std::uint8_t> rgb, PixelLayout layout) {
  return Encode(file, [&](png_structp png, png_infop info) {
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 layout == PixelLayout::kRgba ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout);
    for (int y = 0; y < height; ++y) {
      // libpng takes rows as mutable pointers but only reads them.
      png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * rowBytes));
    }
  });
}
#else
// The web page has no libpng or zlib: the same pixels, palette and rows go into
// stored (uncompressed) deflate blocks, which every PNG reader takes.
class PngChunks {
 public:
  explicit PngChunks(std::FILE* file) : file_(file) {
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      crcTable_[n] = c;
    }
  }
  void Chunk(const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    std::uint32_t crc = 0xffffffffu;
    for (std::uint8_t b : body) crc = crcTable_[(crc ^ b) & 0xff] ^ (crc >> 8);
    BigEndian(static_cast<std::uint32_t>(data.size()));
    ok_ = ok_ && std::fwrite(body.data(), 1, body.size(), file_) == body.size();
    BigEndian(crc ^ 0xffffffffu);
  }
  bool ok() const { return ok_; }

 private:
  void BigEndian(std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
    ok_ = ok_ && std::fwrite(bytes, 1, 4, file_) == 4;
  }
  std::FILE* file_;
  std::array<std::uint32_t, 256> crcTable_{};
  bool ok_ = true;
};

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The signature, the header, the palette when there is one, the rows that
// forEachRow hands over (rowBytes each, filter type 0) in stored deflate blocks,
// and the end.
template <typename ForEachRow>
bool EncodeStored(std::FILE* file, int width, int height, int bitDepth, std::uint8_t colourType,
                  const std::vector<std::uint8_t>& palette, std::size_t rowBytes, ForEachRow forEachRow) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::fwrite(kSignature, 1, 8, file) != 8) return false;
  PngChunks chunks(file);
  std::vector<std::uint8_t> header;
  PutBigEndian(header, static_cast<std::uint32_t>(width));
  PutBigEndian(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), colourType, 0, 0, 0});
  chunks.Chunk("IHDR", header);
  if (!palette.empty()) chunks.Chunk("PLTE", palette);
  std::vector<std::uint8_t> raw;
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  forEachRow([&raw, rowBytes](const std::uint8_t* row) {
    raw.push_back(0);
    raw.insert(raw.end(), row, row + rowBytes);
  });
  std::vector<std::uint8_t> stream = {0x78, 0x01};
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  for (std::size_t at = 0; at < raw.size() || at == 0; at += 65535) {
    const std::size_t length = std::min<std::size_t>(65535, raw.size() - at);
    const bool last = at + length >= raw.size();
    stream.insert(stream.end(), {static_cast<std::uint8_t>(last ? 1 : 0), static_cast<std::uint8_t>(length),
                                 static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(~length),
                                 static_cast<std::uint8_t>(~length >> 8)});
    stream.insert(stream.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                  raw.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (last) break;
  }
  PutBigEndian(stream, (b << 16) | a);
  chunks.Chunk("IDAT", stream);
  chunks.Chunk("IEND", {});
  return chunks.ok();
}

bool EncodePng(std::FILE* file, const Frame& frame, int scale, std::vector<std::uint8_t>& row) {
  const ShownSize size = OutputSize(frame, scale);
  const int bitDepth = BitDepth(frame);
  const int colours = bitDepth == 4 ? 16 : 256;
  std::vector<std::uint8_t> palette;
  for (int i = 0; i < colours; ++i) {
    const Rgb& colour = (*frame.palette)[static_cast<std::size_t>(i)];
    palette.insert(palette.end(), {colour.r, colour.g, colour.b});
  }
  const std::size_t rowBytes = (static_cast<std::size_t>(size.width) * static_cast<std::size_t>(bitDepth) + 7) / 8;
  return EncodeStored(file, size.width, size.height, bitDepth, 3, palette, rowBytes,
                      [&](auto put) { ForEachPackedRow(frame, scale, bitDepth, row, put); });
}

bool EncodeRgbPng(std::FILE* file, int width, int height, std::span<const std::uint8_t> rgb, PixelLayout layout) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(layout);
  return EncodeStored(file, width, height, 8, layout == PixelLayout::kRgba ? 6 : 2, {}, rowBytes, [&](auto put) {
    for (int y = 0; y < height; ++y) put(rgb.data() + static_cast<std::size_t>(y) * rowBytes);
  });
}
#endif

// A stream is not replaced but written: what reached it stays there, so a
// failure can only be reported, by the stream's own error.
int FinishStream(std::FILE* file, bool encoded) {
  errno = 0;
  if (std::fflush(file) == 0 && encoded && !std::ferror(file)) return 0;
  return errno != 0 ? ErrorCodeFromErrno(errno) : kDeviceIoError;
}

}  // namespace

int WritePngStream(std::FILE* file, const Frame& frame, int scale) {
  if (scale < kNativeSize || scale > 16 || !FrameComplete(frame)) return kIllegalFunctionCall;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(OutputSize(frame, scale).width));
  return FinishStream(file, EncodePng(file, frame, scale, row));
}

int WriteRgbPngFile(const std::string& path, int width, int height, std::span<const std::uint8_t> pixels, FileRole role,
                    PixelLayout layout) {
  if (width <= 0 || height <= 0 ||
      pixels.size() !=
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(layout)) {
    return kIllegalFunctionCall;
  }
  if (path == kStandardOutputName) return FinishStream(stdout, EncodeRgbPng(stdout, width, height, pixels, layout));
  return WriteFileReplacing(
      path, [&](std::FILE* file) { return EncodeRgbPng(file, width, height, pixels, layout); }, role);
}

int WritePngFile(const std::string& path, const Frame& frame, int scale, FileRole role) {
  if (scale < kNativeSize || scale > 16 || !FrameComplete(frame)) return kIllegalFunctionCall;
  std::vector<std::uint8_t> row(static_cast<std::size_t>(OutputSize(frame, scale).width));
  return WriteFileReplacing(
      path, [&](std::FILE* file) { return EncodePng(file, frame, scale, row); }, role);
}

bool WritePng(const std::string& path, const Frame& frame, int scale) { return WritePngFile(path, frame, scale) == 0; }

}  // namespace pxm
