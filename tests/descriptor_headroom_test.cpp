// A run started with too few descriptors for a save is refused at the start, with a
// clear line on standard error and nothing touched, not stopped later with the edits
// lost or with a terminal failure that names the wrong trouble.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

using testing_support::TempDirectory;

// Descriptors inherited open count as taken, wherever they are below the limit.
TEST(DescriptorHeadroomTest, TooFewDescriptorsAreRefusedAtTheStartWithNothingTouched) {
  struct Case {
    rlim_t limit;
    std::vector<int> unused;  // the numbers above 2 no descriptor holds; empty: all
  };
  const Case cases[] = {{4, {}}, {6, {}}, {40, {8, 10, 38}}};
  for (const auto& [limit, unused] : cases) {
    const int free = unused.empty() ? static_cast<int>(limit) - 3 : static_cast<int>(unused.size());
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    TempDirectory game;
    game.write("KELPO.CFG", "Old\r\nBBS\r\n3\r\n30\r\n0\r\nY\r\nNONE\r\n100\r\n");
    const auto before = game.snapshot();
    int errors[2];
    ASSERT_EQ(::pipe(errors), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      const int answers = ::open("/dev/null", O_RDONLY);
      if (answers < 0 || ::dup2(answers, STDIN_FILENO) < 0 ||
          ::dup2(errors[1], STDERR_FILENO) < 0 || ::dup2(errors[1], STDOUT_FILENO) < 0 ||
          ::chdir(game.path().c_str()) != 0) {
        ::_exit(99);
      }
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      for (int fd = 3; fd < static_cast<int>(limit) && !unused.empty(); ++fd) {
        if (std::find(unused.begin(), unused.end(), fd) == unused.end() &&
            ::dup2(STDIN_FILENO, fd) != fd)
          ::_exit(99);
      }
      const rlimit few{limit, limit};
      if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(99);
      ::execl(KELPOCFG, KELPOCFG, static_cast<char*>(nullptr));
      ::_exit(98);
    }
    ::close(errors[1]);
    std::string said;
    char buffer[512];
    for (ssize_t count; (count = ::read(errors[0], buffer, sizeof buffer)) > 0;) {
      said.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(errors[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find("kelpocfg: too few file descriptors"), std::string::npos) << said;
    EXPECT_NE(said.find(", " + std::to_string(free) + " can be opened"), std::string::npos) << said;
    EXPECT_EQ(said.find("Which Option"), std::string::npos) << "the menu was shown";
    EXPECT_EQ(game.snapshot(), before);
  }
}

}  // namespace
}  // namespace kelpo
