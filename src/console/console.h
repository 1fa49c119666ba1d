// The text console: the program's only way to the screen. Each operation changes the cell screen
// and, before it returns, the terminal shows the result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/screen.h"
#include "console/terminal_link.h"
#include "runtime/end_wait.h"

namespace kvr {

// Makes the console ready on the controlling terminal, the screen its size at start, its glyphs
// in the character set of the locale; with none, or a terminal type that draws nothing (TERM
// unset, empty or dumb), an 80x25 screen kept in memory only and the terminal never touched.
// CurrentAttr starts as 0x07. Sets the signal restorer that gives the terminal back at Ctrl-Z and
// for a stuck run's ending signal (signals.h). After a stop, or when the terminal's size changes,
// the next call draws the whole screen anew, clipped to the terminal's size then; the screen itself
// keeps its size. A terminal slow to take what it was sent never holds the program up: the changes
// go on gathering and are sent once it has taken the last. A run whose process group is not the
// terminal's foreground group (started in the background) touches neither the terminal's modes
// nor its screen until it is brought to the foreground; it then takes the terminal and draws the
// whole screen.
void ConsoleStart();

// A console of cols x rows in memory only, for tests; sink, when given, receives every drawing
// as the terminal would. Gathering is off until ConsoleSetGathering turns it on.
using DrawSink = LinkSink;
void ConsoleStartInMemory(int cols, int rows, DrawSink sink);

// The longest a change may be held before it is sent: no person can tell it from at once.
inline constexpr int64_t kMaxHoldNanoseconds = kLinkMaxHoldNanoseconds;

// With gathering on (the default on a terminal), the changes of several calls are sent together
// as one difference, once the oldest of them has been held kMaxHoldNanoseconds, judged at every
// console call by clock (nanoseconds, monotonic); ConsoleFlush and the program's end send the
// rest. Off, every call is sent before it returns.
using ConsoleClock = LinkClock;
void ConsoleSetGathering(bool on, ConsoleClock clock);

// Sends whatever is held and waits until the terminal has taken it, so it shows the cells now;
// gives up on a terminal that takes nothing for 3 seconds, or when a keyboard break or an ending
// signal arrives.
void ConsoleFlush();

// How ConsoleWaitBeside's wait ended.
enum class WaitEnd : uint8_t {
  kReady,        // what it waited beside is ready (or the short timer ran out): try again
  kGaveUp,       // the other side took nothing for the give-up time (end_wait.h)
  kInterrupted,  // a break or an ending signal came
};

// What ConsoleWaitBeside may wait beside instead of a descriptor.
inline constexpr int kBesideTimer = -1;     // none yet (a FIFO with no reader, a lease): a short
                                            // timer, after which the caller tries again
inline constexpr int kBesideTerminal = -2;  // nothing: until the terminal has taken everything

// The program's only wait. Until fd (a descriptor the caller's operation would wait on) would take
// bytes, or the short timer or the terminal as above: takes a pending resume or resize, sends the
// terminal what it takes, and polls the terminal and fd in one call, over and over. Ends early
// when a break or an ending signal comes: without give_up while one is pending; with it when one
// arrives after give_up was started, and once give_up's time has passed; while it waits for the
// terminal alone, each byte the terminal takes of a drawing that is not a resize's redraw starts
// that time anew (a resume too). During the end, resizes are only held (ConsoleBeginEnd). While
// the run is in the background it looks every 100 ms whether fg brought it forward.
WaitEnd ConsoleWaitBeside(int fd, EndWait* give_up);

// The end of the run begins: from now on resizes are taken once, at the last size, by the
// give-back, after its late-resize wait (500 ms from the first resize it waits for).
void ConsoleBeginEnd();

// What a keyboard break shows at the end: typed input is discarded (only while the process group
// is the terminal's foreground group), "^C" and CR LF are written.
void ConsoleShowBreak();

// Gives the terminal back at the end of the run: the last drawing sent and waited for within
// wait, the size the terminal ends at drawn whole after the late-resize wait, the terminal's own
// colours and modes back, and after a stop and fg during it the whole screen and the give-back
// again; nothing of it while the process group is not the terminal's foreground group. When the
// wait gave up or was cut, what the terminal has not taken is dropped for the give-back. Nothing is
// drawn afterwards.
void ConsoleGiveBack(EndWait& wait);

// The cells, window, cursor and CurrentAttr, for reading.
const Screen& ConsoleScreen();

// Blanks the window in CurrentAttr; cursor to the window's top-left.
void ClearScreen();

// The window, in screen coordinates (1-based); ignored unless 1 <= left <= right <= columns and
// 1 <= top <= bottom <= rows. When taken, the cursor goes to its top-left.
void SetWindow(int left, int top, int right, int bottom);

// Cursor to window-relative column x, row y; ignored when outside the window.
void MoveCursor(int x, int y);

// The cursor's window-relative row (1-based).
int CursorRow();

// Foreground colour c (above 15: (c and 15) with blink); the background stays.
void SetTextColor(uint8_t c);

// Background colour c and 7; foreground and blink stay.
void SetTextBackground(uint8_t c);

// Writes text at the cursor in CurrentAttr (CR, LF, BS and BEL acted on). Its caller then looks
// for a pending keyboard break (AfterConsoleWrite, run_result.h).
void ConsoleWrite(std::string_view text);

// ConsoleWrite of text followed by CR LF.
void ConsoleWriteLine(std::string_view text);

// Copies count bytes of character/attribute pairs to the screen from row 1, column 1, 80 cells a
// row, whatever the window; cursor and CurrentAttr stay.
void PutScreenCells(const uint8_t* cells, size_t count);

}  // namespace kvr
