// The one PNG reader of the tests, and the comparison of an output with a
// reference image: on a difference it names the first differing pixel and keeps
// the output beside the reference as NAME-ACTUAL.png.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pxm::test {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // The pixel as 0xRRGGBB.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p =
        &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

// Decodes through libpng's own reader, independent of the programs' writer;
// nullopt when the file is no readable PNG.
std::optional<RgbImage> ReadPng(const std::filesystem::path& file);

// The same image with its alpha channel, for outputs with transparency.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  // The pixel as 0xRRGGBBAA.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p =
        &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
  }
};

std::optional<RgbaImage> ReadPngWithAlpha(const std::filesystem::path& file);

// The first differing pixel of two images, or "" when they are the same.
std::string FirstDifference(const RgbImage& expected, const RgbImage& actual);

// Compares the PNG actualFile with the reference; "" when they decode to the
// same pixels. On a difference the output is copied beside the reference as
// NAME-ACTUAL.png (for the reference NAME.png); on agreement an older copy goes.
// With PXM_WRITE_PNG_REFERENCES=1 the output becomes the reference instead.
std::string DifferenceFromReference(const std::filesystem::path& reference, const std::filesystem::path& actualFile);

}  // namespace pxm::test
