/*
 * Holds one flag for the whole program, so several notes before a take yield a single true.
 */
#include "files/written_files.h"

namespace pxm {
namespace {

bool filesWritten = false;

}  // namespace

void NoteFilesWritten() { filesWritten = true; }

bool TakeFilesWritten() {
  const bool written = filesWritten;
  filesWritten = false;
  return written;
}

}  // namespace pxm
