// The emulated VGA screen. Every mode, the text mode included, keeps one indexed
// framebuffer; text is rasterised into it with the mode's font, so presenting and
// snapshots treat all modes alike. Beside the pixels the screen keeps, for each
// text cell, the character last printed into it since the last clear.
//
// The text cursor may stand one column past the right edge after a row has been
// filled: the wrap to the next row happens only when another character follows,
// so that a row filled to its last column and then ended moves down just once.
#include "services/screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "services/errors.h"
#include "services/fonts.h"
#include "services/palette.h"

namespace pxm {
namespace {

constexpr ModeGeometry kMode0{0, 640, 400, 80, 25, 8, 16, 16, 480};
constexpr ModeGeometry kMode12{12, 640, 480, 80, 30, 8, 16, 16, 480};
constexpr ModeGeometry kMode13{13, 320, 200, 40, 25, 8, 8, 256, 240};

constexpr int kSoftKeyCount = 10;
constexpr int kSoftKeyWidth = 8;       // columns per key on the soft-key line
constexpr int kSoftKeyLabelChars = 6;  // label characters shown per key

// Room for the largest mode from the start: a mode switch then reuses the same
// memory instead of making the system hand out and clear new pages.
std::vector<std::uint8_t> ModeZeroPixels() {
  std::vector<std::uint8_t> pixels;
  pixels.reserve(static_cast<std::size_t>(kMode12.width) * kMode12.height);
  pixels.resize(static_cast<std::size_t>(kMode0.width) * kMode0.height, 0);
  return pixels;
}

}  // namespace

namespace detail {

struct ScreenState {
  const ModeGeometry* geometry = &kMode0;
  std::vector<std::uint8_t> pixels = ModeZeroPixels();
  std::vector<std::uint8_t> cells = std::vector<std::uint8_t>(80 * 25, ' ');
  int cursorRow = 0;  // from 0
  int cursorColumn = 0;
  // A graphics screen's text ran past its last row: nothing more is drawn until
  // the cursor is placed again or the screen cleared.
  bool pastBottom = false;
  int foreground = 7;
  int background = 0;
  std::string softKeyLabels[kSoftKeyCount];
  bool softKeysShown = false;
  std::uint64_t version = 0;
};

}  // namespace detail

namespace {

using detail::ScreenState;

ScreenState& State() {
  static ScreenState state;
  return state;
}

int DefaultForeground(int mode) { return mode == 0 ? 7 : 15; }

// The last row that text may reach: the soft-key line stays put.
int LastScrollRow() {
  const ScreenState& s = State();
  return s.geometry->textRows - (s.softKeysShown ? 2 : 1);
}

// Draws one glyph into its cell, foreground on background, and records it.
// Mode 0 shows foreground 16-31 (blinking on the VGA) as its steady colour.
void PutCell(int row, int column, std::uint8_t character, int foreground, int background) {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  s.cells[row * g.textColumns + column] = character;
  auto fg = static_cast<std::uint8_t>(g.mode == 0 ? (foreground & 15) : foreground);
  auto bg = static_cast<std::uint8_t>(background);
  const std::uint8_t* glyph = g.cellHeight == 16 ? kFont8x16[character] : kFont8x8[character];
  std::uint8_t* line = s.pixels.data() + (row * g.cellHeight) * g.width + column * g.cellWidth;
  for (int y = 0; y < g.cellHeight; ++y, line += g.width) {
    unsigned bits = glyph[y];
    for (int x = 0; x < 8; ++x) line[x] = (bits & (0x80u >> x)) ? fg : bg;
  }
}

// Blanks one text row (pixels to the given colour, cells to blanks).
void BlankRow(int row, int colour) {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  std::fill_n(s.cells.begin() + row * g.textColumns, g.textColumns, std::uint8_t{' '});
  std::fill_n(s.pixels.begin() + row * g.cellHeight * g.width, g.cellHeight * g.width,
              static_cast<std::uint8_t>(colour));
}

// Moves the text rows above the soft-key line up by one, pixels and cells alike.
void ScrollUp() {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  int last = LastScrollRow();
  std::size_t rowPixels = static_cast<std::size_t>(g.cellHeight) * g.width;
  std::memmove(s.pixels.data(), s.pixels.data() + rowPixels, rowPixels * last);
  std::memmove(s.cells.data(), s.cells.data() + g.textColumns, static_cast<std::size_t>(g.textColumns) * last);
  BlankRow(last, s.background);
}

// Moves the cursor to column 1 of the next row. Past the bottom the text screen
// scrolls; a graphics screen never does, since that would move the picture, and
// text running past its last row is not drawn: a redraw, which shows the
// soft-key line, then shows the same rows as the load and pxrender, which do not.
void NewLine() {
  ScreenState& s = State();
  s.cursorColumn = 0;
  if (s.pastBottom) return;
  if (s.cursorRow < LastScrollRow()) {
    ++s.cursorRow;
  } else if (s.geometry->mode == 0) {
    ScrollUp();
    s.cursorRow = LastScrollRow();
  } else {
    s.pastBottom = true;
  }
}

void DrawSoftKeys() {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  int row = g.textRows - 1;
  BlankRow(row, 0);
  int keys = std::min(kSoftKeyCount, g.textColumns / kSoftKeyWidth);
  int numberColour = DefaultForeground(g.mode);
  for (int key = 1; key <= keys; ++key) {
    int column = (key - 1) * kSoftKeyWidth;
    std::string number = std::to_string(key);
    for (char c : number) PutCell(row, column++, static_cast<std::uint8_t>(c), numberColour, 0);
    const std::string& label = s.softKeyLabels[key - 1];
    for (int i = 0; i < kSoftKeyLabelChars; ++i) {
      auto c = static_cast<std::uint8_t>(i < static_cast<int>(label.size()) ? label[i] : ' ');
      PutCell(row, column++, c, 0, 7);
    }
  }
}

void ClearAll() {
  ScreenState& s = State();
  std::fill(s.pixels.begin(), s.pixels.end(), static_cast<std::uint8_t>(s.background));
  std::fill(s.cells.begin(), s.cells.end(), std::uint8_t{' '});
  s.cursorRow = 0;
  s.cursorColumn = 0;
  s.pastBottom = false;
  if (s.softKeysShown) DrawSoftKeys();
  MarkScreenChanged();
}

}  // namespace

const ModeGeometry& GeometryOfMode(int mode) {
  switch (mode) {
    case 0: return kMode0;
    case 12: return kMode12;
    case 13: return kMode13;
    default: RaiseError(kIllegalFunctionCall);
  }
}

void SetScreenMode(int mode) {
  const ModeGeometry& g = GeometryOfMode(mode);
  ScreenState& s = State();
  s.geometry = &g;
  s.pixels.assign(static_cast<std::size_t>(g.width) * g.height, 0);
  s.cells.assign(static_cast<std::size_t>(g.textColumns) * g.textRows, ' ');
  s.foreground = DefaultForeground(mode);
  s.background = 0;
  ClearAll();
}

void SetTextSize(int columns, int rows) {
  if (CurrentScreenMode() != 0 || columns != 80 || rows != 25) RaiseError(kIllegalFunctionCall);
}

void SetColour(int foreground) { SetColour(foreground, State().background); }

void SetColour(int foreground, int background) {
  int mode = CurrentScreenMode();
  int maxForeground = mode == 0 ? 31 : (mode == 12 ? 15 : 255);
  int maxBackground = mode == 13 ? 255 : 15;
  if (foreground < 0 || foreground > maxForeground || background < 0 || background > maxBackground) {
    RaiseError(kIllegalFunctionCall);
  }
  State().foreground = foreground;
  State().background = background;
}

void ClearScreen() { ClearAll(); }

void LocateText(int row, int column) {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  int lastRow = s.softKeysShown ? g.textRows - 1 : g.textRows;
  if (row < 1 || row > lastRow || column < 1 || column > g.textColumns) RaiseError(kIllegalFunctionCall);
  s.cursorRow = row - 1;
  s.cursorColumn = column - 1;
  s.pastBottom = false;
}

void PrintText(std::string_view text, LineEnd lineEnd) {
  ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  for (char c : text) {
    if (s.cursorColumn >= g.textColumns) NewLine();
    if (!s.pastBottom) PutCell(s.cursorRow, s.cursorColumn, static_cast<std::uint8_t>(c), s.foreground, s.background);
    ++s.cursorColumn;
  }
  if (lineEnd == LineEnd::With) NewLine();
  MarkScreenChanged();
}

void SetSoftKeyLabel(int key, std::string_view label) {
  if (key < 1 || key > kSoftKeyCount) RaiseError(kIllegalFunctionCall);
  ScreenState& s = State();
  s.softKeyLabels[key - 1] = std::string(label);
  if (s.softKeysShown) {
    DrawSoftKeys();
    MarkScreenChanged();
  }
}

void ShowSoftKeys(bool on) {
  ScreenState& s = State();
  if (on == s.softKeysShown) return;
  s.softKeysShown = on;
  if (on) {
    // The cursor cannot stay on the row the soft keys now take.
    s.cursorRow = std::min(s.cursorRow, LastScrollRow());
    DrawSoftKeys();
  } else {
    BlankRow(s.geometry->textRows - 1, s.background);
  }
  MarkScreenChanged();
}

int CurrentScreenMode() { return State().geometry->mode; }
const ModeGeometry& CurrentGeometry() { return *State().geometry; }
int TextCursorRow() { return State().cursorRow + 1; }
int TextCursorColumn() { return std::min(State().cursorColumn, State().geometry->textColumns - 1) + 1; }
bool TextCursorPastBottom() { return State().pastBottom; }
int ForegroundColour() { return State().foreground; }
int BackgroundColour() { return State().background; }
bool SoftKeysShown() { return State().softKeysShown; }

std::span<std::uint8_t> ScreenPixels() { return State().pixels; }

const std::array<Rgb, 256>& ScreenPalette() {
  return CurrentScreenMode() == 13 ? VgaDefaultPalette() : SixteenColourPalette();
}

std::uint8_t TextCellCharacter(int row, int column) {
  const ScreenState& s = State();
  const ModeGeometry& g = *s.geometry;
  if (row < 1 || row > g.textRows || column < 1 || column > g.textColumns) RaiseError(kIllegalFunctionCall);
  return s.cells[(row - 1) * g.textColumns + (column - 1)];
}

ScreenCopy::ScreenCopy() = default;
ScreenCopy::~ScreenCopy() = default;
ScreenCopy::ScreenCopy(ScreenCopy&&) noexcept = default;
ScreenCopy& ScreenCopy::operator=(ScreenCopy&&) noexcept = default;

namespace {

// PackBits: a count byte n below 128 is followed by n + 1 bytes as they are;
// one of 129 or more by one byte that stands 257 - n times.
void PackRuns(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to) {
  to.clear();
  std::size_t at = 0;
  const std::size_t size = from.size();
  while (at < size) {
    std::size_t run = 1;
    while (at + run < size && run < 128 && from[at + run] == from[at]) ++run;
    if (run >= 3) {
      to.push_back(static_cast<std::uint8_t>(257 - run));
      to.push_back(from[at]);
      at += run;
      continue;
    }
    // Bytes as they are, up to the next run of three.
    std::size_t literal = 0;
    while (at + literal < size && literal < 128) {
      const std::size_t i = at + literal;
      if (i + 2 < size && from[i] == from[i + 1] && from[i] == from[i + 2]) break;
      ++literal;
    }
    to.push_back(static_cast<std::uint8_t>(literal - 1));
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
              from.begin() + static_cast<std::ptrdiff_t>(at + literal));
    at += literal;
  }
  to.shrink_to_fit();
}

void UnpackRuns(const std::vector<std::uint8_t>& from, std::vector<std::uint8_t>& to, std::size_t size) {
  to.resize(size);
  std::uint8_t* out = to.data();
  for (std::size_t at = 0; at < from.size();) {
    const std::uint8_t count = from[at++];
    if (count < 128) {
      std::memcpy(out, &from[at], count + 1u);
      out += count + 1u;
      at += count + 1u;
    } else {
      std::memset(out, from[at++], 257u - count);
      out += 257u - count;
    }
  }
}

}  // namespace

void ScreenCopy::Take() {
  if (!state_) state_ = std::make_unique<ScreenState>();
  *state_ = State();
  std::vector<std::uint8_t>().swap(packed_);
  unpackedSize_ = 0;
}

void ScreenCopy::Pack() {
  if (!state_ || unpackedSize_ != 0) return;
  unpackedSize_ = state_->pixels.size();
  PackRuns(state_->pixels, packed_);
  std::vector<std::uint8_t>().swap(state_->pixels);
}

std::size_t ScreenCopy::PixelBytes() const {
  if (!state_) return 0;
  return unpackedSize_ != 0 ? packed_.size() : state_->pixels.size();
}

// The soft-key line is the program's, not the picture's: its labels and whether
// it is shown stay as they are now.
void ScreenCopy::PutBack() const {
  ScreenState& s = State();
  const std::uint64_t version = s.version;
  std::string labels[kSoftKeyCount];
  std::move(std::begin(s.softKeyLabels), std::end(s.softKeyLabels), std::begin(labels));
  const bool shown = s.softKeysShown;
  if (unpackedSize_ != 0) {
    // The pixels come from the packed runs, into the screen's own memory.
    std::vector<std::uint8_t> pixels = std::move(s.pixels);
    s = *state_;
    s.pixels = std::move(pixels);
    UnpackRuns(packed_, s.pixels, unpackedSize_);
  } else {
    s = *state_;
  }
  std::move(std::begin(labels), std::end(labels), std::begin(s.softKeyLabels));
  s.softKeysShown = shown;
  s.version = version;
  MarkScreenChanged();
}

bool ScreenCopy::Empty() const { return state_ == nullptr; }

int ScreenCopy::Mode() const { return state_->geometry->mode; }

bool ScreenCopy::SameStartNow() const {
  const ScreenState& s = State();
  if (s.softKeysShown != state_->softKeysShown) return false;
  // Hidden, the labels are drawn nowhere.
  return !s.softKeysShown ||
         std::equal(std::begin(s.softKeyLabels), std::end(s.softKeyLabels), std::begin(state_->softKeyLabels));
}

std::uint64_t ScreenVersion() { return State().version; }
void MarkScreenChanged() { ++State().version; }

}  // namespace pxm
