/*
 * Derives the display's title afresh from the shared editor state on each call.
 */
#include "editor/window_title.h"

#include "editor/editor_state.h"
#include "services/codepage.h"
#include "services/display_backend.h"

namespace pxm {

std::string EditorTitle() {
  std::string title = "Pixmora-Editor";
  // Without a file name no star appears either, even when isSaved is 0.
  if (editor.fileName.empty()) return title;
  title += " – ";
  if (editor.isSaved == 0) title += "*";
  return title + Utf8FromCp437(editor.fileName);
}

void ShowEditorTitle() { SetDisplayTitle(EditorTitle()); }

}  // namespace pxm
