// Whether this process's group could be continued after a stop, from the process tree.
#pragma once

namespace kelpo {

// Whether a stop would ever be undone: a shell of the same session, outside the
// process group, can send SIGCONT. An orphaned group (tmux new-session 'kelpocfg',
// ssh -t host kelpocfg) has none, and the kernel discards its stops.
bool stopCanBeResumed();

}  // namespace kelpo
