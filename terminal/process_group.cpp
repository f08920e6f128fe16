#include "terminal/internal/process_group.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace kelpo {
namespace {

// The parent of a process, from /proc; 0 when it cannot be read.
pid_t parentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  std::FILE* file = std::fopen(path, "re");
  if (file == nullptr) return 0;
  char line[512];
  const bool read = std::fgets(line, sizeof line, file) != nullptr;
  std::fclose(file);
  if (!read) return 0;
  // "pid (name) state ppid ...": the name may hold blanks and parentheses itself.
  const char* afterName = std::strrchr(line, ')');
  int parent = 0;
  char state = 0;
  if (afterName == nullptr || std::sscanf(afterName + 1, " %c %d", &state, &parent) != 2) return 0;
  return parent;
}

}  // namespace

bool stopCanBeResumed() {
  // The group is orphaned unless one of its members has a parent in another group of
  // the same session; the members looked at are this process and its ancestors in the
  // group, which covers a pipeline and a script started from a shell.
  constexpr int kMostAncestors = 64;
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  pid_t parent = getppid();
  for (int step = 0; step < kMostAncestors && parent > 0; ++step) {
    if (getpgid(parent) != group) return getsid(parent) == session;
    parent = parentOf(parent);
  }
  return false;
}

}  // namespace kelpo
