// slidarex's end of the LibreOffice helper: requests out, replies in. The helper, and with it the
// LibreOffice instance, lives with a process-wide owner for the whole run, so that every
// conversion of the run uses the same instance.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A LibreOffice instance that holds more than this between two conversions is renewed before the next:
// an instance grows with every deck it loads (by a fraction of a megabyte for small decks, by several
// for large ones), and a fresh one starts in well under a second.
constexpr std::int64_t kOfficeRenewalBytes = std::int64_t(450) << 20;

class OfficeConnection {
 public:
  virtual ~OfficeConnection() = default;
  // Sends one request (see office_protocol.h) that LibreOffice must answer within `limitMs`; gives
  // the reply's fields after "ok". Throws COleDispatchException with the helper's description when
  // it answers "error", and with a description of its own when the helper cannot be started, ends,
  // overruns the limit or answers nonsense; the helper is then stopped and the next call starts a
  // new one.
  virtual std::vector<std::string> Call(const std::vector<std::string>& request, std::int64_t limitMs) = 0;
  // Counts the helpers started so far: a document belongs to the helper that opened it.
  virtual unsigned generation() const = 0;
};

// The run's helper, slidarex-office beside the program; ended when the program ends.
OfficeConnection& SharedOfficeConnection();
