/*
 * Makes locales on demand by running localedef through the shell, and remembers each outcome for
 * the rest of the process. The first request creates one scratch directory that all the locales
 * share; a repeated pair is answered from the map without a new run.
 */
#include "support/made_locale.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <map>
#include <utility>

namespace kelpo::testing_support {
namespace {

// Removed when the test program ends.
class ScratchLocales {
 public:
  ScratchLocales() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kelpo-locales-XXXXXX").string();
    // mkdtemp writes the real name over the X's in place, so the pattern is the path afterwards.
    // On failure path_ stays empty, which both the destructor and makeLocale test.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchLocales() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace

MadeLocale makeLocale(const std::string& source, const std::string& charmap) {
  static ScratchLocales scratch;
  static std::map<std::pair<std::string, std::string>, MadeLocale> made;
  const auto key = std::make_pair(source, charmap);
  if (const auto found = made.find(key); found != made.end()) return found->second;

  MadeLocale locale{scratch.path(), source + "." + charmap, {}};
  if (scratch.path().empty()) {
    locale.whyNot = "no scratch directory for locales";
  } else {
    // localedef warns about definitions that are fine for these tests; its status says
    // whether the locale was written (1: written with warnings).
    const std::string command = "localedef -i '" + source + "' -f '" + charmap + "' '" +
                                scratch.path() + "/" + locale.name + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // A missing localedef makes the shell exit with 127, which fails the <= 1 test.
    const bool written = status != -1 && WIFEXITED(status) && WEXITSTATUS(status) <= 1 &&
                         std::filesystem::exists(scratch.path() + "/" + locale.name);
    if (!written) {
      locale.whyNot = "localedef could not make " + locale.name +
                      " (is localedef there, with the locale sources in /usr/share/i18n?)";
    }
  }
  // Failures are kept as well, so localedef is not tried again for them.
  made.emplace(key, locale);
  return locale;
}

}  // namespace kelpo::testing_support
