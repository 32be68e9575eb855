// pxrender: turns a picture file into a PNG without opening a display.
#pragma once

namespace pxm {

// The whole program: exit status 0 when the PNG was written, 1 for a file that
// is not a readable picture or any error while reading, drawing or writing, and
// 2 for a wrong call. Messages go to standard error in UTF-8.
int RunPxrender(int argc, char** argv);

}  // namespace pxm
