// Picture files built line by line, the error file the report writes, and the
// text rows of the snapshots the headless display writes. Inline, because the
// fuzz targets, built without the tests, share them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "picture/record_writer.h"
#include "tests/support/files.h"

namespace pxm::test {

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

// About 14 KB of points, four pages of a small disk; a point drawn later still fits.
inline std::string LargePicture() {
  std::string bytes = PictureHeaderBytes("Bild");
  for (int i = 0; i < 600; ++i) bytes += CrLfLines({"set", " 100 ", " 100 ", " 1 "});
  return bytes;
}

// The file "error.dat" the error report writes for the code.
inline std::string ErrorFileBytes(int code) {
  return CrLfLines({" " + std::to_string(code) + " ", " 0 ", "Pixmora", "1.0"});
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
      case 3: bytes += CrLfLines({"P", number(below(width)), number(below(height)), number(colour)}); break;
      case 4:
      case 5: bytes += CrLfLines({"set", number(below(width)), number(below(height)), number(colour)}); break;
      default: bytes += CrLfLines({"t", number(1 + below(20)), number(1 + below(30)), number(colour), "Hallo"}); break;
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

}  // namespace pxm::test
