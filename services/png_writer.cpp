// PNG files through libpng. libpng reports errors by a long jump back into the
// function that set it up, so everything that has a destructor lives outside
// that function. The file is written under a unique temporary name beside the
// target and takes its real name only once every byte has reached the system, so
// a failed write leaves neither a broken file nor a lost older one. A rename
// would replace a symbolic link by a file and, run as root, even a device such as
// /dev/full, so a link is followed to the file it names and anything but a plain
// file is refused.
#include "services/png_writer.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "services/errors.h"
#include "services/file_paths.h"

namespace pxm {
namespace {

void QuietError(png_structp png, png_const_charp /*message*/) { png_longjmp(png, 1); }
void QuietWarning(png_structp, png_const_charp) {}

// Output size: the native size at scale 1; at a larger scale each pixel grows by
// the scale and the height follows the 4:3 picture a VGA monitor shows.
int OutputWidth(const Frame& frame, int scale) { return frame.width * scale; }
int OutputHeight(const Frame& frame, int scale) {
  return scale == 1 ? frame.height : frame.width * 3 / 4 * scale;
}

// Fills one output row: each source row is taken by the nearest-neighbour
// mapping of output rows onto it.
void FillRow(const Frame& frame, int scale, int outputRow, std::vector<png_byte>& row) {
  int outputHeight = OutputHeight(frame, scale);
  int sourceRow = static_cast<int>(static_cast<long>(outputRow) * frame.height / outputHeight);
  const std::uint8_t* source = frame.pixels.data() + static_cast<std::size_t>(sourceRow) * frame.width;
  std::size_t out = 0;
  for (int x = 0; x < frame.width; ++x) {
    const Rgb& colour = (*frame.palette)[source[x]];
    for (int k = 0; k < scale; ++k) {
      row[out++] = colour.r;
      row[out++] = colour.g;
      row[out++] = colour.b;
    }
  }
}

bool EncodePng(std::FILE* file, const Frame& frame, int scale, std::vector<png_byte>& row) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(OutputWidth(frame, scale)),
               static_cast<png_uint_32>(OutputHeight(frame, scale)), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  int outputHeight = OutputHeight(frame, scale);
  for (int y = 0; y < outputHeight; ++y) {
    FillRow(frame, scale, y, row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

bool FrameUsable(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 && frame.palette != nullptr &&
         frame.pixels.size() >= static_cast<std::size_t>(frame.width) * frame.height;
}


}  // namespace

int WritePngFile(const std::string& path, const Frame& frame, int scale) {
  if (scale < 1 || scale > 16 || !FrameUsable(frame)) return kIllegalFunctionCall;
  std::vector<png_byte> row(static_cast<std::size_t>(OutputWidth(frame, scale)) * 3);
  return WriteFileReplacing(path, [&](std::FILE* file) { return EncodePng(file, frame, scale, row); });
}

bool WritePng(const std::string& path, const Frame& frame, int scale) {
  return WritePngFile(path, frame, scale) == 0;
}

}  // namespace pxm
