// Whether a game file is also mounted in another place: a bind mount of the one file
// (mount --bind n1/KELPO.CFG n2/KELPO.CFG) shares it between two directories as a hard
// link does, but with one link. A new file renamed over either name would end the
// sharing unseen, so such a file is rewritten in place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelpo {

// The mount points, as paths, of the mounts in a /proc/self/mountinfo text that are on
// the device and mount less than its whole file system (their root is not "/"): the
// only mounts that can be a single file. The mount point's escapes (\040 for a blank)
// are undone.
std::vector<std::string> partialMountPoints(std::string_view mountinfo, dev_t device);

// Whether some mount point of the file's device is the file itself. False when the
// mount table cannot be read: the save then goes as it would without the mount.
bool mountedElsewhere(const struct stat& file);

}  // namespace kelpo
