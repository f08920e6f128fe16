#include "commands/internal/form_changes.h"

#include <vector>

#include "console/failure.h"
#include "rules/answers.h"
#include "storage/field_reader.h"

namespace kelpo {
namespace {

// One field as the reader took it: what stands for the value, and what ended it (CR LF,
// a lone CR, a comma, or nothing at the end of the bytes).
struct Field {
  std::string_view body;
  std::string_view end;
};

Field fieldOf(std::string_view span) {
  for (const std::string_view end : {"\r\n", "\r", ","}) {
    if (span.ends_with(end)) return {span.substr(0, span.size() - end.size()), end};
  }
  return {span, {}};
}

// Up to `count` fields, and the offset after the last one read.
std::vector<Field> fieldsOf(std::string_view bytes, std::size_t count, std::size_t& after) {
  std::vector<Field> fields;
  FieldReader reader(bytes);
  after = 0;
  while (fields.size() < count) {
    try {
      std::ignore = reader.readText();
    } catch (const RuntimeFailure&) {
      break;
    }
    fields.push_back(fieldOf(bytes.substr(after, reader.consumed() - after)));
    after = reader.consumed();
  }
  return fields;
}

std::string_view withoutBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view withoutQuotes(std::string_view text) {
  if (!text.starts_with('"')) return text;
  text.remove_prefix(1);
  if (text.ends_with('"')) text.remove_suffix(1);
  return text;
}

std::string lineName(std::size_t index) { return "line " + std::to_string(index + 1); }

// What differs in the one field, said after its line's name.
std::string fieldChange(const Field& file, const Field& saved) {
  const std::string_view trimmed = withoutBlanks(file.body);
  if (trimmed == saved.body) return "'s blanks";
  if (withoutQuotes(trimmed) == withoutQuotes(saved.body)) return "'s quotes";
  if (upperCased(withoutQuotes(trimmed)) == upperCased(withoutQuotes(saved.body))) {
    return "'s letter case";
  }
  return {};
}

}  // namespace

std::vector<FormChange> formChanges(std::string_view file, std::string_view saved) {
  std::size_t savedEnd = 0;
  const std::vector<Field> lines = fieldsOf(saved, static_cast<std::size_t>(-1), savedEnd);
  std::size_t fileEnd = 0;
  const std::vector<Field> read = fieldsOf(file, lines.size(), fileEnd);

  std::vector<FormChange> changes;
  bool lineEnds = false;
  bool joined = false;
  for (std::size_t i = 0; i < read.size(); ++i) {
    lineEnds = lineEnds || read[i].end == "\r" || read[i].end.empty();
    joined = joined || read[i].end == ",";
  }
  if (lineEnds) changes.push_back({"CR LF line ends"});
  if (joined) changes.push_back({"one value to a line"});
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i].body != lines[i].body) {
      changes.push_back({fieldChange(read[i], lines[i]), static_cast<int>(i + 1)});
    }
  }
  if (read.size() + 1 == lines.size()) {
    changes.push_back({lineName(read.size()) + " added"});
  } else if (read.size() < lines.size()) {
    changes.push_back({"lines " + std::to_string(read.size() + 1) + " to " +
                       std::to_string(lines.size()) + " added"});
  }
  const std::string_view rest = file.substr(fileEnd);
  if (rest == std::string_view(&kEndOfFileByte, 1)) {
    changes.push_back({"the Ctrl-Z at its end"});
  } else if (!rest.empty() && !lines.empty() && read.size() == lines.size()) {
    changes.push_back({"what follows " + lineName(lines.size() - 1)});
  }
  return changes;
}

std::string joinedChanges(const std::vector<FormChange>& changes) {
  std::string told;
  for (const FormChange& change : changes) {
    if (!told.empty()) told += ", ";
    if (change.line != 0) told += lineName(static_cast<std::size_t>(change.line - 1));
    told += change.text;
  }
  return told;
}

}  // namespace kelpo
