#include "storage/trusted_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <filesystem>
#include <string_view>
#include <vector>

#include "storage/internal/game_file_lookup.h"

namespace kelpo {
namespace {

constexpr int kMaxLinkHops = 40;
// How often a name may turn from a link back into a directory between two looks.
constexpr int kMaxFlips = 8;
constexpr int kPathFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// A directory open for walking, closed when replaced or gone.
class Step {
 public:
  explicit Step(int fd) : fd_(fd) {}
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  ~Step() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  void moveTo(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

void prependParts(std::deque<std::string>& parts, std::string_view path) {
  std::vector<std::string> split;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    split.emplace_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  parts.insert(parts.begin(), split.begin(), split.end());
}

// The directory a walk has reached, as a full path, for a message.
std::string placeOf(int fd) {
  std::error_code failed;
  const auto place = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failed);
  return failed ? std::string(".") : place.string();
}

std::string linkTarget(int directory, const std::string& name) {
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), target.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

EnteredDirectory enterTrustedDirectory(const std::string& path) {
  EnteredDirectory result;
  if (path.empty()) return {ENOENT, {}, {}};  // as chdir("") says
  const bool absolute = path.starts_with('/');
  Step at(::open(absolute ? "/" : ".", kPathFlags));
  if (at.fd() < 0) return {errno, {}, {}};
  std::deque<std::string> parts;
  prependParts(parts, path);
  int hops = 0;
  int flips = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.front());
    parts.pop_front();
    if (part.empty() || part == ".") continue;
    if (const int next = ::openat(at.fd(), part.c_str(), kPathFlags); next >= 0) {
      at.moveTo(next);
      continue;
    }
    const int error = errno;
    struct stat status {};
    if ((error != ENOTDIR && error != ELOOP) ||
        ::fstatat(at.fd(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return {error, {}, {}};
    }
    if (!S_ISLNK(status.st_mode)) {
      // A directory again since the open, or no directory at all: look once more.
      if (S_ISDIR(status.st_mode) && ++flips <= kMaxFlips) {
        parts.push_front(part);
        continue;
      }
      return {ENOTDIR, {}, {}};
    }
    const std::string target = linkTarget(at.fd(), part);
    if (!ownedByUserOrRoot(status)) {
      const std::filesystem::path here(placeOf(at.fd()));
      const std::filesystem::path leadsTo =
          target.starts_with('/') ? std::filesystem::path(target) : here / target;
      return {0, (here / part).string(), leadsTo.lexically_normal().string()};
    }
    if (target.empty() || ++hops > kMaxLinkHops) return {target.empty() ? EIO : ELOOP, {}, {}};
    if (target.starts_with('/')) {
      const int root = ::open("/", kPathFlags);
      if (root < 0) return {errno, {}, {}};
      at.moveTo(root);
    }
    prependParts(parts, target);
  }
  if (::fchdir(at.fd()) != 0) return {errno, {}, {}};
  return result;
}

}  // namespace kelpo
