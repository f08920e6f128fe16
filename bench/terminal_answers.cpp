/*
 * Picks terminal queries out of a program's output and builds the reply to each. New output joins
 * the unfinished tail of the last call, complete CSI, OSC and DCS sequences are cut from it, and
 * each body goes to its answer function. A match is recorded by name and its reply returned; other
 * sequences are passed over.
 */
#include "terminal_answers.h"

#include <optional>

namespace kelpo::bench {
namespace {

constexpr char kEsc = '\x1b';
constexpr std::string_view kSt = "\x1b\\";

struct Answer {
  std::string name;
  std::string bytes;
};

std::optional<Answer> answerCsi(std::string_view body) {
  if (body == "6n") return Answer{"cursor position", "\x1b[1;1R"};
  if (body == "c" || body == "0c")
    return Answer{"device attributes", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"};
  if (body == ">c" || body == ">0c") return Answer{"terminal version", "\x1b[>41;390;0c"};
  if (body.size() > 3 && body.front() == '?' && body.substr(body.size() - 2) == "$p") {
    // Drops the leading ? and the closing $p: "?25$p" has 5 characters, so 2 are taken from index
    // 1, giving "25".
    const std::string_view mode = body.substr(1, body.size() - 3);
    return Answer{"mode " + std::string(mode), "\x1b[?" + std::string(mode) + ";2$y"};
  }
  return std::nullopt;
}

std::optional<Answer> answerOsc(std::string_view body, std::string_view end) {
  const std::string terminator(end);
  if (body == "12;?") return Answer{"cursor colour", "\x1b]12;rgb:0000/0000/0000" + terminator};
  if (body == "10;?") return Answer{"foreground", "\x1b]10;rgb:0000/0000/0000" + terminator};
  if (body == "11;?") return Answer{"background", "\x1b]11;rgb:ffff/ffff/ffff" + terminator};
  return std::nullopt;
}

std::optional<Answer> answerDcs(std::string_view body) {
  if (body == "$q q") return Answer{"cursor style", "\x1bP1$r2 q" + std::string(kSt)};
  return std::nullopt;
}

}  // namespace

std::vector<std::string> TerminalAnswers::take(std::string_view output) {
  std::vector<std::string> answers;
  const auto answer = [&](std::optional<Answer> found) {
    if (!found) return;
    asked_.push_back(found->name);
    answers.push_back(found->bytes);
  };
  pending_ += output;
  std::size_t at = 0;
  while ((at = pending_.find(kEsc, at)) != std::string::npos) {
    const std::string_view rest = std::string_view(pending_).substr(at);
    if (rest.size() < 2) break;
    std::size_t length = 0;
    if (rest[1] == '[') {
      std::size_t end = 2;
      while (end < rest.size() && (rest[end] < 0x40 || rest[end] > 0x7E)) ++end;
      if (end == rest.size()) break;
      length = end + 1;
      // The body keeps the final byte: for ESC [ 6 n, end is 3, so two characters give "6n".
      answer(answerCsi(rest.substr(2, end - 1)));
    } else if (rest[1] == ']' || rest[1] == 'P') {
      // BEL ends only an OSC; inside a DCS it counts as data.
      const std::size_t bell = rest[1] == ']' ? rest.find('\a', 2) : std::string_view::npos;
      const std::size_t st = rest.find(kSt, 2);
      // npos is the largest value, so this is the earlier terminator, or the only one found.
      const std::size_t end = std::min(bell, st);
      if (end == std::string_view::npos) break;
      length = end + (end == st ? kSt.size() : 1);
      const std::string_view body = rest.substr(2, end - 2);
      answer(rest[1] == ']' ? answerOsc(body, end == st ? kSt : "\a") : answerDcs(body));
    } else {
      // Steps over the ESC alone, so an ESC right after it can still open a sequence.
      length = 1;
    }
    at += length;
  }
  // Only an escape sequence still open is kept.
  const std::size_t open = pending_.find(kEsc, at == std::string::npos ? pending_.size() : at);
  // A question split between two calls is thus answered once, when its end arrives.
  pending_ = open == std::string::npos ? std::string() : pending_.substr(open);
  return answers;
}

}  // namespace kelpo::bench
