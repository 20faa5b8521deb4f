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
  explicit ProgressLine(Writer write) : write_(std::move(write)) {}

  // Draws `text` over the line shown ("\r<text>" and the rest of the terminal line cleared); a text
  // that is already shown is not written again.
  void Show(const std::string& text);
  // Clears the line for a regular line to be printed; Restore then draws it again below that line.
  void Hide();
  void Restore();
  // Clears the line for good: its step has ended.
  void Erase();
  bool shown() const { return !hidden_ && !text_.empty(); }

 private:
  Writer write_;
  std::string text_;
  bool hidden_ = false;
};

// Whether this process makes the line's texts: standard error is a terminal and -debug is off, or the
// texts go elsewhere (RouteProgress with a sink).
bool ProgressLineWanted();
// Whether standard error is a terminal that can clear a line (not TERM=dumb). Always false on Windows,
// where the line is not drawn.
bool StandardErrorIsTerminal();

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
