#include "files/temporary_names.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <unordered_set>

#include "files/link_rule.h"

namespace pxm {
namespace {

constexpr char kTemporaryStart[] = ".pxm-";
constexpr std::size_t kTemporaryStartSize = sizeof kTemporaryStart - 1;
constexpr std::size_t kTemporaryNameSize = kTemporaryStartSize + 8 + 1 + 6;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string LettersOf(std::uint64_t value, int count) {
  std::string letters;
  for (int i = 0; i < count; ++i) {
    letters.push_back(kLetters[value % 62]);
    value = value / 62 ^ (value << 29);
  }
  return letters;
}

// FNV-1a of the target's name.
std::string NameLetters(const std::string& targetName) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : targetName) hash = (hash ^ c) * 0x100000001b3ull;
  return LettersOf(hash, 8);
}

bool AllLetters(const std::string& name, std::size_t from) {
  for (std::size_t i = from; i < name.size(); ++i) {
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  }
  return true;
}

// The stale names of a folder's targets: their temporaries, and ".NAME.XXXXXX"
// that earlier builds named after them. A name is looked up by the letters it
// holds, so a folder is read once however many targets it has.
class StaleNames {
 public:
  explicit StaleNames(const std::vector<std::string>& targetNames) {
    for (const std::string& name : targetNames) {
      letters_.insert(NameLetters(name));
      names_.insert(name);
    }
  }

  bool Matches(const std::string& name) const {
    constexpr std::size_t kMarkAt = kTemporaryStartSize + 8;
    if (name.size() == kTemporaryNameSize && name.starts_with(kTemporaryStart) && name[kMarkAt] == kTemporaryMark &&
        AllLetters(name, kMarkAt + 1)) {
      return letters_.contains(name.substr(kTemporaryStartSize, 8));
    }
    return name.size() > 8 && name[name.size() - 7] == '.' && AllLetters(name, name.size() - 6) &&
           names_.contains(name.substr(1, name.size() - 8));
  }

 private:
  std::unordered_set<std::string> letters_;
  std::unordered_set<std::string> names_;
};

}  // namespace

std::string TemporaryStem(const std::filesystem::path& target, char mark) {
  return (FolderOf(target) / (kTemporaryStart + NameLetters(target.filename().string()) + mark)).string();
}

std::string TemporaryNameBeside(const std::filesystem::path& target, char mark) {
  static std::uint64_t counter = 0;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t value = (static_cast<std::uint64_t>(::getpid()) << 32) ^ static_cast<std::uint64_t>(now.tv_nsec) ^
                        (++counter * 0x9E3779B97F4A7C15ull);
  return TemporaryStem(target, mark) + LettersOf(value, 6);
}

void RemoveStaleTemporaries(const std::filesystem::path& target) {
  RemoveStaleTemporariesOf(FolderOf(target), {target.filename().string()});
}

// Programs do not write one target at the same time, so a temporary name of a
// target seen here is dead.
void RemoveStaleTemporariesOf(const std::filesystem::path& folder, const std::vector<std::string>& targetNames) {
  const StaleNames staleNames(targetNames);
  const uid_t self = ::geteuid();
  std::error_code failure;
  for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end;
       entry.increment(failure)) {
    const std::string name = entry->path().filename().string();
    if (!name.starts_with(".")) continue;
    struct stat info {};
    if (staleNames.Matches(name) && ::lstat(entry->path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_uid == self) {
      ::unlink(entry->path().c_str());
    }
  }
}

}  // namespace pxm
