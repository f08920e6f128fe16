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

// The walk along a path, one part at a time, each opened from the directory before.
class Walk {
 public:
  Walk(const std::string& path, int start) : at_(start) { prependParts(parts_, path); }

  EnteredDirectory run() {
    if (at_.fd() < 0) return {errno, {}, {}};
    while (!parts_.empty() && result_.entered()) {
      std::string part = std::move(parts_.front());
      parts_.pop_front();
      if (!part.empty() && part != ".") step(part);
    }
    if (result_.entered() && ::fchdir(at_.fd()) != 0) result_.error = errno;
    return result_;
  }

 private:
  void step(const std::string& part) {
    if (const int next = ::openat(at_.fd(), part.c_str(), kPathFlags); next >= 0) {
      at_.moveTo(next);
      return;
    }
    const int error = errno;
    struct stat status {};
    if ((error != ENOTDIR && error != ELOOP) ||
        ::fstatat(at_.fd(), part.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      result_.error = error;
    } else if (S_ISLNK(status.st_mode)) {
      follow(part, status);
    } else if (S_ISDIR(status.st_mode) && ++flips_ <= kMaxFlips) {
      parts_.push_front(part);  // a directory again since the open: look once more
    } else {
      result_.error = ENOTDIR;
    }
  }

  void follow(const std::string& part, const struct stat& link) {
    const std::string target = linkTarget(at_.fd(), part);
    if (target.empty() && ++flips_ <= kMaxFlips) {
      parts_.push_front(part);  // no link there any more since the look: look once more
      return;
    }
    if (!ownedByUserOrRoot(link)) {
      const std::filesystem::path here(placeOf(at_.fd()));
      const std::filesystem::path leadsTo =
          target.starts_with('/') ? std::filesystem::path(target) : here / target;
      result_.untrustedLink = (here / part).string();
      result_.leadsTo = leadsTo.lexically_normal().string();
      return;
    }
    if (target.empty() || ++hops_ > kMaxLinkHops) {
      result_.error = target.empty() ? EIO : ELOOP;
      return;
    }
    if (target.starts_with('/')) at_.moveTo(::open("/", kPathFlags));
    if (at_.fd() < 0) result_.error = errno;
    prependParts(parts_, target);
  }

  Step at_;
  std::deque<std::string> parts_;
  EnteredDirectory result_;
  int hops_ = 0;
  int flips_ = 0;
};

}  // namespace

EnteredDirectory enterTrustedDirectory(const std::string& path) {
  if (path.empty()) return {ENOENT, {}, {}};  // as chdir("") says
  return Walk(path, ::open(path.starts_with('/') ? "/" : ".", kPathFlags)).run();
}

}  // namespace kelpo
