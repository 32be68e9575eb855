// The names of temporaries and side copies. Both are named ".pxm-", eight
// letters drawn from the target's name, a mark, and six letters that differ from
// call to call: the name stays 20 bytes long whatever the target's, so every
// name the file system takes can be written, and the stale ones of one target
// are known without the others'. A temporary's mark is '-', a copy's '~'.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pxm {

constexpr char kTemporaryMark = '-';
constexpr char kCopyMark = '~';

// The name beside target without its six last letters, and a whole one whose
// last six letters differ from call to call and from process to process.
std::string TemporaryStem(const std::filesystem::path& target, char mark);
std::string TemporaryNameBeside(const std::filesystem::path& target, char mark);

// A kill in the moment between a new file's two names, or a rename and the
// unlink after it both failing, leaves a temporary; the next replacement of the
// same target removes it. Only plain files of the running user are removed: in
// a shared folder a name of the pattern may be anyone's. Copies of targets
// written in place are never removed here: after a kill such a copy may be the
// only whole one of its file.
void RemoveStaleTemporaries(const std::filesystem::path& target);
// The same for many targets of one folder (a batch's outputs, the programs'
// own files) in one look at the folder.
void RemoveStaleTemporariesOf(const std::filesystem::path& folder, const std::vector<std::string>& targetNames);

}  // namespace pxm
