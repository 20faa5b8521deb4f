#include "util/progress_line.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "util/debug_print.h"
#include "util/printable_text.h"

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

namespace {

// Where the texts go: the terminal (unless closed), or a sink in place of it.
struct ProgressRoute {
  std::timed_mutex lock;  // the line is drawn by the thread at work and closed by the interrupt's
  std::atomic<bool> closed{false};
  bool routed = false;
  ProgressSink sink;
  std::string sent;  // the text the sink was last given
};

ProgressRoute& Route() {
  static ProgressRoute route;
  return route;
}

}  // namespace

ProgressLine& TerminalProgressLine() {
  static ProgressLine line([](const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  });
  return line;
}

void ShowProgress(const std::string& text) {
  ProgressRoute& route = Route();
  std::lock_guard<std::timed_mutex> hold(route.lock);
  if (route.closed || !ProgressLineWanted()) return;
  if (!route.routed) {
    TerminalProgressLine().Show(PrintableText(text));
  } else if (!text.empty() && text != route.sent) {
    route.sent = text;
    route.sink(text);
  }
}

void HideProgress() {
  std::lock_guard<std::timed_mutex> hold(Route().lock);
  if (!Route().closed) TerminalProgressLine().Hide();
}

void RestoreProgress() {
  std::lock_guard<std::timed_mutex> hold(Route().lock);
  if (!Route().closed) TerminalProgressLine().Restore();
}

void EraseProgress() {
  ProgressRoute& route = Route();
  std::lock_guard<std::timed_mutex> hold(route.lock);
  if (route.closed) return;
  TerminalProgressLine().Erase();
  if (route.sink && !route.sent.empty()) {
    route.sent.clear();
    route.sink(std::string());
  }
}

void RouteProgress(ProgressSink sink) {
  ProgressRoute& route = Route();
  std::lock_guard<std::timed_mutex> hold(route.lock);
  TerminalProgressLine().Erase();
  route.routed = true;
  route.sink = std::move(sink);
  route.sent.clear();
}

void CloseProgressLine() {
  ProgressRoute& route = Route();
  route.closed = true;
  // A drawing held up by a stopped terminal (Ctrl+S) must not hold up the interrupt: the line then
  // stays as it is.
  std::unique_lock<std::timed_mutex> hold(route.lock, std::chrono::seconds(1));
  if (hold.owns_lock()) TerminalProgressLine().Erase();
}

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

bool ProgressLineWanted() {
  const ProgressRoute& route = Route();
  return route.routed ? bool(route.sink) : !g_debug && StandardErrorIsTerminal();
}
