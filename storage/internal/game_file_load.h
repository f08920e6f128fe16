// Loading a game file: it is created empty when missing, then opened once, read in
// blocks and closed. Every failure of the file system is a RuntimeFailure with its
// errno's number.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "storage/internal/file_handle.h"

namespace kelpo {

class FileSystem;
class GameDirectory;

// Opens the file for appending, which creates it empty when it is missing and leaves an
// existing one as it is, and returns its length. A file it creates is noted in the
// directory as created by this run, and, made by root in another account's directory,
// given to that account (new_file_owner.h).
off_t createIfMissing(GameDirectory& directory, const std::string& name);

// A file open for reading, read in blocks.
class InputFile {
 public:
  InputFile(const GameDirectory& directory, const std::string& name);

  // The next bytes into the buffer; 0 at the end of the file.
  std::size_t read(char* buffer, std::size_t size);

 private:
  FileSystem& files_;
  FileHandle handle_;
};

}  // namespace kelpo
