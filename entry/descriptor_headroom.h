// The descriptors a run will open, checked before it opens any: with too few the menu
// would show, and then the save would fail and the edits be lost, or the terminal
// itself would fail with a report that names the wrong trouble.
#pragma once

namespace kelpo {

// The most descriptors a run of the menu holds at once beyond the standard three: the
// locks of the two game files, the terminal's (the terminal device, the signals' wake
// pipe, a terminfo or locale file read at the start) and a save's (the game file, its
// temporary file, and the directory or an account list looked at beside them): seven,
// and one to spare for a name service that keeps a socket open while it lists accounts.
inline constexpr int kDescriptorsARunNeeds = 8;

// How many more descriptors the process can open, counted up to `upTo`; nothing stays
// open.
int freeDescriptors(int upTo);

}  // namespace kelpo
