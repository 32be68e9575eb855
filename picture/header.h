// The eight header lines of a picture file.
#pragma once

#include <string>

namespace pxm {

struct PictureHeader {
  std::string creationDate;
  std::string creationTime;
  std::string title;
  std::string description;
  float screenMode = 0;
};

// Reads lines 1 to 8 from a channel open for input at the start of a file: lines
// 1 to 3 are dropped, 4 to 7 read whole, line 8 as a number field. The channel
// then stands at the first record.
PictureHeader ReadPictureHeader(int channel);

}  // namespace pxm
