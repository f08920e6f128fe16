// --check on files far larger than any game file, holed or not: the same verdict as the
// load (its failure, or none), in memory that does not grow with the file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/command_run.h"
#include "support/storage_fixtures.h"

namespace kelpo {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDirectory;

constexpr off_t kLarge = 16 << 20;
// The first six lines take 25 bytes (6 + 6 + 3 + 4 + 3 + 3), so substr(0, 25) below cuts just
// before NONE and lets a case put its own seventh line there.
const std::string kSevenLines = "Brin\r\nTide\r\n5\r\n60\r\n0\r\nN\r\nNONE\r\n";
const std::string kEightLines = kSevenLines + "250\r\n";

struct Ran {
  int status = -1;
  std::string out;
  std::string err;
  long peakKilobytes = 0;
};

// Takes over the descriptor and closes it, so callers pass a dup and keep their FILE for fclose. A
// read error ends the loop just as the end of the file does.
std::string slurp(int fd) {
  std::string bytes;
  char block[4096];
  // The child wrote through the same open file, so the shared offset stands after its last byte;
  // without the rewind nothing would be read.
  lseek(fd, 0, SEEK_SET);
  for (ssize_t count; (count = read(fd, block, sizeof block)) > 0;) bytes.append(block, count);
  close(fd);
  return bytes;
}

// The program in the directory, with its peak resident memory.
Ran run(const fs::path& game, const char* option) {
  // Files, not pipes: the parent reads only after the child has ended, and a full pipe would leave
  // both waiting.
  FILE* out = tmpfile();
  FILE* err = tmpfile();
  const pid_t child = fork();
  // The child leaves by _exit, so that a failed chdir or exec neither runs the test program's exit
  // handlers nor flushes its buffered output a second time. 126 and 127 match no status the test
  // expects.
  if (child == 0) {
    if (chdir(game.c_str()) != 0) _exit(126);
    dup2(fileno(out), STDOUT_FILENO);
    dup2(fileno(err), STDERR_FILENO);
    execl(KELPOCFG, KELPOCFG, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child; RUSAGE_CHILDREN would give the largest peak of all
  // children waited for so far.
  wait4(child, &status, 0, &usage);
  Ran ran;
  // A child ended by a signal gives -1, which no case expects.
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = slurp(dup(fileno(out)));
  ran.err = slurp(dup(fileno(err)));
  fclose(out);
  fclose(err);
  ran.peakKilobytes = usage.ru_maxrss;
  return ran;
}

// A file of a hole, then the bytes.
void writeHoled(const fs::path& path, off_t hole, const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // Growing the empty file leaves a hole that reads as NUL bytes and takes no data blocks. A hole
  // of 0 makes this an ordinary write from the start.
  ASSERT_EQ(ftruncate(fd, hole), 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), hole), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

struct LargeFile {
  std::string name;
  off_t hole;
  std::string bytes;
  std::string loadFailure;           // what --show fails with; empty: it reads the file
  std::vector<std::string> reports;  // the beginnings of --check's lines
};

TEST(FileCheckLargeFilesTest, TheVerdictIsTheLoadsInMemoryThatDoesNotGrowWithTheFile) {
  const std::string big(kLarge, '\n');
  const std::vector<LargeFile> files = {
      {"LF bytes after the eighth line",
       0,
       kEightLines + big,
       "",
       {"KELPO.CFG: line 9: ignored, with every line after it"}},
      {"a hole before the lines",
       kLarge,
       kEightLines,
       "",
       {"KELPO.CFG: line 1: holds a NUL byte, which the game drops from a text"}},
      {"blanks after the last number",
       0,
       kSevenLines + "250" + std::string(kLarge, ' ') + "\r\n",
       "",
       {}},
      {"a text of LF bytes",
       0,
       kSevenLines.substr(0, 25) + "NO" + big + "NE\r\n250\r\n",
       "",
       {"KELPO.CFG: lines 7 to 16777222: end in LF alone",
        "KELPO.CFG: line 16777224: the game reads highest-number=250, meant for line 8"}},
      {"a hole alone",
       kLarge,
       "",
       "Input past end of file",
       {"KELPO.CFG: line 1: holds a NUL byte",
        "KELPO.CFG: line 1: the game reads sysop-name=$'', which no editor gives: an empty text",
        "KELPO.CFG: line 1: the file ends here, and the load fails with \"Input past end of "
        "file\" reading bbs-name"}},
      {"blanks inside a text",
       0,
       "Brin" + std::string(kLarge, ' ') + "x\r\n",
       "Out of string space",
       {"KELPO.CFG: line 1: the load fails with \"Out of string space\" reading sysop-name"}},
  };
  TempDirectory small;
  small.write("KELPO.CFG", kEightLines);
  // The peak for a file of eight lines is taken off each large run's peak. What is left must stay
  // below 4 << 10 kilobytes, 4 MiB, a quarter of the 16 MiB each large file holds.
  const long baseline = run(small.path(), "--check").peakKilobytes;

  for (const LargeFile& file : files) {
    SCOPED_TRACE(file.name);
    TempDirectory game;
    writeHoled(game.path() / "KELPO.CFG", file.hole, file.bytes);
    const Ran show = run(game.path(), "--show");
    const Ran check = run(game.path(), "--check");
    if (file.loadFailure.empty()) {
      EXPECT_EQ(show.status, 0) << show.err;
    } else {
      EXPECT_EQ(show.status, 1);
      EXPECT_EQ(show.err, "kelpocfg: 'KELPO.CFG': " + file.loadFailure + "\n");
    }
    EXPECT_EQ(check.status, file.reports.empty() ? 0 : 1) << check.err;
    EXPECT_EQ(check.err, "");
    const std::vector<std::string> lines = testing_support::linesOf(check.out);
    // Stops here on a wrong count, since the loop below indexes the reports by line. The output is
    // cut to 2000 bytes because a report for each LF would flood the log.
    ASSERT_EQ(lines.size(), file.reports.size()) << check.out.substr(0, 2000);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_TRUE(lines[i].starts_with(file.reports[i])) << lines[i];
    }
    // Holding the file, or a line for each of its lines, would take many times this.
    EXPECT_LT(check.peakKilobytes - baseline, 4 << 10);
  }
}

}  // namespace
}  // namespace kelpo
