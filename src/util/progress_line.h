// One line on standard error that shows how far a long step has come (the slide pictures rendered,
// the seconds of video encoded, then transcoded), rewritten in place as the step goes on. It is drawn
// only while standard error is a terminal and the run is not under -debug (whose lines come from two
// programs on two streams and would tear it): logs, pipes and tests see the program's output exactly as
// without it. Standard output is never touched; the line is erased before the program prints a regular
// line, so that no regular line ever starts behind it.
//
// Only one process draws on a terminal: a worker of a batch pool hands its texts to the run that
// started it (RouteProgress), and the run draws them on the line. An interrupt clears the line before
// anything else (CloseProgressLine), so that the process's last messages and the shell's prompt start
// on a clean line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

class ProgressLine {
 public:
  using Writer = std::function<void(const std::string&)>;
  // The terminal's width in columns, asked at each drawing (so that a resized terminal is followed);
  // 0 when unknown.
  using Width = std::function<int()>;
  explicit ProgressLine(Writer write, Width width = nullptr)
      : write_(std::move(write)), width_(std::move(width)) {}

  // Draws `text` over the line shown ("\r<text>" and the rest of the terminal line cleared), cut to
  // the terminal's width (FitProgressText); a text that is already shown as it would be drawn is not
  // written again.
  void Show(const std::string& text);
  // Clears the line for a regular line to be printed; Restore then draws it again below that line.
  void Hide();
  void Restore();
  // Clears the line for good: its step has ended.
  void Erase();
  bool shown() const { return !hidden_ && !text_.empty(); }

 private:
  Writer write_;
  Width width_;
  std::string text_;   // as asked for
  std::string drawn_;  // as drawn: cut to the width
  bool hidden_ = false;
};

// `text` cut so that it takes fewer than `columns` terminal columns and never wraps (the last column
// stays free: some terminals wrap as soon as it is written); the text as it is where `columns` is 0 or
// less (unknown). A text is parts separated by ": " ("Deck 3 of 40: talk.pptx: Encoding the video:
// 4:10 of 25:00 (17%)"): the counts (the last part) and the deck's place in a batch ("Deck k of n") are
// kept, and the longest of the other parts (a long deck name) loses its middle ("tal...ptx") first.
// Only where even that is not enough are those parts left out, then the deck's place, and the counts
// cut last. A character of three or four bytes in UTF-8 counts as two columns, as CJK characters take.
std::string FitProgressText(const std::string& text, int columns);

// Whether this process makes the line's texts: standard error is a terminal and -debug is off, or the
// texts go elsewhere (RouteProgress with a sink).
bool ProgressLineWanted();
// Whether standard error is a terminal that can clear a line (not TERM=dumb). Always false on Windows,
// where the line is not drawn.
bool StandardErrorIsTerminal();
// The width of standard error's terminal in columns, read now; 0 when unknown (not a terminal, a
// terminal that does not say). Always 0 on Windows.
int StandardErrorColumns();

// The run's line on standard error. ShowProgress draws only where ProgressLineWanted(); the others
// act on what was drawn, and cost nothing where nothing was.
ProgressLine& TerminalProgressLine();
void ShowProgress(const std::string& text);
void HideProgress();
void RestoreProgress();
void EraseProgress();

// From here on this process draws nothing on the terminal: each text that ShowProgress would draw
// goes to `sink` instead (once per change), and an empty text when the line is erased; with no sink
// the texts go nowhere and ProgressLineWanted() is false. Call it before any other thread starts.
using ProgressSink = std::function<void(const std::string& text)>;
void RouteProgress(ProgressSink sink);

// Clears the line where one is shown and draws none from then on, whatever thread asks: for the
// handling of an interrupt, which may come while another thread draws.
void CloseProgressLine();

// The texts of the line. A time is shown as m:ss (h:mm:ss from an hour on), with the share done where
// the total is known (positive): "Encoding the video: 0:12 of 0:25 (48%)".
std::string PicturesProgressText(std::int64_t done, std::int64_t total);
std::string TimeProgressText(const std::string& what, double doneSeconds, double totalSeconds);
std::string ClockText(double seconds);
