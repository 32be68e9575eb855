// Our own key codes: a key is one code page 437 character, or an extended key
// given as NUL plus its scan code, as the DOS keyboard delivers them.
#pragma once

#include <cstdint>
#include <string_view>

namespace pxm {

namespace scan {
constexpr std::uint8_t kF1 = 59;  // F1 to F10 are 59 to 68
constexpr std::uint8_t kF10 = 68;
constexpr std::uint8_t kHome = 71;
constexpr std::uint8_t kUp = 72;
constexpr std::uint8_t kPgUp = 73;
constexpr std::uint8_t kLeft = 75;
constexpr std::uint8_t kRight = 77;
constexpr std::uint8_t kEnd = 79;
constexpr std::uint8_t kDown = 80;
constexpr std::uint8_t kPgDn = 81;
constexpr std::uint8_t kIns = 82;
constexpr std::uint8_t kDel = 83;
}  // namespace scan

namespace ascii {
constexpr std::uint8_t kBackspace = 8;
// Ctrl+Y and Ctrl+Z, as the PC keyboard gives them.
constexpr std::uint8_t kCtrlY = 25;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
}  // namespace ascii

// The keys as PollKey and ReadKeys return them: one character, or for an
// extended key NUL followed by the scan code.
namespace key {
inline constexpr std::string_view kLeft{"\0K", 2};
inline constexpr std::string_view kRight{"\0M", 2};
inline constexpr std::string_view kUp{"\0H", 2};
inline constexpr std::string_view kDown{"\0P", 2};
inline constexpr std::string_view kEnter = "\r";
inline constexpr std::string_view kEsc = "\x1b";
inline constexpr std::string_view kTab = "\t";
inline constexpr std::string_view kSpace = " ";
inline constexpr std::string_view kCtrlY = "\x19";
inline constexpr std::string_view kCtrlZ = "\x1a";
}  // namespace key
static_assert(key::kLeft[1] == scan::kLeft && key::kRight[1] == scan::kRight && key::kUp[1] == scan::kUp &&
              key::kDown[1] == scan::kDown);
static_assert(key::kEnter[0] == ascii::kEnter && key::kEsc[0] == ascii::kEsc && key::kTab[0] == ascii::kTab);
static_assert(key::kCtrlY[0] == ascii::kCtrlY && key::kCtrlZ[0] == ascii::kCtrlZ);

struct KeyPress {
  bool extended = false;  // true: NUL plus scanCode
  std::uint8_t code = 0;  // the character, or the scan code
};

// The number (1-10) of a function key press, 0 for any other key.
int FunctionKeyNumber(const KeyPress& key);

}  // namespace pxm
