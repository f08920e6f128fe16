// Whether an account other than the running user and root may write a directory, that
// is add, remove or swap the names in it. Such an account may have planted a hard link
// to any file there, so a file with more than one link in such a directory is never
// rewritten in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

namespace kelpo {

class FileSystem;

// Looks at the directory's mode, owner and access ACL. Throws RuntimeFailure when they
// cannot be read.
bool anotherAccountMayWrite(FileSystem& files, const std::filesystem::path& directory);

// The rule, for the directory's status and the bytes of its access ACL (empty for
// none). Another account may write when the directory is another account's (its owner
// may change its mode at will), or the mode or ACL lets write another user, a group
// with another account in it (`groupHasAnotherAccount`), or everyone. An ACL that
// cannot be read counts as letting everyone write.
bool anotherAccountMayWrite(const struct stat& directory, std::string_view accessAcl, uid_t self,
                            const std::function<bool(gid_t)>& groupHasAnotherAccount);

// Whether an account other than `self` and root is in the group: listed as a member, or
// having it as its primary group. A group that cannot be read has one.
bool groupHasAnotherAccount(gid_t group, uid_t self);

}  // namespace kelpo
