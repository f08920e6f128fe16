// What the start reads from the environment before choosing a device.
#include "terminal/start_environment.h"

#include <gtest/gtest.h>

#include <utility>

namespace kelpo {
namespace {

TEST(StartEnvironmentTest, EscDelayInMillisecondsOrTheDefault) {
  const std::pair<const char*, Milliseconds> cases[] = {
      {nullptr, kDefaultEscapeTimeout}, {"25", Milliseconds(25)},
      {"0", kDefaultEscapeTimeout},     {"-5", kDefaultEscapeTimeout},
      {"soon", kDefaultEscapeTimeout},  {"5000", kDefaultEscapeTimeout},
  };
  for (const auto& [value, expected] : cases) {
    EXPECT_EQ(escapeTimeoutOf(value), expected) << (value ? value : "unset");
  }
}

}  // namespace
}  // namespace kelpo
