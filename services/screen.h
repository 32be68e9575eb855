// The emulated VGA screen: the three screen modes, an indexed framebuffer with its
// palette, the text cells, the text cursor and colours, and the soft-key line.
// Text printed in a graphics mode is drawn into the pixels of its cell, as the
// VGA BIOS does; the cells also remember which character was printed into them
// since the screen was last cleared, for text dumps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pxm {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ModeGeometry {
  int mode;   // 0, 12 or 13
  int width;  // pixels
  int height;
  int textColumns;
  int textRows;
  int cellWidth;  // pixels of one text cell
  int cellHeight;
  int colourCount;  // 16 or 256
  // A VGA monitor shows every mode at 4:3: the rows the picture fills there at
  // its own width (480 for 640x400, 240 for 320x200).
  int shownHeight;
};

// Geometry of a screen mode; error 5 for a mode the display does not offer.
const ModeGeometry& GeometryOfMode(int mode);

// Switches mode (0, 12 or 13; anything else is error 5), clears the screen and
// homes the text cursor. The text colours go back to the mode's defaults
// (7 on 0 in mode 0, 15 on 0 in modes 12 and 13).
void SetScreenMode(int mode);
// Mode 0 geometry: only 80 columns by 25 rows are offered; other sizes are error 5.
void SetTextSize(int columns, int rows);
// Text colour; error 5 for a colour the mode cannot take (mode 0: 0-31 on 0-15,
// mode 12: 0-15, mode 13: 0-255).
void SetColour(int foreground);
void SetColour(int foreground, int background);
// Clears pixels and text cells to the background colour, homes the cursor; the
// soft-key line is drawn again if shown.
void ClearScreen();
// Moves the text cursor (row and column from 1). A position outside the text
// screen, or on the soft-key row while it is shown, is error 5.
void LocateText(int row, int column);

enum class LineEnd { With, Without };
// Prints code page 437 text at the text cursor; past the right edge it wraps. Past
// the bottom row above the soft-key line, the text screen (mode 0) scrolls up;
// a graphics screen never moves its pixels, and text past its bottom is not
// drawn until the cursor is placed again (LocateText, a clear, a mode switch).
void PrintText(std::string_view text, LineEnd lineEnd = LineEnd::With);

// The soft-key line: the last text row shows each key's number and up to six
// characters of its label in reverse video (ten keys in 80 columns, five in 40).
void SetSoftKeyLabel(int key, std::string_view label);
void ShowSoftKeys(bool on);

// Read access for the drawing code, the presenters and the tests.
int CurrentScreenMode();
const ModeGeometry& CurrentGeometry();
int TextCursorRow();     // from 1
int TextCursorColumn();  // from 1
// True when text has run past the bottom of a graphics screen (see PrintText).
bool TextCursorPastBottom();
int ForegroundColour();
int BackgroundColour();
bool SoftKeysShown();

// The indexed pixels of the current mode, row by row (width x height).
std::span<std::uint8_t> ScreenPixels();
// The palette of the current mode (the 16 VGA colours, or the default 256-colour
// VGA palette in mode 13), in 8-bit values.
const std::array<Rgb, 256>& ScreenPalette();
// The character printed into a text cell since the last clear (blank if none).
std::uint8_t TextCellCharacter(int row, int column);

namespace detail {
struct ScreenState;
}

// Everything the screen holds: the mode, pixels, text cells, text cursor and
// colours, and the soft-key line. A screen that took long to build can be put
// aside and brought back whole.
class ScreenCopy {
 public:
  ScreenCopy();
  ~ScreenCopy();
  ScreenCopy(ScreenCopy&&) noexcept;
  ScreenCopy& operator=(ScreenCopy&&) noexcept;

  // Copies the current screen, reusing the memory of an earlier copy.
  void Take();
  // Packs the copy's pixels (runs of one colour as one count), for a copy kept
  // long among many; PutBack unpacks them. A new Take unpacks nothing: it
  // copies anew.
  void Pack();
  // The bytes the copy's pixels take.
  std::size_t PixelBytes() const;
  // Makes the copy the current screen again; the soft-key labels and whether
  // the line is shown stay as they are.
  void PutBack() const;
  bool Empty() const;
  int Mode() const;
  // True when clearing the screen into the copy's mode now starts from what it
  // started from then: the soft-key line hidden then and now, or shown with the
  // same labels.
  bool SameStartNow() const;

 private:
  std::unique_ptr<detail::ScreenState> state_;
  std::vector<std::uint8_t> packed_;
  std::size_t unpackedSize_ = 0;
};

// Counts every change of the picture, so a presenter can skip unchanged frames.
std::uint64_t ScreenVersion();
void MarkScreenChanged();

}  // namespace pxm
