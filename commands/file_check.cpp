#include "commands/internal/file_check.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/setting_names.h"
#include "commands/internal/shown_values.h"
#include "console/value_forms.h"
#include "console/failure.h"
#include "console/line_editor.h"
#include "console/number_syntax.h"
#include "rules/answers.h"
#include "rules/lockout_rules.h"
#include "rules/setting_rules.h"
#include "storage/dos_names.h"
#include "storage/field_reader.h"
#include "storage/game_directory.h"
#include "storage/game_file_contents.h"

namespace kelpo {
namespace {

// More than any game file needs; a larger one is checked as far as this.
constexpr std::size_t kLargestChecked = 1 << 20;

// One field as the game read it: where it lies in the bytes and in a person's lines.
struct ReadField {
  std::size_t first = 0;  // its first byte after the blanks skipped
  std::size_t end = 0;    // just past what the read took, its separator included
  int line = 0;           // the line of its first byte, counting LF-ended lines from 1
  std::string text;       // a number field's text
  bool number = false;
};

class FileCheck {
 public:
  FileCheck(std::string_view fileName, std::string_view bytes, const CharacterSet& set,
            CommandOutput& output)
      : fileName_(fileName), bytes_(bytes), set_(set), output_(output), reader_(bytes) {}

  void checkSettings();
  void checkLockoutList();
  // Writes the reports, in line order; false when there was none.
  bool tell();

 private:
  void report(int line, std::string_view text);
  int lineOf(std::size_t offset) const;
  std::string quotedBytes(std::string_view bytes) const;
  std::string shownSetting(const Settings& settings, Setting setting) const;

  void checkBytes();
  // Reads one field, recording where it lay; the failure the read ends with is
  // reported and gives nothing.
  std::optional<ReadField> readField(bool number, std::string_view name,
                                     const std::function<void()>& read);
  void checkFieldsPerLine(const std::vector<ReadField>& fields,
                          const std::vector<std::string>& shown);
  void checkNumber(const ReadField& field, Setting setting, std::int32_t value);
  void checkText(const ReadField& field, Setting setting, const Settings& settings);
  void checkRest(std::string_view what);

  std::string_view fileName_;
  std::string_view bytes_;
  const CharacterSet& set_;
  CommandOutput& output_;
  FieldReader reader_;
  std::vector<std::pair<int, std::string>> reports_;  // by line
};

void FileCheck::report(int line, std::string_view text) {
  reports_.emplace_back(line, "line " + std::to_string(line) + ": " + std::string(text));
}

bool FileCheck::tell() {
  std::stable_sort(reports_.begin(), reports_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [line, text] : reports_)
    output_.out += std::string(fileName_) + ": " + text + "\n";
  return !reports_.empty();
}

std::string FileCheck::quotedBytes(std::string_view bytes) const {
  return quotedFileBytes(bytes, set_);
}

int FileCheck::lineOf(std::size_t offset) const {
  offset = std::min(offset, bytes_.size());
  return 1 + static_cast<int>(std::count(bytes_.begin(), bytes_.begin() + offset, '\n'));
}

std::string FileCheck::shownSetting(const Settings& settings, Setting setting) const {
  return std::string(nameOf(setting)) + "=" + shownValue(settings, setting, set_);
}

// What a text editor shows differently from the game: lines ended by LF alone, the
// Ctrl-Z the game stops at, NUL bytes.
void FileCheck::checkBytes() {
  const std::size_t stop = std::min(bytes_.find(kEndOfFileByte), bytes_.size());
  int lastNulLine = 0;
  for (std::size_t i = 0; i < stop; ++i) {
    if (bytes_[i] == '\n' && (i == 0 || bytes_[i - 1] != '\r')) {
      report(lineOf(i), "ends in LF alone, not CR LF: the game does not end the line there");
    } else if (bytes_[i] == '\0' && lineOf(i) != lastNulLine) {
      lastNulLine = lineOf(i);
      report(lastNulLine, "holds a NUL byte, which the game drops from a text");
    }
  }
  if (stop < bytes_.size()) {
    report(lineOf(stop), "a Ctrl-Z: the game reads the file as ending there");
  }
}

std::optional<ReadField> FileCheck::readField(bool number, std::string_view name,
                                              const std::function<void()>& read) {
  ReadField field;
  field.number = number;
  field.first = reader_.consumed();
  while (field.first < bytes_.size() && bytes_[field.first] == ' ') ++field.first;
  field.line = lineOf(field.first);
  try {
    read();
  } catch (const RuntimeFailure& failure) {
    const std::string fails =
        "the load fails with \"" + std::string(failure.text()) + "\" reading " + std::string(name);
    if (field.first < bytes_.size()) {
      report(field.line, fails);
    } else {
      // Nothing was left to read: the failure belongs to the file's last line.
      report(lineOf(bytes_.size() - 1), "the file ends here, and " + fails);
    }
    return std::nullopt;
  }
  field.end = reader_.consumed();
  if (number) {
    const std::string_view taken = bytes_.substr(field.first, field.end - field.first);
    field.text = std::string(taken.substr(0, taken.find_first_of(" ,\r")));
  }
  return field;
}

// A line that gives more than one field, and every field that the extra ones shift.
void FileCheck::checkFieldsPerLine(const std::vector<ReadField>& fields,
                                   const std::vector<std::string>& shown) {
  for (std::size_t i = 0; i < fields.size();) {
    std::size_t j = i + 1;
    while (j < fields.size() && fields[j].line == fields[i].line) ++j;
    if (j - i > 1) {
      std::string what = "the game reads " + std::to_string(j - i) + " fields,";
      for (std::size_t k = i; k < j; ++k) what += (k == i ? " " : " and ") + shown[k];
      const char ending = bytes_[fields[i].end - 1];
      what += ending == ','      ? ": a comma outside double quotes ends a field"
              : fields[i].number ? ": a blank ends a number"
                                 : ": text follows the closing double quote";
      report(fields[i].line, what);
    }
    i = j;
  }
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int own = static_cast<int>(i) + 1;
    if (fields[i].line != own) {
      report(fields[i].line, "the game reads " + shown[i] + ", meant for line " +
                                 std::to_string(own) + ": the fields before it have shifted");
    }
  }
}

void FileCheck::checkNumber(const ReadField& field, Setting setting, std::int32_t value) {
  const std::string name(nameOf(setting));
  const ScannedNumber number = scanNumber(field.text, BlanksInside::kEndNumber);
  const std::string read = name + "=" + std::to_string(value);
  if (!field.text.empty() && number.length < field.text.size()) {
    report(field.line, "the game reads " + read + " from " + quotedBytes(field.text) +
                           (number.form == ScannedNumber::Form::kNone
                                ? ": text that is no number reads as 0"
                                : ": the number ends where the text begins"));
  } else if (number.pointOrExponent) {
    const float real = toSingle(number).value;
    if (std::nearbyint(real) != real) {
      report(field.line, "the game reads " + read + " from " + quotedBytes(field.text) +
                             ": the fraction is rounded");
    }
  }
  if (setting == Setting::kHighestNumber) {
    if (highestNumberFallsBack(value)) {
      report(field.line, "the game reads " + read + " as " + name + "=" +
                             std::to_string(kFallbackHighestNumber) +
                             (value == 0 ? ": 0 leaves no number to guess"
                                         : ": the highest number is at most 1000"));
    } else if (value < 0) {
      report(field.line, "the game reads " + read + ", which no editor gives: below 1");
    }
  } else if (value == 0 && setting != Setting::kReservedNumber) {
    report(field.line, "the game reads " + read + ", which no editor gives");
  }
}

// A text that no typed answer gives, told with the reason.
void FileCheck::checkText(const ReadField& field, Setting setting, const Settings& settings) {
  const std::string& value = textOf(settings, setting);
  if (anAnswerGives(setting, value)) return;
  std::string why;
  if (value.empty()) {
    why = "an empty text";
  } else if (typingRefusal(value) == Refusal::kCannotBeTyped) {
    why = "a control character";
  } else if (value.size() > LineEditor::kMaxLength) {
    why = "more than 255 characters";
  } else if (value.front() == '"') {
    why = "a leading double quote";
  } else {
    Settings typed;
    std::ignore = takeTypedAnswer(typed, setting, value);
    why = "its editor makes that " + shownSetting(typed, setting);
  }
  report(field.line,
         "the game reads " + shownSetting(settings, setting) + ", which no editor gives: " + why);
}

void FileCheck::checkRest(std::string_view what) {
  if (!reader_.atEnd()) {
    report(lineOf(reader_.consumed()),
           "ignored, with every line after it: the game reads " + std::string(what));
  }
}

void FileCheck::checkSettings() {
  checkBytes();
  Settings settings;
  std::vector<ReadField> fields;
  std::vector<std::string> shown;
  bool failed = false;
  for (const SettingName& entry : settingNames()) {
    const Setting setting = entry.setting;
    if (setting == Setting::kHighestNumber && reader_.atEnd()) {
      report(lineOf(reader_.consumed()), "no eighth line: the game reads highest-number=" +
                                             std::to_string(kFallbackHighestNumber));
      break;
    }
    std::int32_t number = 0;
    const auto field = readField(!isTextSetting(setting), entry.name, [&] {
      if (isTextSetting(setting)) {
        textOf(settings, setting) = reader_.readText();
      } else if (setting == Setting::kReservedNumber) {
        number = reader_.readInt32();
      } else {
        number = reader_.readInt16();
      }
    });
    if (!field) {
      failed = true;
      break;
    }
    fields.push_back(*field);
    // A field read from another line than its own is told as shifted, and only so.
    const bool ownLine = field->line == static_cast<int>(fields.size());
    if (isTextSetting(setting)) {
      shown.push_back(shownSetting(settings, setting));
      if (ownLine) checkText(*field, setting, settings);
    } else {
      if (ownLine) checkNumber(*field, setting, number);
      if (setting == Setting::kHighestNumber && highestNumberFallsBack(number)) {
        number = kFallbackHighestNumber;
      }
      shown.push_back(std::string(entry.name) + "=" + std::to_string(number));
    }
  }
  checkFieldsPerLine(fields, shown);
  if (!failed && fields.size() == static_cast<std::size_t>(kSettingCount))
    checkRest("eight fields");
}

void FileCheck::checkLockoutList() {
  checkBytes();
  std::vector<ReadField> fields;
  std::vector<std::string> shown;
  for (int slot = 0; slot < kLockoutSlots && !reader_.atEnd(); ++slot) {
    std::string name;
    const auto field = readField(false, "a name", [&] { name = reader_.readText(); });
    if (!field) return;
    fields.push_back(*field);
    const std::string form = std::string(kLockoutName) + "=" + shownLevel(name, set_);
    shown.push_back(form);
    if (name.empty()) {
      report(field->line,
             "blank: the game reads an empty name, and the list ends here for the "
             "editor, whose save drops the names after it");
    } else if (name != upperCased(name)) {
      report(field->line, "the game reads " + form + " in lower case; the editor saves upper case");
    }
  }
  checkFieldsPerLine(fields, shown);
  checkRest("five fields");
}

}  // namespace

int checkGameFiles(const GameDirectory& directory, const CharacterSet& set, CommandOutput& output) {
  bool reported = false;
  try {
    std::optional<std::string> settings;
    std::optional<std::string> list;
    failuresNameFile(directory.messageName(kSettingsFileName), [&] {
      settings = readGameFile(directory, kSettingsFileName, kLargestChecked);
    });
    failuresNameFile(directory.messageName(kLockoutFileName),
                     [&] { list = readGameFile(directory, kLockoutFileName, kLargestChecked); });
    if (!settings) {
      output.out += std::string(kSettingsFileName) + ": missing: the game reads the defaults\n";
      reported = true;
    } else if (settings->empty()) {
      output.out += std::string(kSettingsFileName) + ": empty: the game reads the defaults\n";
      reported = true;
    } else {
      FileCheck check(kSettingsFileName, *settings, set, output);
      check.checkSettings();
      reported = check.tell();
    }
    if (list) {
      FileCheck check(kLockoutFileName, *list, set, output);
      check.checkLockoutList();
      reported = check.tell() || reported;
    }
  } catch (const RuntimeFailure& failure) {
    output.err += "kelpocfg: " + failure.file() + ": " + failure.toldText() + "\n";
    return kExitFailure;
  }
  return reported ? kExitCheckReported : kExitSuccess;
}

}  // namespace kelpo
