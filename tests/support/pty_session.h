// A built program run in a pseudo-terminal, its output fed to libvterm, libvterm's
// replies (the cursor position report) written back. Optionally under a minimal job
// control "shell" so that the program can really stop and be continued.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/vterm_model.h"

namespace kelpo::testing_support {

struct PtyOptions {
  std::vector<std::string> argv;
  std::string directory = ".";
  int rows = 25;
  int columns = 80;
  std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8"};
  bool jobControl = false;           // the program in its own process group, as a shell runs a job
  bool shellRestoresModes = true;    // with jobControl: the shell's modes back at a stop
  std::string outputFile;            // standard output there instead of the terminal
  bool answersStatusStrings = true;  // false: libvterm's DECRQSS answers are held back
  // The terminal does not parse DCS strings: it prints what is between the ESC P and the
  // string terminator as text and answers nothing (PuTTY). Each string is taken to come in
  // one read.
  bool printsStatusStrings = false;
  bool tellsCursorColour = true;  // false: OSC 12 ; ? goes unanswered (urxvt, mlterm)
  // The terminal's answers held back until the program's output holds this text (a slow
  // link, or a terminal busy elsewhere); empty: answered at once.
  std::string answersHeldUntil;
  std::vector<int> ignoredSignals;  // ignored from the start, as nohup leaves SIGHUP
  // The terminal opened again for reading only on these descriptors (`</dev/tty`).
  std::vector<int> readOnlyTerminal;
  // The terminal speaks ISO-8859-1, as xterm does in such a locale: each byte the
  // program sends is the character of that number (libvterm is given it as UTF-8).
  bool latin1 = false;
};

class PtySession {
 public:
  explicit PtySession(const PtyOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Reads whatever the program sends for up to `wait`, until the condition holds.
  bool waitUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds wait = std::chrono::milliseconds(5000));
  bool waitForText(int row, const std::string& text);
  // Lets output settle: reads until nothing came for a short while.
  void settle();

  void send(std::string_view bytes);
  // Sends the bytes and waits until the program has read as many and sleeps again: what
  // they do has been done, even where nothing shows it (a key whose echo Ctrl-S holds).
  bool sendAndWaitTaken(std::string_view bytes);
  // Text pasted into the terminal, sent as the terminal would send it.
  void paste(std::string_view text);
  // The configurator at its menu prompt: 0, yes to the question, no to the lock-out
  // list. True when each question came.
  bool quitFromTheMenu();
  // Ends the "Hit any key" pause of a break or a failure. Keys typed during the short
  // pause before the wait are thrown away, so this keeps typing until the program has
  // left raw mode, and then waits for it to end.
  bool pressKeysUntilExit();
  void resize(int rows, int columns);
  // The exit status, or 128 + signal. readOutput false: what the program writes is left
  // unread meanwhile (a terminal nobody reads).
  int waitForExit(bool readOutput = true);
  // What the program wrote that nobody has read yet.
  std::size_t unreadOutput() const;
  bool hasExited();
  bool stopped() const;  // the program is stopped (job control)
  void continueProgram();
  bool terminalInRawMode() const;
  // The modes the program's side of the terminal is in now.
  termios terminalModes() const;

  VtermModel& screen() { return vt_; }
  std::string output() const { return output_; }
  pid_t programPid() const { return program_; }

 private:
  void readOnce(int timeoutMs);
  std::string programState() const;        // R, S, T... from /proc
  std::uint64_t programBytesRead() const;  // from any descriptor, as /proc counts them

  int master_ = -1;
  pid_t child_ = -1;
  pid_t program_ = -1;
  VtermModel vt_;
  std::string output_;
  int status_ = -1;
  bool answersStatusStrings_;
  bool printsStatusStrings_;
  bool latin1_;
  std::string answersHeldUntil_;
  std::string heldAnswers_;
};

// Whether the DEC private mode is set after the output, from its state before: set (h),
// reset (l), saved (XTSAVE, s) and restored (XTRESTORE, r) as xterm does.
bool decModeAfter(std::string_view output, int mode, bool before);

}  // namespace kelpo::testing_support
