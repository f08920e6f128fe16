// Brings a real terminal from the frame it shows to the next one with as few bytes as it
// can. Each frame is painted by the cheaper of two plans, counted in the terminal's own
// strings: the cells that differ (a row's blank tail written or erased, whichever is
// shorter), or a clear and then the cells the clear leaves wrong; a plan is given up as
// soon as it can no longer be the cheaper, so a frame costs what its changes cost.
// Colours change only where a cell shows them (a blank shows only its background); the
// cursor goes by cup or by CR, LF, BS and cells written again, whichever is shorter; a
// scroll where the screen scrolled. The screen, in the text mode it was built with, sits
// at the terminal's top left; a smaller terminal shows the rows and columns around the
// cursor, a larger one is kept blank beyond it in its own colours. Rows the program has
// not touched since the start keep what the shell left there, and move up with the
// screen's. Builds strings only; writing them is the caller's job. What each step would
// send is planned apart (paint_planner.h); this class keeps what the terminal shows and
// applies the plans it picks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/character_set.h"
#include "console/console_device.h"
#include "console/screen.h"
#include "terminal/internal/frame.h"
#include "terminal/internal/paint_planner.h"
#include "terminal/internal/terminal_view.h"
#include "terminal/internal/terminal_capabilities.h"

namespace kelpo {

class Renderer {
 public:
  // Frames of the given geometry on a terminal of rows x columns.
  Renderer(const TerminalCapabilities& capabilities, CharacterSet glyphs, ScreenGeometry geometry,
           int rows, int columns);
  Renderer(const Renderer&) = delete;  // the planner reads this renderer's own view
  Renderer& operator=(const Renderer&) = delete;

  // The terminal's size changed: everything is painted afresh at the next frame.
  void resize(int rows, int columns);
  // The terminal may show anything (after a suspend, or foreign output).
  void forget();

  // The bytes that show the frame, then the cursor in its style. Empty when nothing
  // changed. The moves are the screen's since the last frame: the terminal's rows,
  // the shell's among them, move up with the screen's.
  std::string render(const Frame& frame, CursorStyle cursor, RowMoves moves = {});
  // The same for the run's last frame, with leave() to follow at once: the cursor stays
  // as it is, since leave() shows it, unless the paint would flicker.
  std::string renderLast(const Frame& frame, RowMoves moves = {});

  std::string bells(int count) const;
  // The screen row on the terminal's first row: 1 unless the terminal has fewer rows
  // than the screen and the cursor went below them.
  int topRow() const { return view_.top; }
  // The screen column on the terminal's first column: 1 unless the terminal has fewer
  // columns than the screen and the cursor went right of them.
  int leftColumn() const { return view_.left; }
  // The input modes on (keypad, bracketed paste, Alt, cursor colour): what the terminal
  // needs before keys are read.
  std::string enter() const;
  // Back to the terminal's own state: attributes, cursor shape, colour and visibility,
  // the input modes, and the cursor at column 1 below what the frame shows; of these only
  // what the terminal's known state does not already make true. Forgets that state.
  std::string leave(const Frame& frame);
  // The same, for the emergency path, without a frame: the cursor below the screen.
  std::string leaveBlind() const;

 private:
  // What painting changes, kept to try another plan from the same start.
  struct PaintState {
    TerminalView view;
    std::optional<CursorPosition> furthest;
    bool wentBack;
    std::string body;
  };
  // The same without the cells and rows: enough to go back where a plan changes only
  // cells it also puts back, or that the next plan paints afresh.
  struct Mark {
    std::optional<std::uint8_t> attribute;
    bool ownColours;
    std::optional<CursorPosition> cursor;
    std::optional<CursorPosition> furthest;
    bool wentBack;
    std::size_t bodySize;
  };
  // One row of what the terminal shows, kept to be put back.
  struct RowKept {
    int row;
    RowState state;
    std::vector<Cell> cells;
  };
  static constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  // The steps of render(), in order.
  void paint(const Frame& frame, CursorStyle cursor, RowMoves moves);
  void takeMoves(RowMoves moves);
  void followCursor(const Frame& frame, bool cleared);
  void followCursorColumn(const Frame& frame, bool cleared);
  bool handOver(const Frame& frame, bool cleared);
  bool claimRows(const Frame& frame);
  void paintCheapest(const Frame& frame, CursorStyle cursor);
  PaintState paintState() const;
  void restore(PaintState state);
  Mark mark() const;
  void backTo(const Mark& mark);
  RowKept keepRow(int row) const;
  void putBack(const RowKept& kept);
  std::size_t costSoFar(const Frame& frame, CursorStyle cursor) const;
  void clearView(const Frame& frame);
  void paintRows(const Frame& frame);
  void clearBelowScreen();
  std::string withCursor(const Frame& frame, CursorStyle cursor);
  std::string hideWhileFlickering(bool jumpsAbout);
  std::string leaveMove(const Frame& frame) const;

  bool paintRowsFrom(const Frame& frame, int first, bool eraseBelow, std::size_t limit = kNoLimit,
                     const std::vector<int>* floors = nullptr);
  void paintRow(const Frame& frame, int row, bool eraseBelow);
  int writeCells(const Frame& frame, int row, int from, bool stopAtTail,
                 std::size_t limit = kNoLimit);
  void paintTail(const Frame& frame, int row, int column, bool eraseBelow);
  void paintRowEnd(const Frame& frame, int row, int column);
  void erase(const Frame& frame, const Erase& plan, int row, int column);
  void moveTo(int row, int column, const Frame* frame = nullptr);
  void setAttribute(std::uint8_t attribute);
  void resetAttributes();
  void reach(CursorPosition at);
  void putCell(const Frame& frame, int row, int column, const Cell& cell);
  void clearBeyondScreen(int row);

  void scrollRows(int first, int last, int count);
  void copyRow(int from, int to);

  const TerminalCapabilities& caps_;
  CharacterSet glyphs_;
  // What the terminal shows and is set to, as far as known; nothing where it is not.
  TerminalView view_;
  PaintPlanner plan_{caps_, glyphs_, view_};
  bool clearBelowPending_ = true;
  std::optional<bool> cursorVisible_;
  std::optional<CursorStyle> shape_;
  bool shapeChanged_ = false;  // a shape was sent since the terminal last had its own
  // The frame's paint so far: the furthest place it reached (in reading order), and
  // whether it went back before it since.
  std::optional<CursorPosition> furthest_;
  bool wentBack_ = false;
  std::string body_;
  std::vector<int> toWriteBelow_;  // the clear plan's floor, row by row
};

}  // namespace kelpo
