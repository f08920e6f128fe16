/*
 * Reads the input of --set-from whole into memory, in blocks, and turns an errno from opening or
 * reading into one line of message.
 */
#include "entry/state_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "commands/state_lines.h"

namespace kelpo {
namespace {

// Everything up to the end of the descriptor, or an errno.
int readAll(int fd, std::string& text) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Tested before appending, so the text never outgrows the limit: exactly 1048576 bytes pass,
    // one more gives EFBIG.
    if (text.size() + static_cast<std::size_t>(got) > kLongestStateInput) return EFBIG;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace

std::string readStateInput(StateInput& input) {
  input.text.clear();
  const bool standardInput = input.path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(input.path.c_str(), O_RDONLY | O_CLOEXEC);
  // The errno is saved before close() can change it; standard input is left open.
  int error = fd < 0 ? errno : readAll(fd, input.text);
  if (!standardInput && fd >= 0) ::close(fd);
  if (error == 0) return {};
  const std::string name = stateInputName(input);
  if (error == EFBIG) return name + ": longer than the 1 MiB a state of the game can take";
  return name + ": " + std::strerror(error);
}

}  // namespace kelpo
