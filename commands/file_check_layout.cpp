#include "commands/internal/file_check_layout.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <utility>

namespace kelpo {
namespace {

constexpr std::size_t kBlockSize = 1 << 16;

void addLine(std::vector<LineRun>& runs, int line) {
  if (!runs.empty() && line <= runs.back().last + 1) {
    runs.back().last = line;
  } else {
    runs.push_back({line, line});
  }
}

class LayoutScan {
 public:
  explicit LayoutScan(const TakenFile& taken) : stop_(taken.stop) {
    for (const TakenField& field : taken.fields) spans_.push_back(field.span);
    if (taken.failed) spans_.push_back(taken.failed->span);
    layout_.fields.resize(spans_.size());
    firstSeen_.resize(spans_.size());
  }

  // Takes the next bytes; false once the reading's end is reached.
  bool take(std::string_view block) {
    for (std::size_t i = 0; i < block.size();) {
      if (const std::size_t quiet = quietLength(block.size() - i); quiet > 0) {
        takeQuiet(block.substr(i, quiet));
        offset_ += quiet;
        i += quiet;
      } else if (takeByte(block[i])) {
        ++i;
      } else {
        return false;
      }
    }
    return true;
  }

  FileLayout finish() {
    // No byte was met at the reading's end: the file ends there.
    const bool ended = offset_ <= stop_;
    placeStartsAt(static_cast<std::size_t>(-1));
    for (std::size_t k = 0; k < spans_.size(); ++k) {
      if (!firstSeen_[k]) layout_.fields[k].atFileEnd = ended;
    }
    layout_.stopLine = line();
    return std::move(layout_);
  }

 private:
  int line() const { return 1 + lineEnds_; }

  void placeStartsAt(std::size_t offset) {
    while (nextStart_ < spans_.size() && spans_[nextStart_].start <= offset) {
      layout_.fields[nextStart_].line = line();
      current_ = nextStart_++;
    }
  }

  // How many of the next bytes lie inside the current field past its start, its number
  // text and its last byte: bytes that only LF and NUL make a finding of.
  std::size_t quietLength(std::size_t available) const {
    if (current_ >= spans_.size() || !firstSeen_[current_] || collecting_) return 0;
    const std::size_t last = std::min(spans_[current_].end, stop_) - 1;
    return offset_ < last ? std::min(available, last - offset_) : 0;
  }

  // A line at a time: a file of any length is mostly such bytes.
  void takeQuiet(std::string_view bytes) {
    const bool dropsNuls = !spans_[current_].number && !layout_.fields[current_].quoted;
    while (!bytes.empty()) {
      const std::size_t end = std::min(bytes.find('\n'), bytes.size());
      if (dropsNuls && bytes.substr(0, end).find('\0') != std::string_view::npos) {
        addLine(layout_.droppedNuls, line());
      }
      if (end == bytes.size()) {
        previous_ = bytes.back();
        break;
      }
      if ((end == 0 ? previous_ : bytes[end - 1]) != '\r') addLine(layout_.lfAlone, line());
      ++lineEnds_;
      previous_ = '\n';
      bytes.remove_prefix(end + 1);
    }
    layout_.lastLine = line() - (previous_ == '\n' ? 1 : 0);
  }

  bool takeByte(char c) {
    const std::size_t offset = offset_++;
    placeStartsAt(offset);
    if (offset == stop_) {
      layout_.ctrlZAtStop = c == kEndOfFileByte;
      return false;
    }
    if (current_ < spans_.size() && offset < spans_[current_].end) takeInField(c, offset);
    layout_.lastLine = line();
    if (c == '\n') {
      if (previous_ != '\r') addLine(layout_.lfAlone, line());
      ++lineEnds_;
    }
    previous_ = c;
    return true;
  }

  void takeInField(char c, std::size_t offset) {
    const TakenSpan& span = spans_[current_];
    FieldPlace& place = layout_.fields[current_];
    if (!firstSeen_[current_]) {
      if (c == ' ') return;
      firstSeen_[current_] = true;
      place.quoted = c == '"';
      collecting_ = span.number;
    }
    if (collecting_) {
      if (c == ' ' || c == ',' || c == '\r' || place.numberText.size() > kMaxTextLength) {
        collecting_ = false;
      } else {
        place.numberText.push_back(c);
      }
    }
    if (c == '\0' && !span.number && !place.quoted) addLine(layout_.droppedNuls, line());
    if (offset + 1 == span.end) place.ending = c;
  }

  std::vector<TakenSpan> spans_;
  std::vector<bool> firstSeen_;  // each read's first byte after the blanks was met
  std::size_t stop_;
  std::size_t offset_ = 0;
  std::size_t nextStart_ = 0;
  std::size_t current_ = 0;
  int lineEnds_ = 0;
  char previous_ = 0;
  bool collecting_ = false;  // a number field's text is being kept
  FileLayout layout_;
};

}  // namespace

FileLayout layOut(const TakenFile& taken, const FieldReader::Source& source) {
  LayoutScan scan(taken);
  const auto block = std::make_unique<char[]>(kBlockSize);
  for (;;) {
    const std::size_t count = source(block.get(), kBlockSize);
    if (count == 0 || !scan.take(std::string_view(block.get(), count))) break;
  }
  return scan.finish();
}

}  // namespace kelpo
