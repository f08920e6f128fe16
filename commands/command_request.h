// What a command line asks of the commands: settings read out, changed or checked
// without the menu.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/file_locks.h"

namespace kelpo {

struct Change {
  enum class Kind {
    kSet,            // --set NAME=VALUE
    kLockoutAdd,     // --lockout-add=LEVEL
    kLockoutRemove,  // --lockout-remove=LEVEL
    kLockoutList,    // --set lockout-list=LIST: the list made exactly LIST
    kRestore,        // a NAME=VALUE line of --set-from, taken exactly as --show writes it
  };
  Kind kind = Kind::kSet;
  std::string argument;  // as given
  std::string origin = {};  // where a line of --set-from came from, for its messages
};

// --set-from=FILE: lines in --show's form, read by the entry before any game file.
struct StateInput {
  std::string path;    // as given; "-" for standard input
  std::string text;    // what it holds
  std::size_t at = 0;  // how many of the command line's changes come before its own
};

struct CommandRequest {
  bool show = false;
  std::optional<std::string> get;  // the setting's name
  std::vector<Change> changes;     // in the order given
  std::optional<StateInput> setFrom;
  bool dryRun = false;
  bool verbose = false;  // after the saves, print what --dry-run would have
  bool strict = false;   // refuse a value the editor's rule would store otherwise
  bool check = false;
  LockWait wait;  // --wait: how long the changes wait for a lock another run holds

  // Any of the options was given, so the run is the commands' and not the menu's.
  bool wanted() const {
    return show || get || !changes.empty() || setFrom || dryRun || verbose || strict || check ||
           wait.waits;
  }
};

// The options that cannot go together, worded as a usage mistake; empty when they can.
std::string combinationMistake(const CommandRequest& request);

}  // namespace kelpo
