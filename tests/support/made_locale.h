// A locale the system may lack (ISO-8859-1, KOI8-R, ...), made with localedef into a
// scratch directory that lives as long as the test program. A run uses it with
// LOCPATH=locpath and LANG=name (or LC_ALL=name).
#pragma once

#include <string>

namespace kelpo::testing_support {

struct MadeLocale {
  std::string locpath;
  std::string name;
  std::string whyNot;  // empty when made; otherwise what a skipped test says
  bool made() const { return whyNot.empty(); }
};

// source: a locale definition such as "en_US"; charmap: "ISO-8859-1". Made once per
// program for each pair.
MadeLocale makeLocale(const std::string& source, const std::string& charmap);

}  // namespace kelpo::testing_support
