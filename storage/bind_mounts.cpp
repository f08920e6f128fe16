/*
 * Tells whether the regular file behind a stat result is itself bind-mounted at some path this
 * process sees. partialMountPoints picks from the mount table the mounts of the file's device that
 * show only part of a file system, and mountedElsewhere compares each point with the file by
 * device and inode. A table that cannot be read yields no points, and so the answer false.
 */
#include "storage/internal/bind_mounts.h"

#include <fcntl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>


namespace kelpo {
namespace {

constexpr const char* kMountTable = "/proc/self/mountinfo";

std::string_view nextField(std::string_view& line) {
  const std::size_t end = line.find(' ');
  const std::string_view field = line.substr(0, end);
  // At the last field npos + 1 would wrap to 0 and leave the line unshortened, so the whole line
  // is dropped.
  line.remove_prefix(end == std::string_view::npos ? line.size() : end + 1);
  return field;
}

// The kernel writes a blank, tab, line end and backslash in a path as \ and three octal
// digits.
std::string unescaped(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // Leaves room for three digits: "\040" is 4 * 8 = 32, a blank, while "\04x" fails the end test
    // and is copied as it stands.
    if (field[i] == '\\' && field.size() - i > 3) {
      int code = 0;
      const char* const digits = field.data() + i + 1;
      const auto [end, error] = std::from_chars(digits, digits + 3, code, 8);
      if (error == std::errc() && end == digits + 3) {
        path += static_cast<char>(code);
        i += 3;
        continue;
      }
    }
    path += field[i];
  }
  return path;
}

bool onDevice(std::string_view majorMinor, dev_t device) {
  const std::size_t colon = majorMinor.find(':');
  if (colon == std::string_view::npos) return false;
  unsigned int major = 0, minor = 0;
  const auto parsed = [](std::string_view digits, unsigned int& number) {
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc() && end == digits.data() + digits.size();
  };
  return parsed(majorMinor.substr(0, colon), major) &&
         parsed(majorMinor.substr(colon + 1), minor) && makedev(major, minor) == device;
}

// Read past the file-system seam: the table is the system's, not a game file, and a
// failure to read it changes no outcome, only the way a save goes.
std::string mountTable() {
  const int fd = ::open(kMountTable, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text;
  char block[4096];
  ssize_t got = 0;
  while ((got = ::read(fd, block, sizeof block)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) text.append(block, static_cast<std::size_t>(got));
  }
  ::close(fd);
  // A failed read discards what had arrived, which could end in the middle of a line.
  return got < 0 ? std::string() : text;
}

}  // namespace

std::vector<std::string> partialMountPoints(std::string_view mountinfo, dev_t device) {
  std::vector<std::string> points;
  while (!mountinfo.empty()) {
    const std::size_t end = mountinfo.find('\n');
    std::string_view line = mountinfo.substr(0, end);
    mountinfo.remove_prefix(end == std::string_view::npos ? mountinfo.size() : end + 1);
    // mount ID, parent ID, major:minor, root, mount point, ...
    nextField(line);
    nextField(line);
    const std::string_view majorMinor = nextField(line);
    const std::string_view root = nextField(line);
    const std::string_view point = nextField(line);
    // A root of "/" is a whole file system, never a single file; an empty point means a line with
    // too few fields.
    if (point.empty() || root == "/" || !onDevice(majorMinor, device)) continue;
    points.push_back(unescaped(point));
  }
  return points;
}

bool mountedElsewhere(const struct stat& file) {
  // The table text is a temporary the loop may outlive; the points are copies, so they stay valid.
  for (const std::string& point : partialMountPoints(mountTable(), file.st_dev)) {
    struct stat mounted {};
    if (::lstat(point.c_str(), &mounted) == 0 && S_ISREG(mounted.st_mode) &&
        mounted.st_dev == file.st_dev && mounted.st_ino == file.st_ino) {
      return true;
    }
  }
  return false;
}

}  // namespace kelpo
