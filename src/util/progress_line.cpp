#include "util/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "util/debug_print.h"

namespace {

// Clears from the cursor to the end of the terminal line (ECMA-48 EL).
const char kClearToEnd[] = "\x1b[K";

}  // namespace

void ProgressLine::Show(const std::string& text) {
  if (text.empty() || (text == text_ && !hidden_)) return;
  write_("\r" + text + kClearToEnd);
  text_ = text;
  hidden_ = false;
}

void ProgressLine::Hide() {
  if (!shown()) return;
  write_(std::string("\r") + kClearToEnd);
  hidden_ = true;
}

void ProgressLine::Restore() {
  if (hidden_) Show(text_);
}

void ProgressLine::Erase() {
  Hide();
  text_.clear();
  hidden_ = false;
}

ProgressLine& TerminalProgressLine() {
  static ProgressLine line([](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  });
  return line;
}

void ShowProgress(const std::string& text) {
  if (ProgressLineWanted()) TerminalProgressLine().Show(text);
}

void HideProgress() { TerminalProgressLine().Hide(); }
void RestoreProgress() { TerminalProgressLine().Restore(); }
void EraseProgress() { TerminalProgressLine().Erase(); }

std::string PicturesProgressText(std::int64_t done, std::int64_t total) {
  return "Rendering the slides: picture " + std::to_string(done) + " of " + std::to_string(total);
}

std::string ClockText(double seconds) {
  const long long whole = seconds > 0 ? static_cast<long long>(std::floor(seconds)) : 0;
  char text[48];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string TimeProgressText(const std::string& what, double doneSeconds, double totalSeconds) {
  std::string text = what + ": " + ClockText(doneSeconds);
  if (totalSeconds <= 0) return text;
  const long percent = std::lround(std::clamp(doneSeconds / totalSeconds, 0.0, 1.0) * 100);
  return text + " of " + ClockText(totalSeconds) + " (" + std::to_string(percent) + "%)";
}

bool ProgressLineWanted() { return !g_debug && StandardErrorIsTerminal(); }
