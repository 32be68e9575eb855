// The real SDL2 window under test: a fixture that starts the programs on a
// virtual X server of their own, finds their window, types into it with xdotool
// and takes screenshots with ImageMagick's import. Each of those runs as a child
// process that is stopped when it goes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/children.h"
#include "tests/support/files.h"
#include "tests/support/folders.h"
#include "tests/support/images.h"
#include "tests/support/programs.h"

namespace pxm::test {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    screen_ = std::make_unique<VirtualScreen>(dir_ / "xvfb.log");
    ASSERT_TRUE(screen_->Ready()) << "Xvfb did not start: " << ReadFileBytes(dir_ / "xvfb.log");
  }

  // Starts pxnew (or another program) in the window, in the test's folder; its
  // output goes to LOG.out and LOG.err there.
  std::unique_ptr<Child> StartCreator(std::vector<EnvChange> extraEnv = {}, const char* program = PXNEW_PATH,
                                      const std::string& log = "pxnew", std::vector<std::string> args = {}) {
    ChildOptions options;
    options.argv = {program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.workDir = dir_.path();
    options.outFile = dir_ / (log + ".out");
    options.errFile = dir_ / (log + ".err");
    options.env = {{"DISPLAY", screen_->Name()},
                   {"PXM_DISPLAY", std::nullopt},
                   {"PXM_SNAPSHOT", std::nullopt},
                   {"SDL_VIDEODRIVER", std::nullopt},
                   {"WAYLAND_DISPLAY", std::nullopt},
                   {"PXM_WINDOW_TRACE", "1"},
                   {"SDL_AUDIODRIVER", "dummy"},
                   // Mesa and D-Bus keep memory to the end; the program's own leaks are
                   // found by the headless tests.
                   {"ASAN_OPTIONS", "detect_leaks=0"}};
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    return std::make_unique<Child>(options);
  }

  // Openbox on the virtual screen, given a moment to take it over.
  std::unique_ptr<Child> StartWindowManager() {
    ChildOptions manager;
    manager.argv = {"openbox"};
    manager.workDir = dir_.path();
    manager.env = {{"DISPLAY", screen_->Name()}};
    manager.errFile = dir_ / "openbox.log";
    auto child = std::make_unique<Child>(manager);
    std::this_thread::sleep_for(500ms);
    return child;
  }

  // The window maps before anything is drawn; keys and screenshots wait for the
  // line the window writes when its first frame is on the screen.
  bool WaitForFirstFrame(Child& program, const std::string& log = "pxnew") {
    const auto deadline = Clock::now() + 30s;
    while (Clock::now() < deadline) {
      if (ReadFileBytes(dir_ / (log + ".err")).find("pixmora: first frame presented") != std::string::npos) {
        return true;
      }
      if (program.Wait(0s)) return false;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  // pxedit in the window on BILD.PXM in the test's folder, given the banner's
  // key, the name and the keys before the picture, then a point at the cursor's
  // start (0,0 in colour 1); window is set to its window. Null when a step failed.
  std::unique_ptr<Child> StartEditorAndDrawAPoint(std::string& window) {
    std::unique_ptr<Child> program = StartCreator({}, PXEDIT_PATH, "pxedit");
    if (!WaitForFirstFrame(*program, "pxedit")) {
      ADD_FAILURE() << "no first frame: " << ReadFileBytes(dir_ / "pxedit.err");
      return nullptr;
    }
    window = FocusCreatorWindow("pxedit");
    if (window.empty() || !Type("xbild") || !Keys({"Return"}) || !Type("xxx") || !Keys({"space"})) {
      ADD_FAILURE() << "the editor's window took no keys";
      return nullptr;
    }
    return program;
  }

  // True once the work file holds the bytes, within 20 seconds.
  bool WaitForWorkFile(const std::string& bytes) {
    const auto deadline = Clock::now() + 20s;
    while (ReadFileBytes(dir_ / "NEWLINE.DAT") != bytes && Clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    return ReadFileBytes(dir_ / "NEWLINE.DAT") == bytes;
  }

  // Runs a tool on the virtual screen; its standard output, or nullopt when it failed.
  std::optional<std::string> Tool(std::vector<std::string> argv) {
    ChildOptions options;
    options.argv = std::move(argv);
    options.workDir = dir_.path();
    options.outFile = dir_ / "tool.out";
    options.errFile = dir_ / "tool.err";
    options.env = {{"DISPLAY", screen_->Name()}};
    Child tool(options);
    std::optional<int> status = tool.Wait(15s);
    if (status != 0) return std::nullopt;
    return ReadFileBytes(dir_ / "tool.out");
  }

  // The creator's window, given the keyboard focus: without a window manager
  // keys would otherwise go to whatever window the pointer is over. It is found
  // by its class: xdotool cannot read a title in UTF-8.
  std::string FocusCreatorWindow(const std::string& program = "pxnew") {
    std::optional<std::string> found = Tool({"xdotool", "search", "--sync", "--class", program});
    if (!found || found->empty()) return "";
    std::string window = found->substr(0, found->find('\n'));
    if (!Tool({"xdotool", "windowfocus", window})) return "";
    return window;
  }

  // 12 ms between keys is reliable. Only characters on the keyboard map are
  // typed: for any other xdotool maps a spare key for a moment and unmaps it
  // again before a program still busy echoing the last key has read it.
  bool Type(const std::string& text) { return Tool({"xdotool", "type", "--delay", "12", text}).has_value(); }
  bool Keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"xdotool", "key", "--delay", "12"});
    return Tool(std::move(names)).has_value();
  }

  // The whole desktop, or one window by its id; kept as NAME.png in the test's folder.
  std::optional<RgbImage> Screenshot(const std::string& name, const std::string& window = "root") {
    const fs::path file = dir_ / (name + ".png");
    if (!Tool({"import", "-window", window, file.string()})) return std::nullopt;
    return ReadPng(file);
  }

  ScratchDir dir_{"window"};
  std::unique_ptr<VirtualScreen> screen_;
};

}  // namespace pxm::test
