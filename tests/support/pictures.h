// Picture files built line by line, the error file the report writes, and the
// text rows of the snapshots the headless display writes. Inline, because the
// fuzz targets, built without the tests, share them.
#pragma once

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

// The text rows of a snapshot's .txt file (trailing empty rows dropped).
inline std::vector<std::string> SnapshotRows(const std::filesystem::path& txtFile) {
  std::vector<std::string> rows;
  std::istringstream in(ReadFileBytes(txtFile));
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

}  // namespace pxm::test
