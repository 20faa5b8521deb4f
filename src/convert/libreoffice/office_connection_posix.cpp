/*
 * Runs the helper as a child process and exchanges one line per message with it over a socket
 * pair. Call replaces a helper that has ended, starts one if none runs, sends the request and
 * waits in Receive, which passes progress lines to the sink until the reply arrives. Failures of
 * the exchange go through Fail, which kills the helper before it throws, so that the next Call
 * begins with a new one. Calls must not overlap, as they share one descriptor and one buffer.
 */
#include "convert/libreoffice/office_connection_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "convert/automation.h"
#include "util/channel_io_posix.h"
#include "util/debug_print.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/process_memory_posix.h"
#include "util/progress_line.h"
#include "util/system_error.h"

namespace {

// Upper bound for waiting on the helper's exit; a shorter grace lowers it.
constexpr std::int64_t kTermLimitMs = 5000;
constexpr const char* kHelperName = "slidarex-office";

// Never negative, because poll takes a negative timeout as "wait for ever".
std::int64_t MillisecondsLeft(std::chrono::steady_clock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return left.count() < 0 ? 0 : left.count();
}

// Without a known program path the bare name is returned, which Start then checks relative to the
// working directory.
std::string HelperPath() {
  char program[kLongPathChars];
  if (GetProgramPath(program, sizeof program) == 0) return kHelperName;
  const std::string path = program;
  return path.substr(0, FileNameStart(path)) + kHelperName;
}

}  // namespace

// Starts nothing; the first Call does. `command` needs at least the program, which Start reads
// with at(0).
HelperConnection::HelperConnection(std::vector<std::string> command, std::int64_t graceMs,
                                   std::int64_t renewalBytes)
    : command_(std::move(command)), graceMs_(graceMs), renewalBytes_(renewalBytes) {}

HelperConnection::~HelperConnection() { Stop(); }

void HelperConnection::Start() {
  const std::string& program = command_.at(0);
  if (access(program.c_str(), X_OK) != 0) {
    throw COleDispatchException("The LibreOffice helper \"" + program +
                                "\" cannot be run: " + std::strerror(errno) +
                                ". It is built beside slidarex where the LibreOffice SDK is installed.");
  }
  int sockets[2];
  // Close-on-exec keeps both ends out of other children. One that inherited the helper's end would
  // hold it open, and Receive would see no end of file when the helper dies.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    throw COleDispatchException(CallFailed("socketpair"));
  }
  ScopedFd ours(sockets[0]), theirs(sockets[1]);
  ChildOptions options;
  options.arguments = command_;
  // Told so, the helper also makes the reports that only -debug shows.
  if (g_debug) options.arguments.push_back("--diagnostics");
  if (progressSink_) options.arguments.push_back("--progress");
  options.input = options.output = theirs.Get();
  // The helper's diagnostics (and LibreOffice's) are shown under -debug only.
  options.error = g_debug ? kChildStreamInherit : kChildStreamNull;
  // The helper ends, and takes LibreOffice with it, when slidarex dies however it dies.
  options.deathSignal = SIGTERM;
  std::string error;
  if (!child_.Start(options, &error)) throw COleDispatchException(error);
  // Taken over only once the child runs, so a failed start leaves fd_ and generation_ as they
  // were.
  fd_ = ours.Release();
  // Bytes left from the previous helper would otherwise be read as the new one's reply.
  buffer_ = office::LineBuffer();
  ++generation_;
}

std::vector<std::string> HelperConnection::Call(const std::vector<std::string>& request,
                                                std::int64_t limitMs) {
  // A helper that ended since the last call (LibreOffice took it down, or it was killed) is
  // replaced rather than reported.
  if (child_.Running() && child_.Wait(0)) Kill();
  // Comes before the check below, which starts the fresh helper if this one was stopped for its
  // size.
  if (request.at(0) == "hello") RenewWhenLarge();
  if (!child_.Running()) Start();
  Send(office::EncodeMessage(request));
  std::vector<std::string> reply = Receive(limitMs);
  if (reply[0] == office::kReplyOk) {
    reply.erase(reply.begin());
    return reply;
  }
  // A proper error reply is an answer like any other: the helper keeps running, unlike after Fail.
  if (reply[0] == office::kReplyError && reply.size() >= 2 && !reply[1].empty()) {
    throw COleDispatchException(reply[1]);
  }
  Fail("The LibreOffice helper gave a malformed answer.");
}

// With the default limit of 450 << 20, a tree holding 471859200 bytes stays and one holding a byte
// more is stopped.
void HelperConnection::RenewWhenLarge() {
  if (!child_.Running()) return;
  const std::int64_t bytes = ResidentBytesOfTree(child_.pid());
  if (bytes <= renewalBytes_) return;
  DebugLine("LibreOffice holds %lld MB: a fresh instance takes over.", (long long)(bytes >> 20));
  Stop();
}

void HelperConnection::Send(const std::string& line) {
  if (!SendWhole(fd_, line)) Fail("The LibreOffice helper ended unexpectedly.");
}

std::vector<std::string> HelperConnection::Receive(std::int64_t limitMs) {
  // Fixed once, so progress lines do not move it. A limit of 60000 with the default grace of
  // 150000 gives 210 s.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs + graceMs_);
  std::string line;
  while (!NextReplyLine(&line)) {
    pollfd ready = {fd_, POLLIN, 0};
    // Waits in slices of at most a minute, which also keeps the value within int; a slice that
    // runs out early just loops.
    int polled = poll(&ready, 1, int(std::min<std::int64_t>(MillisecondsLeft(deadline), 60000)));
    if (polled < 0 && errno == EINTR) continue;
    if (polled == 0) {
      if (MillisecondsLeft(deadline) > 0) continue;
      // Adding 999 rounds up to whole seconds: 1500 ms is reported as 2 s.
      Fail("LibreOffice did not answer within " + std::to_string((limitMs + graceMs_ + 999) / 1000) +
           " s; it was stopped.");
    }
    if (ReadInto(fd_, &buffer_) <= 0) {
      // The channel can close shortly before the process is gone, so wait briefly to learn how it
      // ended.
      std::string how = child_.Wait(std::min(kTermLimitMs, graceMs_)) ? " (" + child_.EndText() + ")" : "";
      Fail("The LibreOffice helper ended unexpectedly" + how + ".");
    }
  }
  std::vector<std::string> fields;
  if (!office::DecodeMessage(line, &fields)) Fail("The LibreOffice helper gave a malformed answer.");
  return fields;
}

// A line that cannot be decoded also returns true, so that Receive reports it as malformed. False
// means that no complete line is left and more must be read.
bool HelperConnection::NextReplyLine(std::string* line) {
  std::vector<std::string> fields;
  office::Progress progress;
  while (buffer_.NextLine(line)) {
    if (!office::DecodeMessage(*line, &fields) || !office::ParseProgress(fields, &progress)) return true;
    if (progressSink_) progressSink_(progress);
  }
  return false;
}

void HelperConnection::Fail(const std::string& description) {
  Kill();
  throw COleDispatchException(description);
}

void HelperConnection::Kill() {
  // Stop may have closed it already before it falls back to this.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  // TERM first: the helper then ends its LibreOffice and removes what it left behind.
  child_.Stop(std::min(kTermLimitMs, graceMs_));
}

// Sends "quit", waits for the answer within the grace alone, then for the exit. Errors of the
// exchange are swallowed, as the destructor calls this too.
void HelperConnection::Stop() {
  if (!child_.Running()) return;
  try {
    Send(office::EncodeMessage({"quit"}));
    Receive(0);  // the helper closes its documents and ends LibreOffice well within the grace
  } catch (const COleError&) {
    return;  // already stopped by the failure
  }
  close(fd_);
  fd_ = -1;
  if (!child_.Wait(std::min(kTermLimitMs, graceMs_))) Kill();
}

namespace {

void ShowHelperProgress(const office::Progress& progress) {
  if (progress.step == office::kProgressPictures) {
    ShowProgress(PicturesProgressText(progress.done, progress.total));
  } else if (progress.step == office::kProgressEncoding) {
    // Encoding counts are divided by 1000: 1500 of 60000 is shown as 1.5 of 60.
    ShowProgress(TimeProgressText("Encoding the video", progress.done / 1000.0, progress.total / 1000.0));
  }
}

HelperConnection& MakeSharedConnection() {
  static HelperConnection connection({HelperPath()});
  // Set before any Call, because Start looks at the sink to decide on "--progress".
  if (ProgressLineWanted()) connection.SetProgressSink(ShowHelperProgress);
  return connection;
}

}  // namespace

OfficeConnection& SharedOfficeConnection() {
  // A static reference, so the sink is set up on the first use only. The connection itself is
  // destroyed at program exit, which stops the helper.
  static HelperConnection& connection = MakeSharedConnection();
  return connection;
}
