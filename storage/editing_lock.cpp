#include "storage/editing_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <filesystem>
#include <tuple>

#include "console/value_forms.h"
#include "storage/internal/file_handle.h"
#include "storage/file_system_seam.h"
#include "storage/game_directory.h"

namespace kelpo {
namespace {

// The directory's full name, quoted with its controls escaped, so that the one line of
// the refusal can do nothing to the terminal.
std::string shownName(const std::filesystem::path& directory) {
  std::error_code failed;
  std::filesystem::path full = std::filesystem::canonical(directory, failed);
  if (failed) full = std::filesystem::absolute(directory, failed).lexically_normal();
  return quotedName(full.string());
}

}  // namespace

AnotherEditor::AnotherEditor(const std::string& directory)
    : std::runtime_error("another kelpocfg is editing " + directory) {}

EditingLock::EditingLock(const GameDirectory& directory) : files_(&directory.files()) {
  const int fd =
      files_->open(directory.path().string(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY, 0);
  if (fd < 0) return;
  if (lockWithoutWaiting(*files_, fd) != 0) {
    const int error = errno;
    std::ignore = files_->close(fd);
    if (error == EWOULDBLOCK) throw AnotherEditor(shownName(directory.path()));
    return;  // a file system that cannot lock
  }
  fd_ = fd;
}

EditingLock::~EditingLock() {
  if (fd_ >= 0) std::ignore = files_->close(fd_);
}

}  // namespace kelpo
