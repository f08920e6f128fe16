// The program's entry: the command line, the standard descriptors, the game's files
// held for this editor, the terminal of this process, the console on it, the
// configurator, and the exit status of whichever way the run ends. The terminal's owner
// puts the terminal back on every way out; the locks go with the process.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "console/character_set.h"
#include "console/console.h"
#include "console/failure.h"
#include "console/program.h"
#include "console/value_forms.h"
#include "entry/command_line.h"
#include "entry/descriptor_headroom.h"
#include "entry/memory_reserve.h"
#include "entry/standard_streams.h"
#include "entry/state_input.h"
#include "screens/configurator.h"
#include "storage/game_directory.h"
#include "storage/run_hold.h"
#include "storage/trusted_directory.h"
#include "terminal/device_choice.h"
#include "terminal/descriptor_write.h"

namespace {

using kelpo::CommandLine;

constexpr std::string_view kStandardOutput = "standard output";

// A command's output to standard output, and the errno of its failure, or 0. An output
// closed when the program started takes nothing: what /dev/null stands in for it would
// swallow is a failure to print, as a write to the closed descriptor would have been.
int writtenOut(std::string_view text, bool outputClosed) {
  if (text.empty()) return 0;
  if (outputClosed) return EBADF;
  return kelpo::writeAllToDescriptor(STDOUT_FILENO, text);
}

int printed(std::string_view text, bool outputClosed) {
  const int error = writtenOut(text, outputClosed);
  if (error == 0) return kelpo::kExitSuccess;
  kelpo::tellOnStandardError(kStandardOutput, std::strerror(error));
  return kelpo::kExitFailure;
}

// The runs that end with the command line: help, version and a mistake.
std::optional<int> answered(const CommandLine& line, bool outputClosed) {
  switch (line.action) {
    case CommandLine::Action::kRun:
    case CommandLine::Action::kCommands:
      return std::nullopt;
    case CommandLine::Action::kHelp:
      return printed(kelpo::usageText(), outputClosed);
    case CommandLine::Action::kVersion:
      return printed(kelpo::versionText(), outputClosed);
    case CommandLine::Action::kMistake:
      kelpo::tellOnStandardError({}, line.mistake);
      std::ignore = kelpo::writeAllToDescriptor(STDERR_FILENO, kelpo::kTryHelp);
      return kelpo::kExitUsage;
  }
  return std::nullopt;
}

// The commands print what they have to say once they are done; the menu's terminal is
// never opened. Under the C locale, cron's, their text is UTF-8.
int runCommandsHere(const kelpo::CommandRequest& request, kelpo::GameDirectory& directory,
                    bool outputClosed) {
  // -v promises that nothing printed means nothing written: with nowhere to print, the
  // changes are not made at all rather than made unseen.
  if (outputClosed && request.verbose && !request.check) {
    kelpo::tellOnStandardError(kStandardOutput, std::strerror(EBADF));
    return kelpo::kExitFailure;
  }
  kelpo::CommandOutput output;
  const int status = kelpo::runCommands(
      request, directory, kelpo::CharacterSet::ofLocale(kelpo::PlainLocale::kUtf8), output);
  const int error = writtenOut(output.out, outputClosed);
  std::ignore = kelpo::writeAllToDescriptor(STDERR_FILENO, output.err);
  if (error == 0) return status;
  kelpo::tellOnStandardError(kStandardOutput, std::strerror(error));
  return kelpo::kExitFailure;
}

// --set-from's input, read before -C moves: a mistake in it is told before any game file.
bool readSetFromInput(CommandLine& line) {
  if (!line.commands.setFrom) return true;
  const std::string failure = kelpo::readStateInput(*line.commands.setFrom);
  if (failure.empty()) return true;
  kelpo::tellOnStandardError({}, failure);
  return false;
}

// Each -C in turn, each from the one before, through trusted links only; the chain as
// joined, as messages name the directory, or nothing after a failure, which names the
// directory as the chain has joined it so far (-C /tmp -C a -C missing: /tmp/a/missing),
// or another account's link on the way and where it leads.
std::optional<std::string> enteredDirectories(const CommandLine& line) {
  std::string joined;
  for (const std::string& directory : line.directories) {
    joined = kelpo::joinedDirectory(joined, directory);
    const kelpo::EnteredDirectory entered = kelpo::enterTrustedDirectory(directory);
    if (!entered.untrustedLink.empty()) {
      kelpo::tellOnStandardError(kelpo::quotedName(entered.untrustedLink),
                                 "a link of another account's, not followed; it leads to " +
                                     kelpo::quotedName(entered.leadsTo));
      return std::nullopt;
    }
    if (!entered.entered()) {
      kelpo::tellOnStandardError(kelpo::quotedName(joined), std::strerror(entered.error));
      return std::nullopt;
    }
  }
  return joined;
}

// Each game file a save gave a file of its own, told once the screen is put back.
void tellLinkSplits(const kelpo::GameDirectory& directory) {
  for (const kelpo::GameDirectory::LinkSplit& split : directory.linkSplits()) {
    kelpo::tellOnStandardError(
        directory.messageName(split.name),
        "had " + std::to_string(split.links) + " links; now a file of its own");
  }
}

// The menu and its editors. A list another node made through its own link after the
// start, and still holds, is a file the run may not write: the screen reports it as
// such, with the reason beside it.
void configureHeld(kelpo::Console& console, kelpo::GameDirectory& directory) {
  try {
    kelpo::runConfigurator(console, directory);
  } catch (const kelpo::FileHeld& held) {
    kelpo::RuntimeFailure failure(kelpo::kPermissionDenied);
    failure.setFile(kelpo::quotedName(held.file()));
    failure.setSystemReason(held.byReadLock() ? "held by another process's read lock"
                                              : "another kelpocfg is editing it or saved it");
    throw failure;
  }
}

// The menu on the terminal the start chose, until the run ends; the terminal is put back
// before this returns, whichever way.
int runMenu(const kelpo::StandardModes& standard, kelpo::GameDirectory& directory,
            bool outputIsTerminal) {
  const kelpo::StartEnvironment environment = kelpo::readStartEnvironment();
  kelpo::ChosenDevice chosen;
  try {
    chosen = kelpo::chooseDevice(standard, environment);
  } catch (const kelpo::TerminalRefused& refused) {
    kelpo::dropUnsavedGameFiles(directory);
    kelpo::tellOnStandardError({}, refused.what());
    return kelpo::kExitFailure;
  } catch (const kelpo::EndedBySignal&) {
    kelpo::dropUnsavedGameFiles(directory);
    throw;
  }
  kelpo::Console console(*chosen.device, chosen.geometry, chosen.start);
  // A report on the screen is seen only when the screen is the terminal.
  kelpo::AsideReport aside;
  if (!outputIsTerminal) aside = kelpo::tellOnStandardError;
  return kelpo::runProgram(console, [&] { configureHeld(console, directory); }, aside);
}

// Memory ran out before the console could take the report: it goes out as the
// console's report would, straight to standard output.
int endOutOfMemory(bool outputIsTerminal) {
  const kelpo::RuntimeFailure failure(kelpo::kOutOfMemory);
  kelpo::writeFailureReport(failure, [](std::string_view piece) {
    std::ignore = kelpo::writeAllToDescriptor(STDOUT_FILENO, piece);
  });
  if (!outputIsTerminal) kelpo::tellOnStandardError({}, failure.text());
  return kelpo::kExitFailure;
}

}  // namespace

int main(int argc, char* argv[]) {
  // A write past the file-size limit then fails with EFBIG, which a save rolls back as
  // it does a full disk, instead of the signal ending the run in the middle of a write.
  ::signal(SIGXFSZ, SIG_IGN);
  const std::optional<kelpo::ClosedStreams> closed = kelpo::openClosedStandardStreams();
  if (!closed) return kelpo::kExitFailure;
  const kelpo::StandardModes standard = kelpo::readStandardModes();
  const bool outputIsTerminal = standard.output.modes.has_value();
  if (!kelpo::keepMemoryReserve()) return endOutOfMemory(outputIsTerminal);
  // The current directory, whichever the -C options make it.
  std::optional<kelpo::GameDirectory> game;
  try {
    CommandLine line = kelpo::parseCommandLine(argc, argv);
    if (const auto status = answered(line, closed->output)) return *status;
    if (!readSetFromInput(line)) return kelpo::kExitUsage;
    const std::optional<std::string> entered = enteredDirectories(line);
    if (!entered) return kelpo::kExitFailure;

    kelpo::GameDirectory& directory = game.emplace(".");
    directory.nameAs(*entered);
    if (line.action == CommandLine::Action::kCommands) {
      const int status = runCommandsHere(line.commands, directory, closed->output);
      tellLinkSplits(directory);
      return status;
    }
    // Before anything is touched: a save that would run out of descriptors loses edits.
    if (const int free = kelpo::freeDescriptors(kelpo::kDescriptorsARunNeeds);
        free < kelpo::kDescriptorsARunNeeds) {
      kelpo::tellOnStandardError({}, "too few file descriptors: a run needs " +
                                         std::to_string(kelpo::kDescriptorsARunNeeds) +
                                         " beyond the standard three, " + std::to_string(free) +
                                         " can be opened (see ulimit -n)");
      return kelpo::kExitFailure;
    }
    // Before the terminal: a second editor is refused with the terminal untouched. A
    // file the hold cannot reach is left to the load, which reports it on the screen.
    try {
      kelpo::holdGameFiles(directory, kelpo::LockWait{});
    } catch (const kelpo::FileHeld& held) {
      kelpo::tellOnStandardError({}, held.what());
      return kelpo::kExitLockHeld;
    } catch (const kelpo::RuntimeFailure&) {
    }
    const int status = runMenu(standard, directory, outputIsTerminal);
    tellLinkSplits(directory);
    return status;
  } catch (const std::bad_alloc&) {
    return endOutOfMemory(outputIsTerminal);
  } catch (const kelpo::EndedBySignal& ended) {
    if (game) tellLinkSplits(*game);
    return ended.exitStatus();
  }
}
