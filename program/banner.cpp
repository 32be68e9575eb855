/*
 * Paints a blank bar as wide as the screen, then overprints the title in its colours.
 */
#include "program/banner.h"

#include <string>

#include "services/codepage.h"
#include "services/screen.h"

namespace pxm {

void PrintBanner(std::string_view title, std::string_view purpose) {
  const int columns = CurrentGeometry().textColumns;
  SetColour(15, 1);
  // Nothing is located first: the cursor must already stand at the top left.
  PrintText(std::string(static_cast<std::size_t>(columns), ' '), LineEnd::Without);
  LocateText(1, 3);
  PrintText(title, LineEnd::Without);
  SetColour(7, 0);
  LocateText(3, 3);
  PrintText(purpose);
  LocateText(5, 3);
  PrintText("Bitte eine Taste drücken..."_cp, LineEnd::Without);
}

}  // namespace pxm
