// One generation of a file kept under a second name, as cheaply as the file
// system allows: a hard link, not a copy, so keeping even a large file costs a
// few calls and no data.
#pragma once

#include <string>

namespace pxm {

// Gives the file under name the second name backup in place of whatever backup
// held: it is linked under a temporary name beside backup and renamed over it, so
// backup is at every moment the older file or the newer one, never missing. No
// byte is copied or synced: the file keeps the bytes it had, as safe on the disk
// as they were under their first name (a sync would cost a commit of the file
// system's journal, milliseconds). The caller syncs the folder afterwards. The
// temporary name is fixed: the caller holds a lock that keeps every other
// program of ours out of the folder. A file system without hard links gets a
// copy instead. Returns 0, or the error table's code.
int KeepAsBackup(const std::string& name, const std::string& backup);

}  // namespace pxm
