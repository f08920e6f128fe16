// Writes the bash or the zsh completion of kelpocfg from the program's own table of
// options and its setting names, so that completion never lags behind the parser.
//
//   kelpo_make_completions bash|zsh > FILE
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/setting_names.h"
#include "entry/option_table.h"

namespace kelpo {
namespace {

// The words are not quoted, so one with a blank in it would come apart in the scripts.
std::string joined(const std::vector<std::string_view>& words) {
  std::string line;
  for (const std::string_view word : words) {
    if (!line.empty()) line += ' ';
    line += word;
  }
  return line;
}

// The option's value follows as a word of its own ("--set NAME=VALUE"), not after '='.
bool valueIsNextWord(const OptionRow& entry) { return entry.shownValue.starts_with(' '); }

// The words bash offers for the options: "-C --directory= -h --help ...".
std::string bashOptionWords() {
  std::vector<std::string> words;
  for (const OptionRow& entry : optionRows()) {
    if (entry.letter != 0) words.push_back(std::string("-") + entry.letter);
    std::string word = "--" + std::string(entry.name);
    // Only a required value joined to its option gets the '='; an optional one may be left out.
    // The script's last test looks for this '=' to keep bash from adding a space.
    if (entry.value == OptionValue::kRequired && !valueIsNextWord(entry)) word += '=';
    words.push_back(word);
  }
  return joined({words.begin(), words.end()});
}

// "-C | --directory": the words of the options that take a value completed as `kind`.
std::string bashCasePattern(ValueCompletion kind) {
  std::vector<std::string> words;
  for (const OptionRow& entry : optionRows()) {
    // An option whose value is optional gets no arm, since the word after it is not its value.
    if (entry.value != OptionValue::kRequired || entry.completion != kind) continue;
    if (entry.letter != 0) words.push_back(std::string("-") + entry.letter);
    // No '=' here, unlike in bashOptionWords: _init_completion -s splits --directory=x, which
    // leaves the bare name in prev.
    words.push_back("--" + std::string(entry.name));
  }
  std::string pattern;
  for (const std::string& word : words) pattern += (pattern.empty() ? "" : " | ") + word;
  return pattern;
}

// The commands of one case arm. Each ends in return, or the script would go on and offer option
// words in place of the value.
std::string bashCompletionOf(ValueCompletion kind) {
  switch (kind) {
    case ValueCompletion::kNothing:
      return "      return\n";
    case ValueCompletion::kDirectory:
      return "      _filedir -d\n      return\n";
    case ValueCompletion::kFile:
      return "      _filedir\n      return\n";
    case ValueCompletion::kSettingName:
      return "      COMPREPLY=($(compgen -W \"" + joined(namesGetReads()) +
             "\" -- \"$cur\"))\n      return\n";
    case ValueCompletion::kSettingAssignment:
      // compgen -S puts '=' after each name, and nospace leaves the cursor right behind it for the
      // value. Once the word holds a '=', nothing more is offered.
      return "      # NAME=VALUE: the names, then nothing for the value.\n"
             "      [[ $cur == *=* ]] && return\n"
             "      COMPREPLY=($(compgen -S = -W \"" +
             joined(namesSetTakes()) +
             "\" -- \"$cur\"))\n"
             "      compopt -o nospace\n"
             "      return\n";
  }
  return {};
}

void writeBash(std::ostream& out) {
  out << "# bash completion for kelpocfg, made from the program's table of options when it\n"
         "# is built: its options, the directory of -C, and the setting names that --get and\n"
         "# --set take.\n"
         "\n"
         "_kelpocfg() {\n"
         "  local cur prev words cword split\n"
         "  _init_completion -s || return\n"
         "\n"
         "  case $prev in\n";
  // Each kind becomes one arm. A kind left out of this list would get none, and the word after its
  // options would be completed as an option.
  for (const ValueCompletion kind :
       {ValueCompletion::kDirectory, ValueCompletion::kFile, ValueCompletion::kSettingName,
        ValueCompletion::kSettingAssignment, ValueCompletion::kNothing}) {
    const std::string pattern = bashCasePattern(kind);
    // An arm without a pattern would be a syntax error in bash.
    if (pattern.empty()) continue;
    out << "    " << pattern << ")\n" << bashCompletionOf(kind) << "      ;;\n";
  }
  out << "  esac\n"
         "  $split && return\n"
         "\n"
         "  COMPREPLY=($(compgen -W \""
      << bashOptionWords()
      << "\" -- \"$cur\"))\n"
         "  [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
         "}\n"
         "complete -F _kelpocfg kelpocfg\n";
}

// Text inside one of zsh's single-quoted words, also inside an option's [description].
std::string zshQuoted(std::string_view text) {
  std::string quoted;
  for (const char c : text) {
    if (c == '\'') {
      // Closes the quoted word, adds an escaped quote and opens the word again: it's becomes
      // it'\''s.
      quoted += "'\\''";
    } else if (c == '[' || c == ']') {
      quoted += std::string("\\") + c;
    } else {
      // A line end becomes a blank, which keeps the description on one line.
      quoted += c == '\n' ? ' ' : c;
    }
  }
  return quoted;
}

// What zsh says the value is: the option's own words for it, else its name in --help
// ("[=SECONDS]": seconds).
std::string valueMessage(const OptionRow& entry) {
  if (!entry.needs.empty()) return std::string(entry.needs);
  std::string message;
  for (const char c : entry.shownValue) {
    // Only capitals are kept, which drops the brackets, the '=' and blanks.
    if (c >= 'A' && c <= 'Z') message += static_cast<char>(c - 'A' + 'a');
  }
  return message.empty() ? "value" : message;
}

std::string zshAction(const OptionRow& entry) {
  if (entry.value == OptionValue::kNone) return {};
  // In _arguments a double colon marks a value that may be left out.
  const std::string colon = entry.value == OptionValue::kOptional ? "::" : ":";
  switch (entry.completion) {
    case ValueCompletion::kNothing:
      // An action of one blank makes zsh show the message and offer no matches.
      return colon + zshQuoted(valueMessage(entry)) + ": ";
    case ValueCompletion::kDirectory:
      return colon + "directory:_directories";
    case ValueCompletion::kFile:
      return colon + "file:_files";
    case ValueCompletion::kSettingName:
      // Stays unexpanded in the single-quoted description; _arguments expands it when it runs,
      // from the array that writeZsh declares.
      return colon + "setting:(${settings})";
    case ValueCompletion::kSettingAssignment:
      // Leaves the completion to the script: zsh puts "set" in $state, and the case at the end of
      // writeZsh's output handles it.
      return colon + "setting:->set";
  }
  return {};
}

// One of _arguments' option descriptions: '(excluded)*'{-C+,--directory=}'[text]:value:action'.
std::string zshOptionDescription(const OptionRow& entry) {
  std::string suffixLetter;
  std::string suffixLong;
  // The suffixes tell _arguments where the value may stand: '+' lets it follow the letter directly
  // or as the next word, '=' lets it follow the long name after '=' or as the next word. A long
  // name without a suffix takes the next word alone.
  if (entry.value == OptionValue::kRequired) {
    suffixLetter = "+";
    if (!valueIsNextWord(entry)) suffixLong = "=";
  } else if (entry.value == OptionValue::kOptional) {
    suffixLetter = "+";
    // With "=-" the value must be in the same word, so a bare option does not swallow the word
    // after it.
    suffixLong = "=-";
  }
  std::string prefix;
  if (!entry.excludes.empty()) prefix += "(" + std::string(entry.excludes) + ")";
  if (entry.repeatable) prefix += "*";
  // The prefix is quoted apart, because the braces after it must stay outside quotes for zsh to
  // expand them.
  std::string described = prefix.empty() ? "" : "'" + prefix + "'";
  const std::string longForm = "--" + std::string(entry.name) + suffixLong;
  if (entry.letter != 0) {
    // zsh expands this into two descriptions, one for the letter and one for the long name, with
    // the same prefix, text and action.
    described += std::string("{-") + entry.letter + suffixLetter + "," + longForm + "}";
  } else {
    described += longForm;
  }
  return described + "'[" + zshQuoted(entry.help) + "]" + zshAction(entry) + "'";
}

void writeZsh(std::ostream& out) {
  out << "#compdef kelpocfg\n"
         "# zsh completion for kelpocfg, made from the program's table of options when it is\n"
         "# built: its options, the directory of -C, and the setting names that --get and\n"
         "# --set take.\n"
         "\n"
         "local -a settings=("
      << joined(namesGetReads())
      << ")\n"
         "local -a settable=("
      << joined(namesSetTakes())
      << ")\n"
         "\n"
         "_arguments -s -S \\\n";
  // Each line ends in a backslash, so the _arguments call runs on until the "&& return" written
  // next.
  for (const OptionRow& entry : optionRows()) out << "  " << zshOptionDescription(entry) << " \\\n";
  // compset moves the part up to '=' into IPREFIX, so a prefix ending in '=' means the name is
  // already there and only a hint for the value is shown. Before that, the names are offered with
  // '=' as their suffix.
  out << "  && return\n"
         "\n"
         "case $state in\n"
         "  set)\n"
         "    compset -P '*='\n"
         "    if [[ $IPREFIX == *= ]]; then\n"
         "      _message 'value'\n"
         "    else\n"
         "      compadd -S = -- ${settable}\n"
         "    fi\n"
         "    ;;\n"
         "esac\n";
}

}  // namespace
}  // namespace kelpo

int main(int argc, char* argv[]) {
  // A wrong number of arguments counts as an unknown shell and ends in the usage line and status
  // 2.
  const std::string_view shell = argc == 2 ? argv[1] : "";
  if (shell == "bash") {
    kelpo::writeBash(std::cout);
  } else if (shell == "zsh") {
    kelpo::writeZsh(std::cout);
  } else {
    std::cerr << "usage: kelpo_make_completions bash|zsh\n";
    return 2;
  }
  // The flush comes before the status is chosen, as a full disk may show only when the buffer is
  // written. Status 1 then tells the build that the script is not whole.
  return std::cout.flush() ? 0 : 1;
}
