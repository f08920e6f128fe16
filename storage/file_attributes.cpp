/*
 * Copies extended attributes between open files by way of a list in memory. readAttributes fills
 * the list from one descriptor, and giveAttributes makes another descriptor's attributes match it.
 * Both return 0 or an errno value.
 */
#include "storage/internal/file_attributes.h"

#include <cerrno>
#include <string_view>

#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

bool noAttributesHere(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The names of the file's attributes; false with errno set when they cannot be listed.
bool listNames(FileSystem& files, int fd, std::vector<std::string>& names) {
  std::string list;
  // A file system without attributes counts as an empty list, so reading from it succeeds with
  // nothing.
  if (files.flistxattr(fd, list) < 0) {
    if (!noAttributesHere(errno)) return false;
    list.clear();
  }
  names.clear();
  // Each name ends in a NUL: "user.a" and "user.b" fill 14 bytes, with starts at 0 and 7, and the
  // loop ends at 14.
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = list.find('\0', start);
    names.push_back(list.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

bool wanted(const ExtendedAttributes& attributes, std::string_view name) {
  for (const ExtendedAttribute& attribute : attributes) {
    if (attribute.name == name) return true;
  }
  return false;
}

}  // namespace

int readAttributes(FileSystem& files, int fd, ExtendedAttributes& attributes) {
  std::vector<std::string> names;
  if (!listNames(files, fd, names)) return errno;
  attributes.clear();
  for (std::string& name : names) {
    std::string value;
    if (files.fgetxattr(fd, name, value) < 0) {
      if (errno == ENODATA) continue;  // gone since the list
      return errno;
    }
    attributes.push_back({std::move(name), std::move(value)});
  }
  return 0;
}

int giveAttributes(FileSystem& files, int fd, const ExtendedAttributes& attributes) {
  std::vector<std::string> present;
  if (!listNames(files, fd, present)) return errno;
  // Attributes the file already has but the list lacks are removed before the rest are set. A
  // failure returns at once and leaves the changes made so far.
  for (const std::string& name : present) {
    if (!wanted(attributes, name) && files.fremovexattr(fd, name) != 0 && errno != ENODATA) {
      return errno;
    }
  }
  for (const ExtendedAttribute& attribute : attributes) {
    if (files.fsetxattr(fd, attribute.name, attribute.value) != 0) return errno;
  }
  return 0;
}

}  // namespace kelpo
