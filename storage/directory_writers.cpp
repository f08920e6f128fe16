/*
 * Decides whether an account other than the given user and root could write in a directory. The
 * overload that takes a FileSystem collects the owner, the mode and the access ACL, then hands
 * them to the overload that judges them. Questions about a group go through a callback, which
 * groupHasAnotherAccount answers from the group and account databases. A group or listed member
 * that cannot be looked up, or an ACL that cannot be parsed, counts as a yes.
 */
#include "storage/internal/directory_writers.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "storage/internal/errno_failures.h"
#include "storage/file_system_seam.h"

namespace kelpo {
namespace {

constexpr const char* kAccessAcl = "system.posix_acl_access";

// The stored form of an access ACL: a version, then entries of a tag, permissions and
// an id, each little-endian.
constexpr std::uint32_t kAclVersion = 2;
constexpr std::size_t kAclHeaderSize = 4;
constexpr std::size_t kAclEntrySize = 8;
enum AclTag : std::uint16_t {
  kUserObject = 0x01,
  kUser = 0x02,
  kGroupObject = 0x04,
  kGroup = 0x08,
  kMask = 0x10,
  kOther = 0x20,
};
constexpr std::uint16_t kAclWrite = 0x02;

struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};

// Goes from the last byte down, so the highest one is shifted furthest: bytes 34 12 give 0x12,
// then 0x1234. The caller makes sure that at + size lies inside the bytes.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) {
    // The cast keeps a byte of 0x80 or more from being sign-extended over the bits already
    // gathered.
    value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  }
  return value;
}

std::optional<std::vector<AclEntry>> parseAcl(std::string_view bytes) {
  // The length test comes first, since the unsigned subtraction would wrap below 4. 28 bytes hold
  // three entries, at 4, 12 and 20; 30 bytes leave a remainder of 2 and are refused.
  if (bytes.size() < kAclHeaderSize || (bytes.size() - kAclHeaderSize) % kAclEntrySize != 0 ||
      littleEndian(bytes, 0, 4) != kAclVersion) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = kAclHeaderSize; at < bytes.size(); at += kAclEntrySize) {
    entries.push_back({static_cast<std::uint16_t>(littleEndian(bytes, at, 2)),
                       static_cast<std::uint16_t>(littleEndian(bytes, at + 2, 2)),
                       littleEndian(bytes, at + 4, 4)});
  }
  return entries;
}

bool isSelfOrRoot(uid_t user, uid_t self) { return user == self || user == 0; }

// The ACL's entries, each as it takes effect: the mask limits the named users and every
// group. The mode's group bits show the mask, so the owning group is its own entry.
bool aclLetsAnotherAccountWrite(const std::vector<AclEntry>& entries, uid_t self,
                                const std::function<bool(gid_t)>& groupHasAnotherAccount) {
  // All bits set, so an ACL without a mask entry limits nothing. The mask gets a pass of its own
  // because it may come after the entries it limits.
  std::uint16_t mask = 0xffff;
  for (const AclEntry& entry : entries) {
    if (entry.tag == kMask) mask = entry.permissions;
  }
  for (const AclEntry& entry : entries) {
    const bool writes = (entry.permissions & kAclWrite) != 0;
    const bool masked = (mask & kAclWrite) == 0;
    switch (entry.tag) {
      case kUser:
        if (writes && !masked && !isSelfOrRoot(entry.id, self)) return true;
        break;
      case kGroup:
        if (writes && !masked && groupHasAnotherAccount(entry.id)) return true;
        break;
      case kOther:
        if (writes) return true;
        break;
      // The owner is judged by st_uid and the owning group by groupObjectWrites, both in the
      // caller.
      default:
        break;
    }
  }
  return false;
}

bool groupObjectWrites(const std::vector<AclEntry>& entries) {
  std::uint16_t mask = 0xffff;
  std::uint16_t group = 0;
  for (const AclEntry& entry : entries) {
    if (entry.tag == kMask) mask = entry.permissions;
    if (entry.tag == kGroupObject) group = entry.permissions;
  }
  // Group 7 under mask 5 gives 7 & 5 & 2 = 0, so that group cannot write.
  return (group & mask & kAclWrite) != 0;
}

// getgrgid_r, getpwnam_r and getpwent_r with a buffer grown until the entry fits.
template <typename Entry, typename Lookup>
bool lookUp(Entry& entry, std::vector<char>& buffer, Lookup lookup) {
  if (buffer.size() < 1024) buffer.resize(1024);
  for (;;) {
    Entry* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    // Doubling from 1024 stops at 16 MiB, where ERANGE counts as not found. The strings and lists
    // in the entry point into the buffer, so it must outlive them and not be reused meanwhile.
    if (error == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return error == 0 && found != nullptr;
  }
}

bool listedMemberIsAnother(const struct group& group, uid_t self) {
  std::vector<char> buffer;
  for (char** member = group.gr_mem; member != nullptr && *member != nullptr; ++member) {
    struct passwd account {};
    const bool known = lookUp(
        account, buffer, [&](auto... arguments) { return ::getpwnam_r(*member, arguments...); });
    // A member that cannot be looked up may be anyone.
    if (!known || !isSelfOrRoot(account.pw_uid, self)) return true;
  }
  return false;
}

bool primaryMemberIsAnother(gid_t group, uid_t self) {
  bool another = false;
  ::setpwent();
  std::vector<char> buffer;
  struct passwd account {};
  // A getpwent_r that found the buffer too small gives the same account again.
  while (lookUp(account, buffer, [](auto... arguments) { return ::getpwent_r(arguments...); })) {
    if (account.pw_gid == group && !isSelfOrRoot(account.pw_uid, self)) {
      another = true;
      break;
    }
  }
  ::endpwent();
  return another;
}

}  // namespace

bool groupHasAnotherAccount(gid_t group, uid_t self) {
  struct group entry {};
  std::vector<char> buffer;
  if (!lookUp(entry, buffer,
              [&](auto... arguments) { return ::getgrgid_r(group, arguments...); })) {
    return true;
  }
  // The member list need not name accounts that have this as their primary group, so the account
  // database is searched too. The entry still points into buffer here, so the member lookups need
  // a buffer of their own.
  return listedMemberIsAnother(entry, self) || primaryMemberIsAnother(group, self);
}

bool anotherAccountMayWrite(const struct stat& directory, std::string_view accessAcl, uid_t self,
                            const std::function<bool(gid_t)>& groupHasAnotherAccount) {
  if (!isSelfOrRoot(directory.st_uid, self)) return true;
  if ((directory.st_mode & S_IWOTH) != 0) return true;
  if (accessAcl.empty()) {
    return (directory.st_mode & S_IWGRP) != 0 && groupHasAnotherAccount(directory.st_gid);
  }
  const std::optional<std::vector<AclEntry>> entries = parseAcl(accessAcl);
  if (!entries) return true;
  if (groupObjectWrites(*entries) && groupHasAnotherAccount(directory.st_gid)) return true;
  return aclLetsAnotherAccountWrite(*entries, self, groupHasAnotherAccount);
}

bool anotherAccountMayWrite(FileSystem& files, const std::filesystem::path& directory) {
  // "." inside it: the directory itself, even when its own name is a link to it.
  const std::string itself = (directory / ".").string();
  struct stat status {};
  if (files.lstat(itself, status) != 0) throwFileFailure(errno);
  std::string acl;
  if (files.lgetxattr(itself, kAccessAcl, acl) < 0) {
    // No ACL is stored, or the file system has none: the mode bits alone then decide.
    if (errno != ENODATA && errno != ENOTSUP && errno != EOPNOTSUPP) throwFileFailure(errno);
    acl.clear();
  }
  const uid_t self = ::geteuid();
  return anotherAccountMayWrite(
      status, acl, self, [self](gid_t group) { return groupHasAnotherAccount(group, self); });
}

}  // namespace kelpo
