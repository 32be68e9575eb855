// The replacements in progress, as a signal handler must see them: a table of
// fixed slots, filled and emptied with the end signals held, that the handler
// reads without a lock or an allocation. A switch-off (SIGTERM, SIGINT, SIGHUP)
// removes named temporaries and puts the old bytes of targets written in place
// back before the program ends.
#pragma once

#include <cstddef>
#include <string>

namespace pxm {

// A named temporary to remove, or old bytes to put back into a target written
// in place and then its copy beside it (name, when there is one) to remove.
enum class LiveKind : int { kNamedTemporary = 1, kWrittenInPlace = 2 };

// Adds one to the table; returns its slot, or -1 when it goes unguarded. name
// and bytes must live until the slot is removed.
int AddLive(LiveKind kind, int fd, const std::string& name, const std::string& bytes);
// Empties the slot (nothing when -1) and sets it to -1.
void RemoveLive(int& slot);

// Puts old bytes back into a target written in place. They fit in the blocks the
// file held before, so even a full disk takes them. Safe in a signal handler.
// Returns true once they are on the disk.
bool RestoreBytes(int fd, const char* bytes, std::size_t size);

// For a signal handler: removes the named temporaries of every replacement in
// progress and puts the old bytes of targets written in place back, then
// removes their copies. Uses only calls that are safe in a signal handler.
void DropReplacementsInSignalHandler();

}  // namespace pxm
