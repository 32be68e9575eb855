// The page's one program: the editor or the creator, as the page asks, in the
// folder the page keeps in the browser's storage.
#include <string_view>

#include "creator/create_picture.h"
#include "display/display.h"
#include "editor/run_editor.h"

int main(int argc, char** argv) {
  const std::string_view program = argc > 1 ? argv[1] : "pxedit";
  if (program == "pxnew") {
    pxm::StartDisplay("pxnew");
    pxm::RunCreator();
  }
  pxm::StartDisplay("pxedit");
  pxm::RunEditor();
}
