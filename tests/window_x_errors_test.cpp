// A request of the window's that the X server refuses. Any client may free a
// resource it can name, so the test frees the graphics contexts of the editor's
// connection, and the editor's next picture fails with BadGC. Such an error
// must cost no more than what it was to show: the editor keeps taking keys and
// recording them, and ends through its own exit dialogue. Xlib's own handler
// would end the program by exit() from inside Xlib, whose clean-up then closed
// the window a second time through the connection Xlib was still handling, and
// the program hung or crashed.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "tests/support/files.h"
#include "tests/support/pictures.h"
#include "tests/support/window.h"

namespace pxm::test {
namespace {

class WindowXErrorTest : public WindowTest {
 protected:
  // Frees, through a connection of the test's own, every graphics context among
  // the first resources of the client that made the window.
  bool FreeGraphicsContextsOf(const std::string& window) {
    xcb_connection_t* connection = xcb_connect(screen_->Name().c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
      xcb_disconnect(connection);
      return false;
    }
    const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(window));
    const std::uint32_t base = id & ~xcb_get_setup(connection)->resource_id_mask;
    // Names that are no graphics context fail in the test's own connection.
    for (std::uint32_t n = 0; n < 256; ++n) xcb_free_gc(connection, base + n);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return true;
  }
};

TEST_F(WindowXErrorTest, ARefusedRequestLeavesTheEditorWorking) {
  const std::string picture = PictureHeaderBytes("Haus");
  // The cursor starts at 0,0 in colour 1.
  const std::string onePoint = picture + CrLfLines({"set", " 0 ", " 0 ", " 1 "});
  const std::string twoPoints = onePoint + CrLfLines({"set", " 1 ", " 0 ", " 1 "});
  WriteFileBytes(dir_ / "BILD.PXM", picture);
  std::string window;
  std::unique_ptr<Child> program = StartEditorAndDrawAPoint(window);
  ASSERT_TRUE(program);
  ASSERT_TRUE(WaitForWorkFile(onePoint));

  ASSERT_TRUE(FreeGraphicsContextsOf(window));
  ASSERT_TRUE(Keys({"Right", "space"}));
  EXPECT_TRUE(WaitForWorkFile(twoPoints)) << ReadFileBytes(dir_ / "pxedit.err");
  // Leaving without saving.
  ASSERT_TRUE(Keys({"Escape"}));
  ASSERT_TRUE(Type("n"));
  ASSERT_TRUE(Keys({"Return"}));
  const std::optional<int> status = program->Wait(20s);
  const std::string errors = ReadFileBytes(dir_ / "pxedit.err");
  EXPECT_EQ(status, 0) << errors;
  EXPECT_NE(errors.find("Der X-Server meldet: BadGC"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("X Error of failed request"), std::string::npos) << errors;
  EXPECT_EQ(ReadFileBytes(dir_ / "BILD.PXM"), picture);
}

}  // namespace
}  // namespace pxm::test
