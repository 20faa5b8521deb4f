// slidarex-office: drives one LibreOffice instance for slidarex over the line protocol of
// util/office_protocol.h. slidarex starts it with the protocol's socket as standard
// input and output; it ends at "quit", at the end of its input, or when told to by a signal, and in
// each case takes its LibreOffice instance and everything it left behind with it.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <com/sun/star/uno/Exception.hpp>
#include <cstdio>
#include <cstdlib>
#include <osl/file.hxx>
#include <string>
#include <vector>

#include "process/child_process_posix.h"
#include "service/document_service.h"
#include "service/office_message.h"
#include "system/network_block.h"
#include "uno/helper_error.h"
#include "uno/uno_text.h"
#include "util/channel_io_posix.h"
#include "util/debug_print.h"
#include "util/office_protocol.h"
#include "util/progress_line.h"

namespace {

int g_channel = -1;

bool WriteAll(const std::string& data) { return WriteWhole(g_channel, data.data(), data.size()); }

// A progress message goes out before the reply of the request under way; a failed write shows at the
// reply.
void ReportProgress(const office::Progress& progress) {
  WriteAll(office::EncodeMessage(office::ProgressFields(progress)));
}

std::int64_t Number(const std::vector<std::string>& request, std::size_t index) {
  std::int64_t value = 0;
  if (index >= request.size() || !office::ParseInteger(request[index], &value)) {
    throw HelperError("Malformed request from slidarex (" + request[0] + ").");
  }
  return value;
}

const std::string& Field(const std::vector<std::string>& request, std::size_t index) {
  if (index >= request.size()) throw HelperError("Malformed request from slidarex (" + request[0] + ").");
  return request[index];
}

std::vector<std::string> Dispatch(DocumentService& service, const std::vector<std::string>& request) {
  const std::string& verb = request[0];
  if (verb == "hello") {
    std::string build, version;
    service.Hello(&build, &version);
    return {office::kReplyOk, build, version};
  }
  if (verb == "open") {
    int slides = 0;
    int id = service.Open(Field(request, 1), Number(request, 2), &slides);
    return {office::kReplyOk, std::to_string(id), std::to_string(slides)};
  }
  if (verb == "save") {
    service.Save(int(Number(request, 1)), Field(request, 2), int(Number(request, 3)), Number(request, 4));
    return {office::kReplyOk};
  }
  if (verb == "status")
    return {office::kReplyOk, std::to_string(service.VideoStatus(int(Number(request, 1))))};
  if (verb == "close") {
    service.Close(int(Number(request, 1)), Number(request, 2));
    return {office::kReplyOk};
  }
  throw HelperError("Unknown request from slidarex (" + verb + ").");
}

std::vector<std::string> Answer(DocumentService& service, const std::string& line) {
  std::vector<std::string> request;
  if (!office::DecodeMessage(line, &request) || request[0].empty()) {
    return {office::kReplyError, "Malformed request from slidarex."};
  }
  try {
    return Dispatch(service, request);
  } catch (const HelperError& e) {
    return {office::kReplyError, e.what()};
  } catch (const css::uno::Exception& e) {
    return {office::kReplyError, "LibreOffice reported an error: " + OfficeMessageText(Utf8(e.Message))};
  } catch (const std::exception& e) {
    return {office::kReplyError, std::string("The LibreOffice helper failed: ") + e.what()};
  }
}

// Every "[DEBUG]" line of the helper: to standard error, which slidarex shows under -debug only
// (standard output is the protocol's channel).
void PrintDebugLine(const std::string& line) { std::fputs(line.c_str(), stderr); }

}  // namespace

int main(int argc, char** argv) {
  SetDebugLinePrinter(PrintDebugLine);
  // First, while this is the only thread: nothing started from here may reach the network.
  std::string why;
  if (!BlockNetwork(&why)) DebugLine("The network stays open to LibreOffice: %s", why.c_str());
  // Told to end (or slidarex died): LibreOffice, its scratch folder and any partial output go at once.
  StopOnInterrupt(EmergencyCleanup, 0, CloseProgressLine);
  signal(SIGPIPE, SIG_IGN);
  // A video's encode opens every moving shape's picture at once: as many files as the system allows
  // (the soft limit is often 1024, the hard one far more); ffmpeg inherits it.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  std::setlocale(LC_CTYPE, "");  // paths go to LibreOffice in the encoding it reads them back with
  // The socket comes in as fd 0 and 1; afterwards those point elsewhere, so that nothing printed by
  // a library can corrupt the protocol.
  g_channel = TakeChannel(true);
  if (g_channel < 0) {
    std::perror("slidarex-office: no channel on standard input");
    return 2;
  }
  // Our UNO runtime finds LibreOffice's types and services through this; soffice does not get it.
  std::string rc = "vnd.sun.star.pathname:" + std::string(SLIDAREX_LO_PROGRAM_DIR) + "/fundamentalrc";
  setenv("URE_BOOTSTRAP", rc.c_str(), 1);

  bool diagnostics = false, progress = false;
  for (int i = 1; i < argc; ++i) {
    diagnostics = diagnostics || std::string(argv[i]) == "--diagnostics";
    progress = progress || std::string(argv[i]) == "--progress";
  }
  int result = 0;
  {
    DocumentService service(diagnostics, progress ? ReportProgress : ProgressReport());
    office::LineBuffer buffer;
    std::string line;
    while (ReadLine(g_channel, &buffer, &line)) {
      if (line == "quit") {
        service.Shutdown();
        WriteAll(office::EncodeMessage({office::kReplyOk}));
        break;
      }
      if (!WriteAll(office::EncodeMessage(Answer(service, line)))) {
        result = 1;
        break;
      }
    }
  }
  return result;
}
