// A save that gave a game file a file of its own, splitting a hard link that another
// account may have planted, says so on standard error once the terminal is put back:
// the line is the last thing the run writes, after every control sequence.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/pty_session.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::PtyOptions;
using testing_support::PtySession;
using testing_support::TempDirectory;

TEST(LinkSplitNoticeTest, ASplitLinkIsToldOnStandardErrorAfterTheTerminalIsPutBack) {
  TempDirectory game;
  TempDirectory elsewhere;
  std::filesystem::permissions(game.path(), std::filesystem::perms(01777));
  // "03" saves as "3": the bytes change even without an edit.
  const std::string old = "Old\r\nBBS\r\n03\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n";
  game.write("KELPO.CFG", old);
  std::filesystem::create_hard_link(game.path() / "KELPO.CFG", elsewhere.path() / "victim");
  PtyOptions options;
  options.argv = {KELPOCFG};
  options.directory = game.path().string();
  PtySession run(options);
  ASSERT_TRUE(run.quitFromTheMenu());
  EXPECT_EQ(run.waitForExit(), 0);
  const std::string output = run.output();
  const std::string notice = "kelpocfg: 'KELPO.CFG': had 2 links; now a file of its own\r\n";
  const std::size_t at = output.find(notice);
  ASSERT_NE(at, std::string::npos) << output;
  EXPECT_EQ(at + notice.size(), output.size()) << "something came after the notice";
  EXPECT_FALSE(run.terminalInRawMode());
  EXPECT_EQ(elsewhere.read("victim"), old);
  EXPECT_NE(game.read("KELPO.CFG"), old);
}

}  // namespace
}  // namespace kelpo
