// Reading the mount table for the mounts that can be one file of the game's device.
#include "storage/internal/bind_mounts.h"

#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <string>
#include <vector>

namespace kelpo {
namespace {

TEST(BindMountsTest, OnlyPartialMountsOfTheDeviceAreMountPointsOfFiles) {
  // Rows follow /proc/self/mountinfo: the third field is the device, the fourth the root within
  // it, the fifth the mount point.
  const std::string table =
      "22 1 253:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
      "40 22 253:1 /srv/n1/KELPO.CFG /srv/n2/KELPO.CFG rw shared:1 - ext4 /dev/vda1 rw\n"
      "41 22 253:1 /srv/a\\040b/KELPO.CFG /srv/node\\040two/KELPO.CFG rw - ext4 /dev/vda1 rw\n"
      "42 22 0:33 /n1/KELPO.CFG /tmp/n2/KELPO.CFG rw - tmpfs tmpfs rw\n"
      "43 22 253:1 /srv/bad\\04 /srv/bad\\04 rw - ext4 /dev/vda1 rw\n"
      "44 22 253:1 /srv/half";
  // Row 22 has root "/", a whole file system, so it is left out. \040 decodes to a space, the
  // two-digit \04 stays as written, and row 44, cut off before its mount point, yields nothing.
  EXPECT_EQ(partialMountPoints(table, makedev(253, 1)),
            (std::vector<std::string>{"/srv/n2/KELPO.CFG", "/srv/node two/KELPO.CFG",
                                      "/srv/bad\\04"}));
  EXPECT_EQ(partialMountPoints(table, makedev(0, 33)),
            (std::vector<std::string>{"/tmp/n2/KELPO.CFG"}));
  // No row carries 8:1, so the list is empty.
  EXPECT_TRUE(partialMountPoints(table, makedev(8, 1)).empty());
}

}  // namespace
}  // namespace kelpo
