#include "commands/commands.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "commands/internal/change_plan.h"
#include "commands/internal/file_check.h"
#include "commands/internal/refusal_texts.h"
#include "commands/setting_names.h"
#include "commands/internal/shown_values.h"
#include "commands/state_lines.h"
#include "console/value_forms.h"
#include "console/failure.h"
#include "rules/lockout_rules.h"
#include "rules/rule_changes.h"
#include "rules/setting_rules.h"
#include "storage/dos_names.h"
#include "storage/game_directory.h"
#include "storage/game_file_contents.h"
#include "storage/lockout_list.h"
#include "storage/run_hold.h"
#include "storage/settings.h"

namespace kelpo {
namespace {

bool changesSettings(Change::Kind kind) {
  return kind == Change::Kind::kSet || kind == Change::Kind::kRestore;
}

// --show and --get=lockout-list print the lock-out list.
bool readsList(const CommandRequest& request) {
  return request.show || request.get == kLockoutListName;
}

// The reserved number can be read but not set, so --get lists it among the names and --set leaves
// it out.
std::string unknownSetting(bool withReserved) {
  return "unknown setting; the settings are " + listedNames(withReserved);
}

class Run {
 public:
  Run(GameDirectory& directory, const CharacterSet& set, CommandOutput& output)
      : directory_(directory), set_(set), output_(output) {}

  int perform(const CommandRequest& request);

 private:
  int readOut(const CommandRequest& request);
  int change(const CommandRequest& request);
  void tell(std::string_view subject, std::string_view text);
  void tellFailure(const RuntimeFailure& failure);
  std::string quoted(std::string_view text) const { return messageQuoted(text, set_); }
  // Code page bytes, quoted as the glyphs the screen shows for them.
  std::string quotedBytes(std::string_view bytes) const {
    const auto glyphs = glyphText(bytes, set_);
    return glyphs ? quoted(*glyphs) : shellQuoted(bytes, set_);
  }

  std::string shownValue(const Settings& settings, Setting setting) const {
    return kelpo::shownValue(settings, setting, set_);
  }
  std::string shownLevel(const std::string& name) const { return kelpo::shownLevel(name, set_); }
  void show(const Settings& settings, const LockoutList& list);
  int get(const Settings& settings, const LockoutList& list, std::string_view name);
  int readOutOf(const CommandRequest& request, const Settings& settings, const LockoutList& list);

  // A change read from the command line, before any file is: what it names and the
  // value's bytes, already judged by the editor's rules.
  struct ReadChange {
    Change::Kind kind = Change::Kind::kSet;
    Setting setting = Setting::kSysopName;
    GivenValue given;
    std::string argument;  // as given, for a refusal that only the files can show
    std::vector<std::string> names = {};  // the whole list's, for kLockoutList
    std::string origin = {};              // the --set-from line it came from
  };
  std::optional<ReadChange> readSet(const std::string& argument, bool strict);
  std::optional<std::string> readLevel(std::string_view text, std::string_view subject);
  std::optional<ReadChange> readLockout(const Change& change);
  std::optional<ReadChange> readLockoutList(const Change& change);
  std::optional<ReadChange> readRestore(const Change& change);
  std::optional<ReadChange> readChange(const Change& change, bool strict);
  std::optional<std::vector<ReadChange>> readChanges(const CommandRequest& request);
  // The status the file calls end the run with: theirs, or that of their failure.
  int endedBy(const std::function<int()>& fileCalls);
  std::optional<std::string> fileBytes(std::string_view name);
  void carryOut(const CommandRequest& request, const FilePlan& plan,
                const std::function<void()>& save);
  int changeFiles(const CommandRequest& request, const std::vector<ReadChange>& changes);
  bool apply(const ReadChange& change, Settings& settings, LockoutList& list);
  // Each in turn; false when any is refused.
  bool applyAll(const std::vector<ReadChange>& changes, Settings& settings, LockoutList& list);
  void print(const FilePlan& plan);
  // Told once the run has done what they say.
  struct Notice {
    std::string subject;
    std::string text;
  };
  void tellNotices();

  GameDirectory& directory_;
  const CharacterSet& set_;
  CommandOutput& output_;
  std::vector<Notice> notices_;
  std::string origin_;  // the --set-from line the messages are about, if any
};

// More than any save writes, so that a file of the first this many bytes and no more is
// compared whole.
constexpr std::size_t kComparedBytes = std::size_t{1} << 18;

int Run::perform(const CommandRequest& request) {
  // A name --get does not know is refused before anything is read or changed.
  if (request.get && !settingNamed(*request.get) && *request.get != kLockoutListName) {
    tell(quoted(*request.get), unknownSetting(true));
    return kExitRefused;
  }
  return request.changes.empty() ? readOut(request) : change(request);
}

void Run::tell(std::string_view subject, std::string_view text) {
  output_.err += "kelpocfg: ";
  if (!origin_.empty()) {
    output_.err += origin_;
    output_.err += ": ";
  }
  if (!subject.empty()) {
    output_.err += subject;
    output_.err += ": ";
  }
  output_.err += text;
  output_.err += '\n';
}

void Run::tellFailure(const RuntimeFailure& failure) { tell(failure.file(), failure.toldText()); }

void Run::show(const Settings& settings, const LockoutList& list) {
  for (const SettingName& entry : settingNames()) {
    output_.out += std::string(entry.name) + "=" + shownValue(settings, entry.setting) + "\n";
  }
  output_.out += std::string(kLockoutListName) + "=" + shownList(list, set_) + "\n";
}

int Run::get(const Settings& settings, const LockoutList& list, std::string_view name) {
  if (name == kLockoutListName) {
    output_.out += shownList(list, set_) + "\n";
    return kExitSuccess;
  }
  const Setting setting = settingNamed(name).value();  // known: see perform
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
  if (request.get) return get(settings, list, *request.get);
  return kExitSuccess;
}

// Reads the files as the game does, creating, changing and locking nothing.
int Run::readOut(const CommandRequest& request) {
  try {
    const Settings settings = readSettingsIfPresent(directory_).value_or(Settings{});
    LockoutList list;
    if (readsList(request)) list = readLockoutListIfPresent(directory_).value_or(LockoutList{});
    return readOutOf(request, settings, list);
  } catch (const RuntimeFailure& failure) {
    tellFailure(failure);
    return kExitFailure;
  }
}

// NAME=VALUE, the value taken as if typed at the setting's editor and ended with Enter,
// or exactly when given wholly in $'...' form. Where the editor's rule stores the answer
// as something else, the run says so, or refuses it when strict.
std::optional<Run::ReadChange> Run::readSet(const std::string& argument, bool strict) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos) {
    tell("--set " + quoted(argument), "needs NAME=VALUE");
    return std::nullopt;
  }
  const std::string_view name = std::string_view(argument).substr(0, equals);
  const std::string_view text = std::string_view(argument).substr(equals + 1);
  const auto setting = settingNamed(name);
  if (!setting) {
    tell(quoted(name), unknownSetting(false));
    return std::nullopt;
  }
  if (*setting == Setting::kReservedNumber) {
    tell(name, quoted(text) + " " + whyRefused(Refusal::kNotEditable, {}));
    return std::nullopt;
  }
  ReadChange read{Change::Kind::kSet, *setting, readGivenValue(text, set_), argument};
  const GivenValue& given = read.given;
  if (given.fault != GivenValue::Fault::kNone) {
    tell(name, quoted(text) + " " + whyNotRead(given.fault, set_));
    return std::nullopt;
  }
  Settings stored;
  const auto refusal = given.exact ? takeExactText(stored, *setting, given.bytes)
                                   : takeTypedAnswer(stored, *setting, given.bytes);
  if (refusal) {
    tell(name, quoted(text) + " " + whyRefused(*refusal, given.bytes));
    return std::nullopt;
  }
  if (given.exact && isTextSetting(*setting)) return read;
  if (const auto converted = answerTheRuleChanges(*setting, given.bytes)) {
    const std::string asGiven = isTextSetting(*setting) ? quotedBytes(*converted) : *converted;
    const std::string storedAs = shownValue(stored, *setting);
    if (strict) {
      tell(name, asGiven + " would be stored as " + storedAs +
                     ", as its screen stores it; '--strict' takes a value only as given");
      return std::nullopt;
    }
    notices_.push_back(
        {std::string(name), asGiven + " is stored as " + storedAs + ", as its screen stores it"});
  }
  return read;
}

// A name typed at the lock-out editor's name prompt, or given exactly in $'...' form;
// `subject` names it in a refusal.
std::optional<std::string> Run::readLevel(std::string_view text, std::string_view subject) {
  const std::string shown = quoted(text);
  const GivenValue given = readGivenValue(text, set_);
  if (given.fault != GivenValue::Fault::kNone) {
    tell(subject, shown + " " + whyNotRead(given.fault, set_));
    return std::nullopt;
  }
  TypedLevel typed;
  if (given.exact) {
    typed.name = given.bytes;
    if (!fileCanHold(typed.name)) typed.refusal = Refusal::kFileCannotHold;
  } else {
    typed = typedLevelName(given.bytes);
  }
  if (typed.refusal) {
    tell(subject, shown + " " + whyRefused(*typed.refusal, given.bytes));
    return std::nullopt;
  }
  if (typed.name.empty()) {
    tell(subject, shown + " names no security level");
    return std::nullopt;
  }
  return std::move(typed.name);
}

std::optional<Run::ReadChange> Run::readLockout(const Change& change) {
  auto name = readLevel(change.argument, kLockoutName);
  if (!name) return std::nullopt;
  ReadChange read{change.kind, Setting::kSysopName, {}, change.argument};
  read.given.bytes = std::move(*name);
  return read;
}

// LIST: the names in slot order, each as --show writes one; at most as many as the list
// holds, and an empty LIST for an empty list.
std::optional<Run::ReadChange> Run::readLockoutList(const Change& change) {
  ReadChange read{change.kind, Setting::kSysopName, {}, change.argument};
  const std::vector<std::string_view> items = listItems(change.argument);
  if (items.size() > static_cast<std::size_t>(kLockoutSlots)) {
    tell(kLockoutListName, quoted(change.argument) + " names " + std::to_string(items.size()) +
                               " security levels; the list holds " +
                               std::to_string(kLockoutSlots));
    return std::nullopt;
  }
  bool refused = false;
  for (const std::string_view item : items) {
    if (auto name = readLevel(item, kLockoutListName)) {
      read.names.push_back(std::move(*name));
    } else {
      refused = true;
    }
  }
  if (refused) return std::nullopt;
  return read;
}

// A line of --set-from: the value exactly as --show writes it, without the editor's
// fallback or rounding, within its field's range.
std::optional<Run::ReadChange> Run::readRestore(const Change& change) {
  const auto equals = change.argument.find('=');
  if (equals == std::string::npos) {
    tell({}, quoted(change.argument) + " is not NAME=VALUE");
    return std::nullopt;
  }
  const std::string_view name = std::string_view(change.argument).substr(0, equals);
  const std::string_view text = std::string_view(change.argument).substr(equals + 1);
  const auto setting = settingNamed(name);
  if (!setting) {
    tell(quoted(name), unknownSetting(true));
    return std::nullopt;
  }
  ReadChange read{change.kind, *setting, readGivenValue(text, set_), change.argument};
  if (read.given.fault != GivenValue::Fault::kNone) {
    tell(name, quoted(text) + " " + whyNotRead(read.given.fault, set_));
    return std::nullopt;
  }
  Settings stored;
  if (const auto refusal =
          takeRestoredValue(stored, *setting, read.given.bytes, read.given.exact)) {
    tell(name, quoted(text) + " " + whyRefused(*refusal, read.given.bytes));
    return std::nullopt;
  }
  return read;
}

std::optional<Run::ReadChange> Run::readChange(const Change& change, bool strict) {
  switch (change.kind) {
    case Change::Kind::kRestore:
      return readRestore(change);
    case Change::Kind::kSet:
      return readSet(change.argument, strict);
    case Change::Kind::kLockoutAdd:
    case Change::Kind::kLockoutRemove:
      return readLockout(change);
    case Change::Kind::kLockoutList:
      return readLockoutList(change);
  }
  return std::nullopt;
}

// Into the records loaded; false only for a name the full list has no room for.
bool Run::apply(const ReadChange& change, Settings& settings, LockoutList& list) {
  switch (change.kind) {
    case Change::Kind::kSet:
      if (change.given.exact) {
        std::ignore = takeExactText(settings, change.setting, change.given.bytes);
      } else {
        std::ignore = takeTypedAnswer(settings, change.setting, change.given.bytes);
      }
      return true;
    case Change::Kind::kLockoutRemove:
      std::ignore = removeLevel(list, change.given.bytes);
      return true;
    case Change::Kind::kRestore:
      std::ignore =
          takeRestoredValue(settings, change.setting, change.given.bytes, change.given.exact);
      return true;
    case Change::Kind::kLockoutList:
      list = LockoutList{};
      std::copy(change.names.begin(), change.names.end(), list.slots.begin());
      return true;
    case Change::Kind::kLockoutAdd:
      break;
  }
  if (addLevel(list, change.given.bytes) != Addition::kFull) return true;
  tell(kLockoutName, quoted(change.argument) + " would be a sixth name; the list holds five");
  return false;
}

bool Run::applyAll(const std::vector<ReadChange>& changes, Settings& settings, LockoutList& list) {
  bool taken = true;
  for (const ReadChange& change : changes) {
    origin_ = change.origin;
    taken = apply(change, settings, list) && taken;
  }
  origin_.clear();
  return taken;
}

void Run::tellNotices() {
  for (const Notice& notice : notices_) tell(notice.subject, notice.text);
}

void Run::print(const FilePlan& plan) {
  for (const std::string& line : plan.lines) output_.out += line;
}

// Every change is read before any file is, so a mistake on the command line is refused
// whatever the files hold; then, under the lock, the changes go in in the order given,
// and each file is saved only when its bytes would differ from what it holds.
// Every change read, each refusal told; nothing when any is refused.
std::optional<std::vector<Run::ReadChange>> Run::readChanges(const CommandRequest& request) {
  std::vector<ReadChange> changes;
  bool refused = false;
  for (const Change& change : request.changes) {
    origin_ = change.origin;
    if (auto read = readChange(change, request.strict)) {
      read->origin = change.origin;
      changes.push_back(std::move(*read));
    } else {
      refused = true;
    }
  }
  origin_.clear();
  if (refused) return std::nullopt;
  return changes;
}

// A file another run holds ends the run with 75, any other failed file call with 1.
int Run::endedBy(const std::function<int()>& fileCalls) {
  try {
    return fileCalls();
  } catch (const FileHeld& held) {
    tell({}, held.what());
    return kExitLockHeld;
  } catch (const RuntimeFailure& failure) {
    tellFailure(failure);
    return kExitFailure;
  }
}

// What the file holds now, to compare a save with; nothing when it is not there.
std::optional<std::string> Run::fileBytes(std::string_view name) {
  std::optional<std::string> bytes;
  failuresNameFile(directory_.messageName(name), [&] {
    // The empty file the hold made is told as the file the dry run finds: none.
    if (!createdEmptyThisRun(directory_, name)) {
      bytes = readGameFile(directory_, name, kComparedBytes);
    }
  });
  return bytes;
}

// A dry run prints the file's lines; a real run saves the file when its plan says so
// and then, with -v, prints them, so that a later failure leaves the earlier told.
void Run::carryOut(const CommandRequest& request, const FilePlan& plan,
                   const std::function<void()>& save) {
  if (!request.dryRun && plan.write) save();
  if (request.dryRun || request.verbose) print(plan);
}

// Every change is read before any file is, so a mistake on the command line is refused
// whatever the files hold; then, under the hold, the changes go in in the order given,
// and each file is saved only when its bytes would differ from what it holds.
int Run::change(const CommandRequest& request) {
  const std::optional<std::vector<ReadChange>> changes = readChanges(request);
  if (!changes) return kExitRefused;
  // A dry run writes nothing and needs no hold. As the menu does, the files this run may
  // write are held before any is read.
  if (!request.dryRun) {
    const int held = endedBy([&] {
      holdGameFiles(directory_, request.wait);
      return kExitSuccess;
    });
    if (held != kExitSuccess) return held;
  }
  // A list another node made through its link since the hold ends it as a held file does.
  return endedBy([&] { return changeFiles(request, *changes); });
}

int Run::changeFiles(const CommandRequest& request, const std::vector<ReadChange>& changes) {
  const auto anyChange = [&](bool set) {
    return std::any_of(changes.begin(), changes.end(),
                       [set](const ReadChange& c) { return changesSettings(c.kind) == set; });
  };
  const bool setsSettings = anyChange(true);
  const bool setsList = anyChange(false);
  Settings before;
  LockoutList listBefore;
  if (setsSettings || request.show || request.get) {
    before = readSettingsIfPresent(directory_).value_or(Settings{});
  }
  if (setsList || readsList(request)) {
    if (setsList) holdAppearedGameFile(directory_, dosName(directory_, kLockoutFileName));
    listBefore = readLockoutListIfPresent(directory_).value_or(LockoutList{});
  }
  Settings settings = before;
  LockoutList list = listBefore;
  if (!applyAll(changes, settings, list)) return kExitRefused;

  const FilePlan settingsPlan =
      setsSettings ? planSettings(fileBytes(kSettingsFileName), before, settings, set_)
                   : FilePlan{};
  const FilePlan listPlan =
      setsList ? planLockoutList(fileBytes(kLockoutFileName), listBefore, list, set_) : FilePlan{};
  if (listPlan.write) upperCaseFilledPrefix(list);
  carryOut(request, settingsPlan, [&] { saveSettings(settings, directory_); });
  carryOut(request, listPlan, [&] { saveLockoutList(list, directory_); });
  tellNotices();
  return readOutOf(request, settings, list);
}

}  // namespace

int runCommands(const CommandRequest& request, GameDirectory& directory, const CharacterSet& set,
                CommandOutput& output) {
  if (request.check) return checkGameFiles(directory, set, request.verbose, output);
  // The list's names given to --set: lockout-list=LIST makes the list LIST, the line
  // --show prints for it; lockout=LEVEL adds a name. So every line --show prints but
  // the reserved number's can be fed back as it is.
  CommandRequest taken = request;
  const std::string listLine = std::string(kLockoutListName) + "=";
  const std::string lockoutLine = std::string(kLockoutName) + "=";
  for (Change& change : taken.changes) {
    if (change.kind != Change::Kind::kSet) continue;
    if (change.argument.starts_with(listLine)) {
      change = {Change::Kind::kLockoutList, change.argument.substr(listLine.size())};
    } else if (change.argument.starts_with(lockoutLine)) {
      change = {Change::Kind::kLockoutAdd, change.argument.substr(lockoutLine.size())};
    }
  }
  if (request.setFrom) {
    // An input without a setting (a --show upstream that failed, an empty file) is a
    // mistake, so that it changes nothing.
    std::vector<Change> lines = stateChanges(*request.setFrom);
    if (lines.empty()) {
      output.err += "kelpocfg: " + stateInputName(*request.setFrom) +
                    ": holds no NAME=VALUE line to set\n";
      return kExitUsage;
    }
    const auto at = taken.changes.begin() +
                    static_cast<std::ptrdiff_t>(std::min(request.setFrom->at, taken.changes.size()));
    taken.changes.insert(at, std::make_move_iterator(lines.begin()),
                         std::make_move_iterator(lines.end()));
  }
  Run run(directory, set, output);
  const int status = run.perform(taken);
  dropUnsavedGameFiles(directory);
  return status;
}

}  // namespace kelpo
