#include "commands/commands.h"

#include <algorithm>
#include <optional>

#include "commands/internal/file_check.h"
#include "commands/internal/refusal_texts.h"
#include "commands/setting_names.h"
#include "commands/internal/shown_values.h"
#include "console/value_forms.h"
#include "console/failure.h"
#include "rules/lockout_rules.h"
#include "rules/setting_rules.h"
#include "storage/dos_names.h"
#include "storage/editing_lock.h"
#include "storage/game_directory.h"
#include "storage/game_file_contents.h"
#include "storage/lockout_list.h"
#include "storage/save_temporaries.h"
#include "storage/settings.h"

namespace kelpo {
namespace {

std::string unknownSetting(bool withReserved) {
  return "unknown setting; the settings are " + listedNames(withReserved);
}

class Run {
 public:
  Run(const GameDirectory& directory, const CharacterSet& set, CommandOutput& output)
      : directory_(directory), set_(set), output_(output) {}

  int perform(const CommandRequest& request);

 private:
  int readOut(const CommandRequest& request);
  int change(const CommandRequest& request);
  void tell(std::string_view subject, std::string_view text);
  void tellFailure(const RuntimeFailure& failure);
  std::string quoted(std::string_view text) const { return messageQuoted(text, set_); }

  std::string shownValue(const Settings& settings, Setting setting) const {
    return kelpo::shownValue(settings, setting, set_);
  }
  std::string shownLevel(const std::string& name) const { return kelpo::shownLevel(name, set_); }
  void show(const Settings& settings, const LockoutList& list);
  int get(const Settings& settings, std::string_view name);
  int readOutOf(const CommandRequest& request, const Settings& settings, const LockoutList& list);

  bool applySet(const std::string& argument, Settings& settings);
  bool applyLockout(const Change& change, LockoutList& list, bool& changed);
  void tellDifferences(const Settings& before, const Settings& after, bool settingsWritten,
                       bool settingsFileExists, const LockoutList& listBefore,
                       const LockoutList& listAfter);

  const GameDirectory& directory_;
  const CharacterSet& set_;
  CommandOutput& output_;
};

int Run::perform(const CommandRequest& request) {
  // A name --get does not know is refused before anything is read or changed.
  if (request.get && !settingNamed(*request.get)) {
    tell(quoted(*request.get), unknownSetting(true));
    return kExitRefused;
  }
  return request.changes.empty() ? readOut(request) : change(request);
}

void Run::tell(std::string_view subject, std::string_view text) {
  output_.err += "kelpocfg: ";
  if (!subject.empty()) {
    output_.err += subject;
    output_.err += ": ";
  }
  output_.err += text;
  output_.err += '\n';
}

void Run::tellFailure(const RuntimeFailure& failure) { tell(failure.file(), failure.text()); }

void Run::show(const Settings& settings, const LockoutList& list) {
  for (const SettingName& entry : settingNames()) {
    output_.out += std::string(entry.name) + "=" + shownValue(settings, entry.setting) + "\n";
  }
  for (int slot = 0; slot < filledLength(list); ++slot) {
    output_.out += std::string(kLockoutName) + "=" + shownLevel(list.slots[slot]) + "\n";
  }
}

int Run::get(const Settings& settings, std::string_view name) {
  const Setting setting = settingNamed(name).value();  // known: see runCommands
  if (!isTextSetting(setting)) {
    output_.out += std::to_string(numberOf(settings, setting)) + "\n";
    return kExitSuccess;
  }
  const auto text = glyphText(textOf(settings, setting), set_);
  if (!text) {
    tell(name, "holds a character that " + set_.name() +
                   " cannot show; '--show' gives the value in $'...' form");
    return kExitFailure;
  }
  output_.out += *text + "\n";
  return kExitSuccess;
}

int Run::readOutOf(const CommandRequest& request, const Settings& settings,
                   const LockoutList& list) {
  if (request.show) show(settings, list);
  if (request.get) return get(settings, *request.get);
  return kExitSuccess;
}

// Reads the files as the game does, creating, changing and locking nothing.
int Run::readOut(const CommandRequest& request) {
  try {
    const Settings settings = readSettingsIfPresent(directory_).value_or(Settings{});
    LockoutList list;
    if (request.show) list = readLockoutListIfPresent(directory_).value_or(LockoutList{});
    return readOutOf(request, settings, list);
  } catch (const RuntimeFailure& failure) {
    tellFailure(failure);
    return kExitFailure;
  }
}

// NAME=VALUE, the value taken as if typed at the setting's editor and ended with Enter,
// or exactly when given wholly in $'...' form.
bool Run::applySet(const std::string& argument, Settings& settings) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos) {
    tell("--set " + quoted(argument), "needs NAME=VALUE");
    return false;
  }
  const std::string_view name = std::string_view(argument).substr(0, equals);
  const std::string_view text = std::string_view(argument).substr(equals + 1);
  const auto setting = settingNamed(name);
  if (!setting) {
    tell(quoted(name), unknownSetting(false));
    return false;
  }
  if (*setting == Setting::kReservedNumber) {
    tell(name, quoted(text) + " " + whyRefused(Refusal::kNotEditable, {}));
    return false;
  }
  const GivenValue given = readGivenValue(text, set_);
  if (given.fault != GivenValue::Fault::kNone) {
    tell(name, quoted(text) + " " + whyNotRead(given.fault, set_));
    return false;
  }
  const auto refusal = given.exact ? takeExactText(settings, *setting, given.bytes)
                                   : takeTypedAnswer(settings, *setting, given.bytes);
  if (refusal) {
    tell(name, quoted(text) + " " + whyRefused(*refusal, given.bytes));
    return false;
  }
  return true;
}

// A name typed at the lock-out editor's name prompt, or given exactly in $'...' form.
bool Run::applyLockout(const Change& change, LockoutList& list, bool& changed) {
  const std::string shown = quoted(change.argument);
  const GivenValue given = readGivenValue(change.argument, set_);
  if (given.fault != GivenValue::Fault::kNone) {
    tell(kLockoutName, shown + " " + whyNotRead(given.fault, set_));
    return false;
  }
  TypedLevel typed;
  if (given.exact) {
    typed.name = given.bytes;
    if (!fileCanHold(typed.name)) typed.refusal = Refusal::kFileCannotHold;
  } else {
    typed = typedLevelName(given.bytes);
  }
  if (typed.refusal) {
    tell(kLockoutName, shown + " " + whyRefused(*typed.refusal, given.bytes));
    return false;
  }
  if (typed.name.empty()) {
    tell(kLockoutName, shown + " names no security level");
    return false;
  }
  if (change.kind == Change::Kind::kLockoutRemove) {
    changed = removeLevel(list, typed.name) || changed;
    return true;
  }
  switch (addLevel(list, typed.name)) {
    case Addition::kAdded:
      changed = true;
      break;
    case Addition::kAlreadyListed:
      break;
    case Addition::kFull:
      tell(kLockoutName, shown + " would be a sixth name; the list holds five");
      return false;
  }
  return true;
}

void Run::tellDifferences(const Settings& before, const Settings& after, bool settingsWritten,
                          bool settingsFileExists, const LockoutList& listBefore,
                          const LockoutList& listAfter) {
  bool told = false;
  for (const SettingName& entry : settingNames()) {
    const std::string old = shownValue(before, entry.setting);
    const std::string now = shownValue(after, entry.setting);
    if (old == now) continue;
    output_.out += std::string(entry.name) + ": " + old + " -> " + now + "\n";
    told = true;
  }
  if (settingsWritten && !told) {
    output_.out += settingsFileExists ? "KELPO.CFG: rewritten as the menu saves it\n"
                                      : "KELPO.CFG: created\n";
  }
  const auto begin = [](const LockoutList& list) { return list.slots.begin(); };
  const auto end = [](const LockoutList& list) { return list.slots.begin() + filledLength(list); };
  const auto listed = [&](const LockoutList& list, const std::string& name) {
    return std::any_of(begin(list), end(list),
                       [&](const std::string& slot) { return sameLevel(slot, name); });
  };
  for (auto slot = begin(listBefore); slot != end(listBefore); ++slot) {
    if (!listed(listAfter, *slot)) {
      output_.out += std::string(kLockoutName) + ": - " + shownLevel(*slot) + "\n";
    }
  }
  for (auto slot = begin(listAfter); slot != end(listAfter); ++slot) {
    if (!listed(listBefore, *slot)) {
      output_.out += std::string(kLockoutName) + ": + " + shownLevel(*slot) + "\n";
    }
  }
}

// The changes in the order given, each refusal told; only when none is refused are the
// files saved, and each only when its bytes differ from what the file holds.
int Run::change(const CommandRequest& request) {
  // As the menu does: one editor at a time, before any game file is read. A dry run
  // writes nothing and needs no lock.
  std::optional<EditingLock> lock;
  try {
    if (!request.dryRun) {
      lock.emplace(directory_);
      if (lock->held()) removeStaleTemporaries(directory_);
    }
  } catch (const AnotherEditor& refused) {
    tell({}, refused.what());
    return kExitFailure;
  }
  const auto anyChange = [&](bool set) {
    return std::any_of(request.changes.begin(), request.changes.end(),
                       [set](const Change& c) { return (c.kind == Change::Kind::kSet) == set; });
  };
  const bool setsSettings = anyChange(true);
  const bool setsList = anyChange(false);
  try {
    std::optional<Settings> loaded;
    if (setsSettings || request.show || request.get) loaded = readSettingsIfPresent(directory_);
    const Settings before = loaded.value_or(Settings{});
    const LockoutList listBefore =
        (setsList || request.show) ? readLockoutListIfPresent(directory_).value_or(LockoutList{})
                                   : LockoutList{};
    Settings settings = before;
    LockoutList list = listBefore;
    bool listChanged = false;
    bool refused = false;
    for (const Change& change : request.changes) {
      const bool taken = change.kind == Change::Kind::kSet
                             ? applySet(change.argument, settings)
                             : applyLockout(change, list, listChanged);
      refused = refused || !taken;
    }
    if (refused) return kExitRefused;

    if (listChanged) upperCaseFilledPrefix(list);
    const std::string settingsBytes = settingsFileBytes(settings);
    const bool writeSettings = setsSettings &&
                               !gameFileHolds(directory_, kSettingsFileName, settingsBytes);
    const std::string listBytes = lockoutFileBytes(list);
    const bool writeList = listChanged &&
                           (listBytes.empty()
                                ? presentGameFile(directory_, kLockoutFileName).has_value()
                                : !gameFileHolds(directory_, kLockoutFileName, listBytes));
    if (request.dryRun) {
      tellDifferences(before, settings, writeSettings, loaded.has_value(), listBefore, list);
    } else {
      if (writeSettings) saveSettings(settings, directory_);
      if (writeList) saveLockoutList(list, directory_);
    }
    return readOutOf(request, settings, list);
  } catch (const RuntimeFailure& failure) {
    tellFailure(failure);
    return kExitFailure;
  }
}

}  // namespace

int runCommands(const CommandRequest& request, const GameDirectory& directory,
                const CharacterSet& set, CommandOutput& output) {
  if (request.check) return checkGameFiles(directory, set, output);
  // A lockout=LEVEL line of --show, given back to --set, adds the name: so every line
  // --show prints but the reserved number's can be fed back as it is.
  CommandRequest taken = request;
  const std::string lockoutLine = std::string(kLockoutName) + "=";
  for (Change& change : taken.changes) {
    if (change.kind == Change::Kind::kSet && change.argument.starts_with(lockoutLine)) {
      change = {Change::Kind::kLockoutAdd, change.argument.substr(lockoutLine.size())};
    }
  }
  Run run(directory, set, output);
  return run.perform(taken);
}

}  // namespace kelpo
