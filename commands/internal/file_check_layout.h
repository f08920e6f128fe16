// Where the fields the load took lie for a person reading the file: their lines, their
// quotes, and the bytes an editor shows otherwise than the game reads them (lines ended
// by LF alone, NUL bytes the game drops). One pass over the bytes the load took, a
// block at a time; what it keeps does not grow with the file.
#pragma once

#include <string>
#include <vector>

#include "commands/internal/file_check_reading.h"

namespace kelpo {

// The place of one read: a field taken, or the read the load failed in.
struct FieldPlace {
  int line = 0;            // of its first byte after the blanks, counting LF-ended lines from 1
  bool quoted = false;     // that byte is a double quote
  bool atFileEnd = false;  // no byte was left where it starts: the file ended there
  char ending = 0;         // the last byte it took: its separator, when it had one
  std::string numberText;  // a number field's bytes up to a blank, comma or CR
};

// Lines first to last, each with the same finding.
struct LineRun {
  int first = 0;
  int last = 0;
};

struct FileLayout {
  std::vector<FieldPlace> fields;    // one per field taken, then the failed read's, if any
  std::vector<LineRun> lfAlone;      // lines the bytes taken end by LF alone
  std::vector<LineRun> droppedNuls;  // lines holding a NUL in an unquoted text
  int stopLine = 0;                  // the line where the reading ended
  int lastLine = 0;                  // the line of the last byte taken
  bool ctrlZAtStop = false;          // the reading ended at a Ctrl-Z
};

// The layout of the bytes the source gives, as far as the reading took them.
FileLayout layOut(const TakenFile& taken, const FieldReader::Source& source);

}  // namespace kelpo
