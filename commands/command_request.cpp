/*
 * Finds the first mistake in how a command line's options are combined, before any value is looked
 * at. Options that need a change are judged only when none was asked for.
 */
#include "commands/command_request.h"

namespace kelpo {
namespace {

constexpr std::string_view kAChange = "'--set', '--set-from', '--lockout-add' or '--lockout-remove'";

// The option that asks for a change, given without one: its mistake.
std::string changeMissing(const CommandRequest& request) {
  if (request.dryRun) return "option '--dry-run' needs " + std::string(kAChange);
  if (request.strict) return "option '--strict' needs '--set'";
  if (request.wait.waits) return "option '--wait' needs " + std::string(kAChange);
  // With '--check', '--verbose' needs no change.
  if (request.verbose && !request.check) {
    return "option '--verbose' needs '--set', '--set-from', '--lockout-add', '--lockout-remove' "
           "or '--check'";
  }
  return {};
}

}  // namespace

std::string combinationMistake(const CommandRequest& request) {
  // '--set-from' counts as a change here, whatever its input holds.
  const bool changes = !request.changes.empty() || request.setFrom;
  // '--wait' is not listed, but beside '--check' it still ends in changeMissing's mistake.
  if (request.check &&
      (request.show || request.get || changes || request.dryRun || request.strict)) {
    return "option '--check' goes alone";
  }
  if (request.show && request.get) return "options '--show' and '--get' cannot go together";
  if (!changes) return changeMissing(request);
  return {};
}

}  // namespace kelpo
