/*
 * Writes a frame as a PNG and the screen's character cells beside it as UTF-8 text. The text comes
 * from the current screen even when the caller hands in its own frame.
 */
#include "display/snapshot.h"

#include <cstdio>

#include "images/png_writer.h"
#include "services/codepage.h"
#include "services/screen.h"

namespace pxm {
namespace {

bool WriteTextFile(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The calls stand left of && so that the file is flushed and closed even after a short write.
  written = std::fflush(file) == 0 && written;
  written = std::fclose(file) == 0 && written;
  if (!written) std::remove(path.c_str());
  return written;
}

}  // namespace

std::string TextDump() {
  const ModeGeometry& geometry = CurrentGeometry();
  std::string dump;
  for (int row = 1; row <= geometry.textRows; ++row) {
    std::string cells;
    for (int column = 1; column <= geometry.textColumns; ++column) {
      std::uint8_t code = TextCellCharacter(row, column);
      cells.push_back(code == 0 ? ' ' : static_cast<char>(code));
    }
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0: the row becomes an
    // empty line.
    cells.erase(cells.find_last_not_of(' ') + 1);
    dump += Utf8FromCp437(cells);
    dump += '\n';
  }
  return dump;
}

bool WriteSnapshot(const std::string& name) { return WriteSnapshot(name, CurrentFrame()); }

bool WriteSnapshot(const std::string& name, const Frame& frame) {
  bool pictureWritten = WritePng(name + ".png", frame);
  bool textWritten = WriteTextFile(name + ".txt", TextDump());
  return pictureWritten && textWritten;
}

}  // namespace pxm
