// F1: a short guide to the keys on the text screen, then the picture again.
#pragma once

namespace pxm {

void ShowHelp();

}  // namespace pxm
