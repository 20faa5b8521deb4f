#include "util/progress_line.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

#include "util/debug_print.h"
#include "util/printable_text.h"

namespace {

// Clears from the cursor to the end of the terminal line (ECMA-48 EL).
const char kClearToEnd[] = "\x1b[K";

}  // namespace

void ProgressLine::Show(const std::string& text) {
  if (text.empty()) return;
  const std::string drawn = FitProgressText(text, width_ ? width_() : 0);
  text_ = text;
  if (drawn == drawn_ && !hidden_) return;
  write_("\r" + drawn + kClearToEnd);
  drawn_ = drawn;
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
  drawn_.clear();
  hidden_ = false;
}

namespace {

// The columns a character takes: one for each ASCII byte ("..." stands for the cut-out middle as one
// piece), two for a character of three or four bytes (CJK takes two), one for the others.
int ColumnsOf(const std::string& character) {
  const unsigned char lead = static_cast<unsigned char>(character[0]);
  if (lead < 0x80) return static_cast<int>(character.size());
  return lead >= 0xE0 ? 2 : 1;
}

// A part of a progress text, as characters (each whole in UTF-8) with their width in columns.
struct TextPart {
  std::vector<std::string> characters;
  int width = 0;

  explicit TextPart(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      std::size_t end = i + 1;
      while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
      characters.push_back(text.substr(i, end - i));
      width += ColumnsOf(characters.back());
      i = end;
    }
  }

  // Keeps as many of the first and the last characters around "..." as `room` columns hold.
  void Elide(int room) {
    std::size_t front = 0, back = characters.size();
    int frontWidth = 0, backWidth = 0;
    while (front < back) {
      const bool atFront = frontWidth <= backWidth;
      const int next = ColumnsOf(characters[atFront ? front : back - 1]);
      if (frontWidth + backWidth + next > room - 3) break;
      if (atFront) {
        frontWidth += next;
        ++front;
      } else {
        backWidth += next;
        --back;
      }
    }
    characters.erase(characters.begin() + front, characters.begin() + back);
    characters.insert(characters.begin() + front, "...");
    width = frontWidth + backWidth + 3;
  }
};

std::vector<TextPart> SplitParts(const std::string& text) {
  std::vector<TextPart> parts;
  std::size_t start = 0;
  for (std::size_t sep; (sep = text.find(": ", start)) != std::string::npos; start = sep + 2)
    parts.emplace_back(text.substr(start, sep - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

int PartsWidth(const std::vector<TextPart>& parts) {
  int width = 0;
  for (const TextPart& part : parts) width += part.width;
  return width + 2 * (static_cast<int>(parts.size()) - 1);
}

// The parts joined again, cut after `room` columns.
std::string JoinWithin(const std::vector<TextPart>& parts, int room) {
  std::string text;
  int width = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::vector<std::string> characters = parts[i].characters;
    if (i > 0) characters.insert(characters.begin(), {":", " "});
    for (const std::string& c : characters) {
      width += ColumnsOf(c);
      if (width > room) return text;
      text += c;
    }
  }
  return text;
}

}  // namespace

std::string FitProgressText(const std::string& text, int columns) {
  if (columns <= 0) return text;
  const int room = columns - 1;
  const int kShortest = 5;  // "a...b"
  std::vector<TextPart> parts = SplitParts(text);
  // The parts from `first` to the last one excluded may lose their middle, then go.
  const std::size_t first = parts.size() > 1 && text.compare(0, 5, "Deck ") == 0 ? 1 : 0;
  // The longest part loses its middle first, down to the next longest, so that long parts end up alike.
  for (int excess; (excess = PartsWidth(parts) - room) > 0;) {
    TextPart* longest = nullptr;
    int next = 0;
    for (std::size_t i = first; i + 1 < parts.size(); ++i) {
      if (longest && parts[i].width > longest->width) next = longest->width;
      if (!longest || parts[i].width > longest->width) {
        longest = &parts[i];
      } else {
        next = std::max(next, parts[i].width);
      }
    }
    if (!longest || longest->width <= kShortest) break;
    longest->Elide(std::min(longest->width - 1, std::max({kShortest, longest->width - excess, next})));
  }
  while (PartsWidth(parts) > room && parts.size() > first + 1) parts.erase(parts.begin() + first);
  if (PartsWidth(parts) > room && parts.size() > 1) parts.erase(parts.begin());  // the deck's place
  return JoinWithin(parts, room);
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
  static ProgressLine line(
      [](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
      },
      StandardErrorColumns);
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
