// A file's extended attributes, its POSIX ACLs among them (system.posix_acl_access),
// read from one open file and given exactly to another: what a new file needs to stand
// in for the old one.
#pragma once

#include <string>
#include <vector>

namespace kelpo {

class FileSystem;

struct ExtendedAttribute {
  std::string name;
  std::string value;
};
using ExtendedAttributes = std::vector<ExtendedAttribute>;

// Every attribute of the open file that the running user can see; none on a file
// system without them. 0, or the errno of the call that failed.
int readAttributes(FileSystem& files, int fd, ExtendedAttributes& attributes);

// Leaves the open file with exactly these attributes: any other it has (one inherited
// from the directory's default ACL, say) is removed, and each of these set. 0, or the
// errno of the call that failed.
int giveAttributes(FileSystem& files, int fd, const ExtendedAttributes& attributes);

}  // namespace kelpo
