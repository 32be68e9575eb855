/*
 * Tracks file replacements in progress in a fixed table shared with the signal handler. AddLive
 * arms the handler on its first call, fills the first free slot and returns its index, which
 * RemoveLive takes to free it. In between, a switch-off walks the table and treats each entry by
 * its kind.
 */
#include "files/live_replacements.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>

#include "files/file_replacement.h"
#include "program/program_end.h"

namespace pxm {
namespace {

constexpr int kFree = 0;

struct LiveReplacement {
  std::atomic<int> kind{kFree};
  int fd = -1;
  std::array<char, 4096> name{};
  const char* bytes = nullptr;
  std::size_t size = 0;
};
std::array<LiveReplacement, 32> liveReplacements;

}  // namespace

int AddLive(LiveKind kind, int fd, const std::string& name, const std::string& bytes) {
  // A switch-off from now on must undo what the table holds.
  static const bool undoArmed = (OnSwitchOff(DropReplacementsInSignalHandler), true);
  (void)undoArmed;
  EndSignalsHeld held;
  for (std::size_t slot = 0; slot < liveReplacements.size(); ++slot) {
    LiveReplacement& live = liveReplacements[slot];
    if (live.kind.load() != kFree) continue;
    // The terminator needs a byte too, so 4095 bytes is the longest name that fits.
    if (name.size() >= live.name.size()) return -1;
    live.fd = fd;
    std::memcpy(live.name.data(), name.c_str(), name.size() + 1);
    live.bytes = bytes.data();
    live.size = bytes.size();
    // Stored last, so the handler skips the slot until its other fields are complete.
    live.kind.store(static_cast<int>(kind));
    return static_cast<int>(slot);
  }
  // More replacements at once than any program makes: this one goes unguarded.
  return -1;
}

void RemoveLive(int& slot) {
  if (slot < 0) return;
  liveReplacements[static_cast<std::size_t>(slot)].kind.store(kFree);
  slot = -1;
}

bool RestoreBytes(int fd, const char* bytes, std::size_t size) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  if (WriteAllBytes(fd, bytes, size) != 0) return false;
  // Cuts off what a longer new version left past the old bytes.
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) return false;
  return ::fsync(fd) == 0;
}

void DropReplacementsInSignalHandler() {
  for (LiveReplacement& live : liveReplacements) {
    const int kind = live.kind.load();
    if (kind == static_cast<int>(LiveKind::kNamedTemporary)) ::unlink(live.name.data());
    // The copy goes only once the old bytes are synced; if restoring fails, it stays.
    if (kind == static_cast<int>(LiveKind::kWrittenInPlace) && RestoreBytes(live.fd, live.bytes, live.size) &&
        live.name[0] != '\0') {
      ::unlink(live.name.data());
    }
  }
}

}  // namespace pxm
