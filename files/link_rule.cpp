// The walk holds each folder open (O_PATH) while it looks at the next name in
// it, so the folder a link is judged by is the one the link lies in, whatever is
// renamed meanwhile. A link's target is put in front of the names still to walk,
// from the folder the link lies in or, for an absolute one, from the root.
#include "files/link_rule.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <utility>

#include "services/errors.h"

namespace pxm {
namespace {

constexpr int kMaxLinks = 40;

// The kernel's rule for one link in the folder open as folderFd.
bool MayFollow(const struct stat& link, int folderFd) {
  struct stat folder {};
  if (::fstat(folderFd, &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

void PushNamesInFront(std::deque<std::string>& names, const std::filesystem::path& path) {
  std::deque<std::string> front;
  for (const auto& part : path.relative_path()) front.push_back(part.string());
  names.insert(names.begin(), front.begin(), front.end());
}

// A folder of the walk, its path (without links) and its open descriptor.
class WalkFolder {
 public:
  explicit WalkFolder(bool root) : path_(root ? "/" : "") { fd_ = ::open(root ? "/" : ".", kFlags); }
  WalkFolder(const WalkFolder&) = delete;
  WalkFolder& operator=(const WalkFolder&) = delete;
  ~WalkFolder() {
    if (fd_ >= 0) ::close(fd_);
  }

  int fd() const { return fd_; }
  int Release() { return std::exchange(fd_, -1); }
  std::filesystem::path path() const { return path_.empty() ? "." : path_; }
  std::filesystem::path Beside(const std::string& name) const {
    return path_.empty() ? std::filesystem::path(name) : path_ / name;
  }

  // Steps into name (a folder, or ".."); false when it cannot be opened.
  bool Enter(const std::string& name) {
    int next = ::openat(fd_, name.c_str(), kFlags | O_NOFOLLOW);
    if (next < 0) return false;
    ::close(fd_);
    fd_ = next;
    // The path holds no link, so ".." is its parent by name, too.
    if (name != "..") {
      path_ = Beside(name);
    } else if (path_.empty() || path_.filename() == "..") {
      path_ = Beside("..");
    } else if (path_ != "/") {
      path_ = path_.parent_path();
    }
    return true;
  }

 private:
  static constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  std::filesystem::path path_;
  int fd_ = -1;
};

std::filesystem::path WithRest(std::filesystem::path path, const std::deque<std::string>& names) {
  for (const std::string& name : names) path /= name;
  return path;
}

// Hands on the walk's folder with the names still to go in it: through the
// held folder where /proc shows it, or else by its plain path.
void HoldFolder(WalkFolder& folder, const std::deque<std::string>& names, HeldPath& target) {
  if (!ProcFdAvailable()) {
    std::filesystem::path plain = names.empty() ? folder.path() : folder.Beside(names.front());
    for (std::size_t index = 1; index < names.size(); ++index) plain /= names[index];
    target.Hold(-1, plain.string());
    return;
  }
  // "." keeps a path that names the folder itself off the /proc link.
  std::filesystem::path held = "/proc/self/fd/" + std::to_string(folder.fd());
  held = names.empty() ? held / "." : WithRest(held, names);
  target.Hold(folder.Release(), held.string());
}

}  // namespace

bool ProcFdAvailable() {
#ifdef __EMSCRIPTEN__
  // The page's file system shows /proc/self/fd, but its entries are no
  // folders a name can be looked up in; a browser's folder has one user only.
  return false;
#else
  static const bool available = ::access("/proc/self/fd", X_OK) == 0;
  return available;
#endif
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

HeldPath::HeldPath(HeldPath&& other) noexcept
    : folderFd_(std::exchange(other.folderFd_, -1)), path_(std::move(other.path_)) {}

HeldPath& HeldPath::operator=(HeldPath&& other) noexcept {
  if (this != &other) {
    Release();
    folderFd_ = std::exchange(other.folderFd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

void HeldPath::Hold(int folderFd, std::string path) {
  Release();
  folderFd_ = folderFd;
  path_ = std::move(path);
}

void HeldPath::Release() {
  if (folderFd_ >= 0) ::close(folderFd_);
  folderFd_ = -1;
  path_.clear();
}

int FollowUserLinks(const std::string& path, HeldPath& target) {
  std::deque<std::string> names;
  PushNamesInFront(names, path);
  auto folder = std::make_unique<WalkFolder>(std::filesystem::path(path).is_absolute());
  // Where the walk cannot go on (a folder it may not search, a name missing on
  // the way), the rest is left to the call that uses the path, which says why.
  if (folder->fd() < 0) {
    target.Hold(-1, path);
    return 0;
  }
  for (int links = 0; !names.empty();) {
    const std::string name = names.front();
    names.pop_front();
    if (name.empty() || name == ".") continue;
    struct stat info {};
    if (::fstatat(folder->fd(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      names.push_front(name);
      HoldFolder(*folder, names, target);
      return 0;
    }
    if (S_ISLNK(info.st_mode)) {
      if (++links > kMaxLinks) return kPathFileAccessError;
      if (!MayFollow(info, folder->fd())) return kPermissionDenied;
      std::string linked(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 4095) + 1, '\0');
      ssize_t length = ::readlinkat(folder->fd(), name.c_str(), linked.data(), linked.size());
      if (length < 0 || static_cast<std::size_t>(length) >= linked.size()) return kPathFileAccessError;
      linked.resize(static_cast<std::size_t>(length));
      PushNamesInFront(names, linked);
      if (std::filesystem::path(linked).is_absolute()) {
        folder = std::make_unique<WalkFolder>(true);
        if (folder->fd() < 0) return kPathFileAccessError;
      }
      continue;
    }
    if (names.empty() || !S_ISDIR(info.st_mode) || !folder->Enter(name)) {
      names.push_front(name);
      HoldFolder(*folder, names, target);
      return 0;
    }
  }
  // The path ended on a folder (or was one): it names that folder.
  HoldFolder(*folder, names, target);
  return 0;
}

int ResolveName(const std::string& path, NameFrom from, HeldPath& target) {
  if (from == NameFrom::kUser) return FollowUserLinks(path, target);
  target.Hold(-1, path);
  return 0;
}

}  // namespace pxm
