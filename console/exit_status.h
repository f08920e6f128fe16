// The statuses the program ends with, each named for what it tells the caller. Several
// share a number, as scripts read them: 1 asks a person to look at the message, 2 says
// the command itself was wrong and nothing was done, 75 says to try again later.
#pragma once

#include <csignal>

namespace kelpo {

inline constexpr int kExitSuccess = 0;
// A file, a standard stream or the terminal failed; standard error names which.
inline constexpr int kExitFailure = 1;
// --check found something to report, as diff and grep end 1 when they found a difference.
inline constexpr int kExitCheckReported = 1;
// A mistake on the command line; nothing was read or written.
inline constexpr int kExitUsage = 2;
// A value or name a command would not take; nothing was written.
inline constexpr int kExitRefused = 2;
// Another kelpocfg holds the lock on a file this run would write (sysexits' EX_TEMPFAIL).
inline constexpr int kExitLockHeld = 75;
// A signal ended the run: the shell's status for it. Ctrl-C (SIGINT) ends it with *Break*.
constexpr int exitStatusOfSignal(int signal) { return 128 + signal; }
inline constexpr int kExitBreak = exitStatusOfSignal(SIGINT);

}  // namespace kelpo
