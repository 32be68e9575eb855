// libFuzzer target for the editor's key loop: each input is one editing session
// (key_session.h says how its bytes become a start picture, a QuickMove step and
// key presses). A session that breaks one of the checks after it aborts with
// the reason; a crash, a sanitizer report, a leak or a hang is reported by the
// fuzzer itself.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_folder.h"
#include "key_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string& folder = pxm::fuzz::FuzzFolder("pxm-keys");
  // An input of no known alphabet means nothing; -1 keeps it out of the corpus.
  if (pxm::fuzz::AlphabetOf(data, size).empty()) return -1;
  std::string fault = pxm::fuzz::RunKeySession(data, size, folder);
  if (!fault.empty()) {
    std::fprintf(stderr, "fuzz_keys: %s\n", fault.c_str());
    std::abort();
  }
  return 0;
}
