/*
 * Upper-cases by byte range, whatever the locale, and tests for a yes on top of that.
 */
#include "rules/answers.h"

namespace kelpo {

std::string upperCased(std::string_view text) {
  std::string result(text);
  for (char& byte : result) {
    if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
  }
  return result;
}

bool startsWithYes(std::string_view answer) { return upperCased(answer.substr(0, 1)) == "Y"; }

}  // namespace kelpo
