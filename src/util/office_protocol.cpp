/*
 * Turns lists of fields into single protocol lines and back, and works out time limits for calls.
 * Incoming bytes gather in LineBuffer, NextLine cuts off one line without its newline,
 * DecodeMessage splits it into fields, and ParseProgress or ParseInteger reads meaning from those.
 * Since tabs and line breaks inside fields are escaped, a raw tab can only separate fields and a
 * raw newline can only end a message. The limit functions are plain sums over CallLimits.
 */
#include "util/office_protocol.h"

#include <limits>

#include "util/whole_number.h"

namespace office {

namespace {

void AppendEscaped(const std::string& field, std::string* out) {
  for (char c : field) {
    switch (c) {
      case '\\':
        *out += "\\\\";
        break;
      case '\t':
        *out += "\\t";
        break;
      case '\n':
        *out += "\\n";
        break;
      case '\r':
        *out += "\\r";
        break;
      default:
        *out += c;
    }
  }
}

bool Unescape(char c, char* out) {
  switch (c) {
    case '\\':
      *out = '\\';
      return true;
    case 't':
      *out = '\t';
      return true;
    case 'n':
      *out = '\n';
      return true;
    case 'r':
      *out = '\r';
      return true;
    default:
      return false;
  }
}

}  // namespace

// The fields "ok" and "a", tab, "b" become ok, a raw tab, a\tb and a newline. An empty list gives
// a lone newline, which reads back as one empty field.
std::string EncodeMessage(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += '\t';
    AppendEscaped(fields[i], &line);
  }
  line += '\n';
  return line;
}

bool DecodeMessage(const std::string& line, std::vector<std::string>* fields) {
  // One field exists from the start, so an empty line decodes to a single empty field and a line
  // with n tabs to n + 1 fields.
  fields->assign(1, std::string());
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == '\t') {
      fields->emplace_back();
    } else if (c == '\\') {
      char plain;
      // A backslash as the last character has no partner and is refused. On failure the fields
      // read so far stay in the output, so callers must go by the result.
      if (i + 1 >= line.size() || !Unescape(line[i + 1], &plain)) return false;
      fields->back() += plain;
      ++i;
    } else if (c == '\n' || c == '\r') {
      return false;
    } else {
      fields->back() += c;
    }
  }
  return true;
}

bool LineBuffer::NextLine(std::string* line) {
  // One Append may bring several lines or only part of one, so call this until it returns false;
  // an unfinished line waits for more bytes.
  std::size_t end = pending_.find('\n');
  if (end == std::string::npos) return false;
  line->assign(pending_, 0, end);
  pending_.erase(0, end + 1);
  return true;
}

bool ParseInteger(const std::string& text, std::int64_t* value) {
  // An optional '-', then digits only.
  const bool negative = !text.empty() && text[0] == '-';
  const std::size_t from = negative ? 1 : 0;
  // The negative range reaches one further: 9223372036854775808 is accepted only after a '-'.
  // Negating in unsigned arithmetic below keeps that value from overflowing.
  const std::uint64_t bound = negative ? std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1
                                       : std::uint64_t(std::numeric_limits<std::int64_t>::max());
  const DigitRun run = ReadDigits(text, from, bound);
  // Refuses text without digits ("" or "-"), text with something after the digits ("12 ") and
  // numbers beyond the bound.
  if (run.end == from || run.end != text.size() || !run.fits) return false;
  *value = negative ? std::int64_t(0 - run.value) : std::int64_t(run.value);
  return true;
}

std::vector<std::string> ProgressFields(const Progress& progress) {
  return {kProgressMessage, progress.step, std::to_string(progress.done), std::to_string(progress.total)};
}

bool ParseProgress(const std::vector<std::string>& fields, Progress* progress) {
  if (fields.size() != 4 || fields[0] != kProgressMessage || fields[1].empty()) return false;
  // Filled locally first, so the caller's Progress is unchanged when a later field is refused.
  Progress parsed;
  parsed.step = fields[1];
  if (!ParseInteger(fields[2], &parsed.done) || !ParseInteger(fields[3], &parsed.total)) return false;
  if (parsed.done < 0 || parsed.total < 0) return false;
  *progress = parsed;
  return true;
}

namespace {
// Rounds up to whole units of 1048576 bytes: 1 byte counts as 1, 1048577 bytes as 2.
std::int64_t Megabytes(std::int64_t bytes) { return bytes <= 0 ? 0 : (bytes + (1 << 20) - 1) >> 20; }
}  // namespace

bool ParseTimeLimitSetting(const std::string& text, std::int64_t* baseMs) {
  std::int64_t seconds = 0;
  // ParseInteger takes a leading '-', so the first character is checked here to refuse even "-0".
  if (text.empty() || text[0] < '0' || text[0] > '9' || !ParseInteger(text, &seconds)) return false;
  if (seconds < 1 || seconds >= 86400) return false;
  *baseMs = seconds * 1000;
  return true;
}

// With the default limits, 2.5 MB counts as 3: 60000 + 3 * 10000 = 90000 ms.
std::int64_t OpenLimitMs(const CallLimits& limits, std::int64_t fileBytes) {
  return limits.baseMs + Megabytes(fileBytes) * limits.perMegabyteMs;
}

// Starts from the limit for opening the same size and adds time per slide: 2.5 MB and 10 slides
// give 90000 + 20000 = 110000 ms by default. A count of zero or less adds nothing.
std::int64_t SaveLimitMs(const CallLimits& limits, std::int64_t fileBytes, std::int64_t slideCount) {
  return OpenLimitMs(limits, fileBytes) + (slideCount > 0 ? slideCount : 0) * limits.perSlideMs;
}

std::int64_t CloseLimitMs(const CallLimits& limits) { return limits.baseMs; }

}  // namespace office
