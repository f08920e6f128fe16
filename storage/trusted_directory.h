// Entering the directory -C names, through links as the game files are reached: a
// symbolic link on the way is followed only when the running user or root owns it
// (game_file_lookup.h says why). Each step opens the next directory from the one before
// without following a link, so an account that swaps a name between a directory and a
// link meets either the directory or the refusal, never a link it planted. The
// directory entered is the current one, which every file call then uses.
#pragma once

#include <string>

namespace kelpo {

struct EnteredDirectory {
  int error = 0;  // the errno of the step that failed; 0 when entered or refused
  // A link of another account's on the way: where it is and the directory it leads to,
  // each as a full path.
  std::string untrustedLink;
  std::string leadsTo;
  bool entered() const { return error == 0 && untrustedLink.empty(); }
};

// Makes the directory at `path` (relative to the current one, or absolute) current.
EnteredDirectory enterTrustedDirectory(const std::string& path);

}  // namespace kelpo
