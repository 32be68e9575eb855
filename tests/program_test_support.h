// Fixtures for the end-to-end tests of the programs: picture files built line by
// line, and the pixels and text of the snapshots the headless display writes.
#pragma once

#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "picture/record_writer.h"
#include "tests/run_program.h"

namespace pxm::test {

// The lines joined, each followed by CR LF, as the programs write them.
inline std::string CrLfLines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

// The eight header lines of a picture of the given title and screen mode line;
// another first line makes a file of another version or kind.
inline std::string PictureHeaderBytes(const std::string& title, const std::string& modeLine = "12",
                                      const std::string& firstLine = "PXM10") {
  NewPictureHeader header;
  header.createdName = "BILD.PXM";
  header.creationDate = "03-15-1995";
  header.creationTime = "14:05:09";
  header.title = title;
  header.description = "Ein Test";
  header.screenMode = modeLine;
  std::string bytes;
  AppendHeader(bytes, header);
  if (firstLine != kPictureMagic) bytes.replace(0, kPictureMagic.size(), firstLine);
  return bytes;
}

// A picture of count records of every kind (lines, boxes, filled boxes,
// circles, fills, points, texts) from a fixed seed, in mode 12 or 13.
inline std::string SeededPicture(std::uint64_t seed, int mode, int count) {
  std::uint64_t state = seed;
  auto below = [&state](int n) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(n));
  };
  const int width = mode == 13 ? 320 : 640;
  const int height = mode == 13 ? 200 : 480;
  const int colours = mode == 13 ? 256 : 16;
  auto number = [](int value) { return (value < 0 ? "" : " ") + std::to_string(value) + " "; };
  std::string bytes = PictureHeaderBytes("Zufall " + std::to_string(seed), std::to_string(mode));
  for (int i = 0; i < count; ++i) {
    const int colour = below(colours);
    switch (below(7)) {
      case 0:
      case 1:
        bytes += CrLfLines({"L", number(below(width)), number(below(height)), number(below(width)),
                            number(below(height)), number(colour), below(2) ? "j" : "n", below(2) ? "j" : "n"});
        break;
      case 2:
        bytes += CrLfLines({"E", number(below(width)), number(below(height)), number(1 + below(120)), number(colour)});
        break;
      case 3:
        bytes += CrLfLines({"P", number(below(width)), number(below(height)), number(colour)});
        break;
      case 4:
      case 5:
        bytes += CrLfLines({"set", number(below(width)), number(below(height)), number(colour)});
        break;
      default:
        bytes += CrLfLines({"t", number(1 + below(20)), number(1 + below(30)), number(colour), "Hallo"});
        break;
    }
  }
  return bytes;
}

// The text rows of a snapshot's .txt file (trailing empty rows dropped).
inline std::vector<std::string> SnapshotRows(const std::filesystem::path& txtFile) {
  std::vector<std::string> rows;
  std::istringstream in(ReadFileBytes(txtFile));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  // The pixel as 0xRRGGBB.
  std::uint32_t At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  }
};

inline std::optional<RgbImage> ReadPng(const std::filesystem::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return std::nullopt;
  image.format = PNG_FORMAT_RGB;
  RgbImage result;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return result;
}

// The names in a folder, sorted.
inline std::vector<std::string> FileNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a program that must switch users can be tested here: only root can.
inline bool CanRunAsNobody() { return geteuid() == 0; }

}  // namespace pxm::test
