// Who else may write a directory, from its status and its access ACL: the rule alone,
// with the groups' members given, for what real files cannot show (an ACL the kernel
// would never store, a group of listed members).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "storage/internal/directory_writers.h"
#include "support/file_attributes_support.h"

namespace kelpo {
namespace {

using testing_support::aclBytes;
using testing_support::AclEntry;
using testing_support::AclTag;

constexpr uid_t kSelf = 4243;
constexpr gid_t kLonely = 100;  // only the running user and root are in it
constexpr gid_t kShared = 200;  // another account is in it

bool hasAnother(gid_t group) { return group != kLonely; }

TEST(DirectoryWritersTest, TheModeOwnerAndAclDecide) {
  struct Case {
    const char* name;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string acl;
    bool another;
  };
  const Case cases[] = {
      {"the user's own 0755", kSelf, kLonely, 0755, "", false},
      {"root's 0775, a group of the user and root", 0, kLonely, 0775, "", false},
      {"root's 0775, a group with another account", 0, kShared, 0775, "", true},
      {"root's 0757", 0, kLonely, 0757, "", true},
      {"another account's 0500", 4242, kLonely, 0500, "", true},
      {"an ACL naming another user with write", 0, kLonely, 0775,
       aclBytes(0775, {{AclTag::kUser, 4242, 7}}), true},
      {"an ACL naming the user itself with write", 0, kLonely, 0775,
       aclBytes(0775, {{AclTag::kUser, kSelf, 7}}), false},
      {"an ACL naming a shared group, masked to read", 0, kLonely, 0755,
       aclBytes(0755, {{AclTag::kGroup, kShared, 7}, {AclTag::kMask, 0, 5}}), false},
      {"an ACL naming a shared group with write", 0, kLonely, 0775,
       aclBytes(0775, {{AclTag::kGroup, kShared, 7}}), true},
      // The mode's group bits show the mask: the owning group is its own entry.
      {"an ACL whose owning group may only read, the mask write", 0, kShared, 0755,
       aclBytes(0755, {{AclTag::kUser, kSelf, 7}}), false},
      {"an ACL that cannot be read", 0, kLonely, 0755, "\x02\x00\x00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat status {};
    status.st_uid = c.owner;
    status.st_gid = c.group;
    status.st_mode = S_IFDIR | c.mode;
    EXPECT_EQ(anotherAccountMayWrite(status, c.acl, kSelf, hasAnother), c.another);
  }
}

TEST(DirectoryWritersTest, AGroupThatCannotBeReadHasAnotherAccount) {
  EXPECT_TRUE(groupHasAnotherAccount(4250, 0));  // no such group
  EXPECT_FALSE(groupHasAnotherAccount(0, 0));    // root's group holds root alone here
}

}  // namespace
}  // namespace kelpo
