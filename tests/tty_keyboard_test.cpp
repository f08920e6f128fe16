// The keyboard of a real terminal read from a pipe: the pause that ends a run.
#include "terminal/internal/tty_keyboard.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <chrono>

#include "console/failure.h"
#include "terminal/internal/key_decoder.h"
#include "terminal/internal/tty_session.h"

namespace kelpo {
namespace {

// The pause before "Hit any key" waits a moment first, so that a key still held from
// before does not end it. Here the key comes as the pause begins (the keyboard's Ctrl-P
// hook writes it while the first bytes are taken), and then the line goes: the key is
// thrown away, so the pause ends with the terminal gone, not with that key.
TEST(TtyKeyboardTest, TheAnyKeyPauseThrowsAwayAKeyThatComesAsItBegins) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int keysIn = pipeFds[1];
  TtySession session(-1, -1, false);
  bool written = false;
  KeyboardHooks hooks;
  hooks.togglePrinter = [&] {
    written = ::write(keysIn, "k", 1) == 1;
    ::close(keysIn);
  };
  TtyKeyboard keyboard(session, pipeFds[0],
                       KeyDecoder({}, CharacterSet::asciiPictures(), Milliseconds(50)), hooks);
  ASSERT_EQ(::write(keysIn, "\x10", 1), 1);  // Ctrl-P
  EXPECT_THROW(keyboard.awaitAnyKey(), EndedBySignal);
  EXPECT_TRUE(written);
  ::close(pipeFds[0]);
}

// Ctrl+Break is looked for before every step without a key being read: a Ctrl-C that
// comes while a screen is drawn is seen by the checks alone, and only once.
TEST(TtyKeyboardTest, TheBreakCheckSeesACtrlCWithoutAKeyBeingRead) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  {
    TtySession session(terminal, terminal, true);
    TtyKeyboard keyboard(session, terminal,
                         KeyDecoder({}, CharacterSet::asciiPictures(), Milliseconds(50)), {});
    EXPECT_FALSE(keyboard.breakRequested());
    ASSERT_EQ(::write(master, "a\x03", 2), 2);
    // The line discipline passes the bytes on in its own time: checked until seen.
    bool seen = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!seen && std::chrono::steady_clock::now() < until) seen = keyboard.breakRequested();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(keyboard.breakRequested()) << "taken once";
  }
  ::close(master);
  ::close(terminal);
}

}  // namespace
}  // namespace kelpo
