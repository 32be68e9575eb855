// The keywords of the records, as the programs write them. A keyword is read
// back with its letters A to Z lower-cased, so the renderer matches the lower
// form of each.
#pragma once

#include <string_view>

namespace pxm::keyword {

inline constexpr std::string_view kLine = "L";
inline constexpr std::string_view kFill = "P";
inline constexpr std::string_view kCircle = "E";
inline constexpr std::string_view kPoint = "set";
inline constexpr std::string_view kText = "t";
inline constexpr std::string_view kEnd = "end";

// The forms the renderer compares a lower-cased keyword with.
inline constexpr std::string_view kLineMatch = "l";
inline constexpr std::string_view kFillMatch = "p";
inline constexpr std::string_view kCircleMatch = "e";
inline constexpr std::string_view kPointMatch = kPoint;
inline constexpr std::string_view kTextMatch = kText;
inline constexpr std::string_view kEndMatch = kEnd;

// The flags of a line record.
inline constexpr std::string_view kYes = "j";
inline constexpr std::string_view kNo = "n";

}  // namespace pxm::keyword
