#include "editor/run_editor.h"

#include <new>
#include <stdexcept>

#include "editor/dialogue_screen.h"
#include "editor/editor_state.h"
#include "editor/error_report.h"
#include "editor/key_loop.h"
#include "editor/start_up.h"
#include "editor/window_title.h"
#include "editor/work_file.h"
#include "program/program_end.h"
#include "services/errors.h"
#include "services/screen.h"

namespace pxm {

void RunEditor(const std::optional<std::string>& givenFileName) {
  // The report is armed before the banner, so every failure from here on, of the
  // screen, the keyboard or a file, ends in it.
  ReportMoment moment = givenFileName ? ReportMoment::kGivenPictureStart : ReportMoment::kWhileEditing;
  try {
    ShowEditorTitle();
    if (givenFileName) {
      // The name is the file's own, as it stands in its folder: saves go back to
      // that very file, so it is neither checked nor upper-cased as an entry is.
      EnterDialogueScreen();
      ClearScreen();
      editor.fileName = *givenFileName;
      CheckPictureHeader(StartPace::kAtOnce);
      LoadPicture(StartPace::kAtOnce);
    } else {
      ShowBanner();
      AskPictureName();
      CheckPictureHeader();
      LoadPicture();
    }
    PrepareEditing();
    moment = ReportMoment::kWhileEditing;
    RunKeyLoop();
  } catch (const RuntimeError& error) {
    ErrorReport(error.code(), moment);
  } catch (const std::bad_alloc&) {
    ErrorReport(kOutOfMemory, moment);
  } catch (const std::length_error&) {
    ErrorReport(kOutOfStringSpace, moment);
  }
}

}  // namespace pxm
