/*
 * Decodes PNG files into tightly packed pixel bytes and checks an output against a stored
 * reference. Both readers share DecodePng and differ in the pixel format, which must match the 3
 * or 4 bytes per pixel their At() steps by. DifferenceFromReference either overwrites the
 * reference or compares, and an empty string means agreement all the way up.
 */
#include "tests/support/images.h"

#include <png.h>

#include <cstdlib>

namespace pxm::test {

namespace {

// The file's pixels in the given libpng format into bytes, with its size; false
// when the file is no readable PNG.
bool DecodePng(const std::filesystem::path& file, png_uint_32 format, std::vector<std::uint8_t>& bytes, int& width,
               int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return false;
  // The format must be set before PNG_IMAGE_SIZE, which depends on it: a 4x2 image takes 24 bytes
  // as RGB and 32 as RGBA.
  image.format = format;
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace

std::optional<RgbImage> ReadPng(const std::filesystem::path& file) {
  RgbImage result;
  if (!DecodePng(file, PNG_FORMAT_RGB, result.rgb, result.width, result.height)) return std::nullopt;
  return result;
}

std::optional<RgbaImage> ReadPngWithAlpha(const std::filesystem::path& file) {
  RgbaImage result;
  if (!DecodePng(file, PNG_FORMAT_RGBA, result.rgba, result.width, result.height)) return std::nullopt;
  return result;
}

std::string FirstDifference(const RgbImage& expected, const RgbImage& actual) {
  // Unequal sizes end the comparison here, so the loops below can use one pair of bounds for both
  // images.
  if (expected.width != actual.width || expected.height != actual.height) {
    return "size " + std::to_string(actual.width) + "x" + std::to_string(actual.height) + ", expected " +
           std::to_string(expected.width) + "x" + std::to_string(expected.height);
  }
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.At(x, y) != actual.At(x, y)) {
        // Pixel values appear in decimal: pure red, 0xFF0000, is reported as 16711680.
        return "first differing pixel " + std::to_string(x) + "," + std::to_string(y) + " is " +
               std::to_string(actual.At(x, y)) + ", expected " + std::to_string(expected.At(x, y));
      }
    }
  }
  return "";
}

namespace {

bool WritingReferences() {
  const char* write = std::getenv("PXM_WRITE_PNG_REFERENCES");
  return write != nullptr && std::string(write) == "1";
}

std::string Difference(const std::filesystem::path& reference, const std::filesystem::path& actualFile) {
  std::optional<RgbImage> expected = ReadPng(reference);
  std::optional<RgbImage> actual = ReadPng(actualFile);
  // The reference is judged first, so when neither file can be read the message names the
  // reference.
  if (!expected) return "reference unreadable: " + reference.string();
  if (!actual) return "output unreadable: " + actualFile.string();
  return FirstDifference(*expected, *actual);
}

}  // namespace

std::string DifferenceFromReference(const std::filesystem::path& reference, const std::filesystem::path& actualFile) {
  namespace fs = std::filesystem;
  if (WritingReferences()) {
    // Without an error_code this copy throws when it fails, so a reference that could not be
    // written does not pass as agreement.
    fs::copy_file(actualFile, reference, fs::copy_options::overwrite_existing);
    return "";
  }
  // For box.png this is box-ACTUAL.png in the same folder.
  const fs::path kept = fs::path(reference).replace_filename(reference.stem().string() + "-ACTUAL.png");
  std::string difference = Difference(reference, actualFile);
  std::error_code ignored;
  if (difference.empty()) {
    fs::remove(kept, ignored);
    return "";
  }
  // A failed copy is ignored so that the difference itself still gets reported.
  fs::copy_file(actualFile, kept, fs::copy_options::overwrite_existing, ignored);
  return difference + " (the output is kept as " + kept.string() + ")";
}

}  // namespace pxm::test
