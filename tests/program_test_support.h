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
