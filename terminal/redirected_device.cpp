#include "terminal/internal/redirected_device.h"

#include "console/failure.h"
#include "console/screen.h"
#include "console/write_loop.h"

namespace kelpo {
namespace {

int failureOfWrite(int error) { return diskIsFull(error) ? kDiskFull : kDeviceFault; }

}  // namespace

RedirectedDevice::RedirectedDevice(int inFd, int outFd, CharacterSet characters,
                                   CharacterSet typed)
    : session_(-1, outFd, false),
      keys_(session_, inFd, std::move(typed)),
      characters_(std::move(characters)) {}

void RedirectedDevice::show(Screen& screen, CursorStyle) {
  // A bell is a control byte: it has no place in a file.
  std::ignore = screen.takeBells();
  const std::string text = characters_.streamText(screen.takeTranscript());
  if (broken_) return;
  if (const int error = session_.writeToScreen(text); error != 0) {
    // Reported once; the report itself then has nowhere to go.
    broken_ = true;
    RuntimeFailure failure(failureOfWrite(error));
    failure.setFile("standard output");
    throw failure;
  }
}

}  // namespace kelpo
