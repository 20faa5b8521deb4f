// The helper as a child process on a socket pair.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/libreoffice/office_connection.h"
#include "util/office_protocol.h"
#include "process/child_process_posix.h"

class HelperConnection : public OfficeConnection {
 public:
  // `command`: the helper program and its arguments. `graceMs`: how much longer than a call's own
  // limit the helper may take to answer: it enforces the limit on LibreOffice itself, and may have
  // to start a new instance first (its own limit for that is two minutes). `renewalBytes`: at a
  // "hello" (a conversion's start, when no document is open), a helper that holds more than this
  // with its LibreOffice is ended and a fresh one started.
  explicit HelperConnection(std::vector<std::string> command, std::int64_t graceMs = 150000,
                            std::int64_t renewalBytes = kOfficeRenewalBytes);
  ~HelperConnection() override;
  HelperConnection(const HelperConnection&) = delete;
  HelperConnection& operator=(const HelperConnection&) = delete;

  std::vector<std::string> Call(const std::vector<std::string>& request, std::int64_t limitMs) override;
  unsigned generation() const override { return generation_; }
  // Asks the helper to end and waits for it; kills it when it does not end in time.
  void Stop();
  // Hears the helper's progress messages while a call waits for its reply. Set before the helper
  // starts: it is then started with "--progress", which makes it send them.
  void SetProgressSink(std::function<void(const office::Progress&)> sink) { progressSink_ = std::move(sink); }
  pid_t pid() const { return child_.pid(); }

 private:
  void Start();
  void Send(const std::string& line);
  std::vector<std::string> Receive(std::int64_t limitMs);
  // The next line of the reply in the buffer, past the progress messages (handed to the sink).
  bool NextReplyLine(std::string* line);
  [[noreturn]] void Fail(const std::string& description);
  void Kill();
  void RenewWhenLarge();

  std::vector<std::string> command_;
  std::int64_t graceMs_;
  std::int64_t renewalBytes_;
  ChildProcess child_;
  int fd_ = -1;
  unsigned generation_ = 0;
  office::LineBuffer buffer_;
  std::function<void(const office::Progress&)> progressSink_;
};
