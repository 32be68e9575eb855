// pxrender --outdir: many pictures to PNG files in one run, on several cores.
#pragma once

#include <string>
#include <vector>

namespace pxm {

// The processor cores this process may run on.
int DefaultJobs();

// Writes each picture to folder/NAME.png (NAME: its file name without the
// extension), byte for byte the PNG a single run writes, with jobs pictures at a
// time. A picture that fails is reported on standard error as a single run
// reports it, and the others go on. Returns the exit status: 0 when every PNG is
// written and on the disk, 1 when any failed, 2 for names that would collide.
int ExportBatch(const std::vector<std::string>& pictures, const std::string& folder, int scale, int jobs);

}  // namespace pxm
