// Extended attributes and POSIX ACLs on real files, for the tests of saves that keep
// them: set straight through the xattr calls, the ACL in the kernel's stored form.
#pragma once

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kelpo::testing_support {

inline constexpr const char* kAccessAcl = "system.posix_acl_access";
inline constexpr const char* kDefaultAcl = "system.posix_acl_default";

// Every attribute of the file (not following a link), name to value.
inline std::map<std::string, std::string> attributesOf(const std::filesystem::path& path) {
  std::map<std::string, std::string> found;
  std::string names(65536, '\0');
  const ssize_t length = ::llistxattr(path.c_str(), names.data(), names.size());
  if (length <= 0) return found;
  names.resize(static_cast<std::size_t>(length));
  for (std::size_t start = 0; start < names.size();) {
    const std::string name = names.c_str() + start;
    start += name.size() + 1;
    std::string value(65536, '\0');
    const ssize_t size = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
    if (size >= 0) found[name] = value.substr(0, static_cast<std::size_t>(size));
  }
  return found;
}

// Sets each attribute; false where the file system takes none.
inline bool setAttributes(const std::filesystem::path& path,
                          const std::map<std::string, std::string>& attributes) {
  for (const auto& [name, value] : attributes) {
    if (::lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

enum class AclTag : std::uint16_t { kUser = 0x02, kGroup = 0x08, kMask = 0x10 };

struct AclEntry {
  AclTag tag;
  std::uint32_t id;
  std::uint16_t permissions;  // 4 read, 2 write, 1 execute
};

// An ACL in the stored form: the owner, group and other entries from the mode, the
// extra entries, and a mask (the union of the group class unless one is given).
inline std::string aclBytes(mode_t mode, const std::vector<AclEntry>& extra) {
  struct Entry {
    std::uint16_t tag, permissions;
    std::uint32_t id;
  };
  std::vector<Entry> entries{{0x01, static_cast<std::uint16_t>((mode >> 6) & 7), 0xffffffff}};
  std::uint16_t mask = (mode >> 3) & 7;
  bool maskGiven = false;
  for (const AclEntry& e : extra) {
    if (e.tag == AclTag::kUser) entries.push_back({0x02, e.permissions, e.id});
  }
  entries.push_back({0x04, static_cast<std::uint16_t>((mode >> 3) & 7), 0xffffffff});
  for (const AclEntry& e : extra) {
    if (e.tag == AclTag::kGroup) entries.push_back({0x08, e.permissions, e.id});
    if (e.tag == AclTag::kMask) {
      mask = e.permissions;
      maskGiven = true;
    } else if (!maskGiven) {
      mask |= e.permissions;
    }
  }
  entries.push_back({0x10, mask, 0xffffffff});
  entries.push_back({0x20, static_cast<std::uint16_t>(mode & 7), 0xffffffff});
  std::string bytes;
  const auto put = [&bytes](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  put(2, 4);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.permissions, 2);
    put(e.id, 4);
  }
  return bytes;
}

// Gives the file or directory an access ACL (or, `which` kDefaultAcl, a directory its
// default ACL) with the extra entries; false where the file system takes no ACL.
inline bool setAccessAcl(const std::filesystem::path& path, const std::vector<AclEntry>& extra,
                         const char* which = kAccessAcl) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return false;
  const std::string bytes = aclBytes(status.st_mode, extra);
  return ::lsetxattr(path.c_str(), which, bytes.data(), bytes.size(), 0) == 0;
}

}  // namespace kelpo::testing_support
