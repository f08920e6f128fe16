/*
 * Checks how the five lock-out slots are read from and written to SECURITY.NOT. Each case works in
 * a fresh directory and compares the slots or the exact bytes. Loading takes fields in order and
 * creates a missing file; saving writes the names before the first empty slot, or leaves no file
 * when there are none. Saved lists are loaded again to show that both directions agree.
 */
#include "storage/lockout_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "storage/game_directory.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::OneRun;
using testing_support::TempDirectory;

LockoutList listOf(std::array<std::string, kLockoutSlots> slots) { return {std::move(slots)}; }

TEST(LockoutFileTest, MissingFileIsCreatedEmptyAndGivesFiveEmptySlots) {
  TempDirectory directory;
  // The slots start out filled so that the load has to empty them; a blank list would pass even if
  // it were left untouched.
  LockoutList list = listOf({"A", "B", "C", "D", "E"});
  loadLockoutList(list, OneRun(directory.path()));
  EXPECT_EQ(list, LockoutList{});
  EXPECT_EQ(directory.names(), std::set<std::string>{"SECURITY.NOT"});
  EXPECT_EQ(directory.read("SECURITY.NOT"), "");
}

TEST(LockoutFileTest, LoadsAtMostFiveFieldsWhileTheFileHasMore) {
  // Commas split fields as line ends do, an empty line takes up a slot, and 0x1A ends the data, so
  // E is not read. The literal is broken after \x1A because E would otherwise count as another hex
  // digit.
  const std::pair<std::string, LockoutList> cases[] = {
      {"NEW\r\nTWIT\r\n", listOf({"NEW", "TWIT", "", "", ""})},
      {"A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\n", listOf({"A", "B", "C", "D", "E"})},
      {"NEW,TWIT\r\nGUEST\r\n", listOf({"NEW", "TWIT", "GUEST", "", ""})},
      {"\r\nNEW\r\nTWIT\r\n", listOf({"", "NEW", "TWIT", "", ""})},
      {"NEW\r\n\r\n", listOf({"NEW", "", "", "", ""})},
      {"\"A, B\"\r\n  C  \r\nD\x1A"
       "E\r\n",
       listOf({"A, B", "C", "D", "", ""})},
  };
  for (const auto& [bytes, expected] : cases) {
    TempDirectory directory;
    directory.write("SECURITY.NOT", bytes);
    LockoutList list;
    loadLockoutList(list, OneRun(directory.path()));
    EXPECT_EQ(list, expected) << testing::PrintToString(bytes);
    // Loading must not rewrite the file, even when it holds more than five names.
    EXPECT_EQ(directory.read("SECURITY.NOT"), bytes);
  }
}

TEST(LockoutFileTest, SaveWritesTheFilledPrefix) {
  // A comma or a leading blank needs quotes: unquoted, " C" would be trimmed to "C" on the next
  // load.
  const std::pair<LockoutList, std::string> cases[] = {
      {listOf({"NEW", "TWIT", "", "GUEST", ""}), "NEW\r\nTWIT\r\n"},
      {listOf({"A", "B", "C", "D", "E"}), "A\r\nB\r\nC\r\nD\r\nE\r\n"},
      {listOf({"A, B", " C", "", "", ""}), "\"A, B\"\r\n\" C\"\r\n"},
  };
  for (const auto& [list, bytes] : cases) {
    TempDirectory directory;
    directory.write("SECURITY.NOT", "OLD\r\n");
    saveLockoutList(list, OneRun(directory.path()));
    EXPECT_EQ(directory.read("SECURITY.NOT"), bytes);
    EXPECT_EQ(directory.names(), std::set<std::string>{"SECURITY.NOT"});
    LockoutList loaded;
    loadLockoutList(loaded, OneRun(directory.path()));
    LockoutList prefix = list;
    // Clears from the first empty slot on, so the GUEST behind the gap is not expected back.
    for (auto slot = std::ranges::find(prefix.slots, ""); slot != prefix.slots.end(); ++slot) {
      slot->clear();
    }
    EXPECT_EQ(loaded, prefix);
  }
}

TEST(LockoutFileTest, SaveOfAnEmptyPrefixLeavesNoFile) {
  // The outcome must not depend on whether a file was missing, empty or filled before.
  const std::optional<std::string_view> before[] = {std::nullopt, "", "NEW\r\n"};
  for (const auto& contents : before) {
    TempDirectory directory;
    if (contents) directory.write("SECURITY.NOT", *contents);
    saveLockoutList(listOf({"", "NEW", "", "", ""}), OneRun(directory.path()));
    EXPECT_TRUE(directory.names().empty()) << contents.value_or("no file");
  }
}

}  // namespace
}  // namespace kelpo
