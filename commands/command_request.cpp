#include "commands/command_request.h"

namespace kelpo {

std::string combinationMistake(const CommandRequest& request) {
  if (request.check && (request.show || request.get || !request.changes.empty() ||
                        request.dryRun || request.strict)) {
    return "option '--check' goes alone";
  }
  if (request.show && request.get) return "options '--show' and '--get' cannot go together";
  if (request.dryRun && request.changes.empty()) {
    return "option '--dry-run' needs '--set', '--lockout-add' or '--lockout-remove'";
  }
  if (request.strict && request.changes.empty()) {
    return "option '--strict' needs '--set'";
  }
  if (request.wait.waits && request.changes.empty()) {
    return "option '--wait' needs '--set', '--lockout-add' or '--lockout-remove'";
  }
  if (request.verbose && request.changes.empty() && !request.check) {
    return "option '--verbose' needs '--set', '--lockout-add', '--lockout-remove' or '--check'";
  }
  return {};
}

}  // namespace kelpo
