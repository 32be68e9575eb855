// The eight header lines of a picture file.
#pragma once

#include <string>
#include <string_view>

namespace pxm {

struct PictureHeader {
  std::string creationDate;
  std::string creationTime;
  std::string title;
  std::string description;
  float screenMode = 0;
};

// What the first field of line 1 says about a file.
enum class PictureKind { Pixmora10, WrongVersion, Foreign };

// "PXM10" exactly is a picture this toolkit reads; any other field beginning
// with "PXM" is another version; anything else is not a picture file.
PictureKind ClassifyFirstField(std::string_view field);

// Reads lines 1 to 8 from a channel open for input at the start of a file: lines
// 1 to 3 are dropped, 4 to 7 read whole, line 8 as a number field. The channel
// then stands at the first record.
PictureHeader ReadPictureHeader(int channel);

}  // namespace pxm
