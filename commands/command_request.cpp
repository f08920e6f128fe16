#include "commands/command_request.h"

namespace kelpo {

std::string combinationMistake(const CommandRequest& request) {
  const bool changes = !request.changes.empty() || request.setFrom;
  if (request.check && (request.show || request.get || changes ||
                        request.dryRun || request.strict)) {
    return "option '--check' goes alone";
  }
  if (request.show && request.get) return "options '--show' and '--get' cannot go together";
  if (request.dryRun && !changes) {
    return "option '--dry-run' needs '--set', '--set-from', '--lockout-add' or '--lockout-remove'";
  }
  if (request.strict && !changes) {
    return "option '--strict' needs '--set'";
  }
  if (request.wait.waits && !changes) {
    return "option '--wait' needs '--set', '--set-from', '--lockout-add' or '--lockout-remove'";
  }
  if (request.verbose && !changes && !request.check) {
    return "option '--verbose' needs '--set', '--set-from', '--lockout-add', '--lockout-remove' "
           "or '--check'";
  }
  return {};
}

}  // namespace kelpo
