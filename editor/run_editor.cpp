#include "editor/run_editor.h"

#include <new>
#include <stdexcept>

#include "editor/error_report.h"
#include "editor/start_up.h"
#include "editor/work_file.h"
#include "services/errors.h"
#include "services/program_end.h"

namespace pxm {

void RunEditor() {
  // The report is armed before the banner, so every failure from here on, of the
  // screen, the keyboard or a file, ends in it.
  try {
    ShowBanner();
    AskPictureName();
    CheckPictureHeader();
    LoadPicture();
    StartEditing();
  } catch (const RuntimeError& error) {
    ErrorReport(error.code());
  } catch (const std::bad_alloc&) {
    ErrorReport(kOutOfMemory);
  } catch (const std::length_error&) {
    ErrorReport(kOutOfStringSpace);
  }
}

}  // namespace pxm
