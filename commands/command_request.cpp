/*
 * Words the first clash found among the options as a usage mistake; --check is tested first, so
 * its message wins when several rules are broken.
 */
#include "commands/command_request.h"

namespace kelpo {

std::string combinationMistake(const CommandRequest& request) {
  if (request.check &&
      (request.show || request.get || !request.changes.empty() || request.dryRun)) {
    return "option '--check' goes alone";
  }
  if (request.show && request.get) return "options '--show' and '--get' cannot go together";
  if (request.dryRun && request.changes.empty()) {
    return "option '--dry-run' needs '--set', '--lockout-add' or '--lockout-remove'";
  }
  return {};
}

}  // namespace kelpo
