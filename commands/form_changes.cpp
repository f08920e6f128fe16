#include "commands/internal/form_changes.h"

#include <algorithm>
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
  // The save writes a number in plain decimal: "+5", "5.0", "&H5", or a highest number
  // the game cannot use and reads as 100, are that line's number.
  if (!saved.body.empty() &&
      saved.body.find_first_not_of("-0123456789") == std::string_view::npos) {
    return "'s number";
  }
  return {};
}

}  // namespace

namespace {

// What the file's line ends change: lone CRs or a missing last one, and values that
// share a line.
void addLineEnds(std::vector<FormChange>& changes, const std::vector<Field>& read) {
  const auto anyEnd = [&](auto is) { return std::any_of(read.begin(), read.end(), is); };
  if (anyEnd([](const Field& field) { return field.end == "\r" || field.end.empty(); })) {
    changes.push_back({"CR LF line ends"});
  }
  if (anyEnd([](const Field& field) { return field.end == ","; })) {
    changes.push_back({"one value to a line"});
  }
}

// The lines the file lacks, or what it has after the last one.
void addEnd(std::vector<FormChange>& changes, std::size_t read, std::size_t lines,
            std::string_view rest) {
  if (read + 1 == lines) {
    changes.push_back({lineName(read) + " added"});
  } else if (read < lines) {
    changes.push_back(
        {"lines " + std::to_string(read + 1) + " to " + std::to_string(lines) + " added"});
  }
  if (rest == std::string_view(&kEndOfFileByte, 1)) {
    changes.push_back({"the Ctrl-Z at its end"});
  } else if (!rest.empty() && lines != 0 && read == lines) {
    changes.push_back({"what follows " + lineName(lines - 1)});
  }
}

}  // namespace

std::vector<FormChange> formChanges(std::string_view file, std::string_view saved) {
  std::size_t savedEnd = 0;
  const std::vector<Field> lines = fieldsOf(saved, static_cast<std::size_t>(-1), savedEnd);
  std::size_t fileEnd = 0;
  const std::vector<Field> read = fieldsOf(file, lines.size(), fileEnd);

  std::vector<FormChange> changes;
  addLineEnds(changes, read);
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i].body != lines[i].body) {
      changes.push_back({fieldChange(read[i], lines[i]), static_cast<int>(i + 1)});
    }
  }
  addEnd(changes, read.size(), lines.size(), file.substr(fileEnd));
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
