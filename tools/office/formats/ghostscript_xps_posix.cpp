/*
 * Runs Ghostscript as a sandboxed child process and decides whether it produced a usable XPS file.
 * The program is looked up first, then the log is opened, the child started and waited for, and
 * finally the output inspected. Once the child may have written something, each failure removes
 * the scratch file, so the caller finds a file there only after success.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "formats/ghostscript_xps.h"
#include "formats/zip_writer.h"
#include "process/child_process_posix.h"
#include "system/office_sandbox.h"
#include "util/path_text.h"
#include "util/paths.h"
#include "util/posix_support.h"
#include "util/system_error.h"
#include "util/text_lines.h"

namespace office {

namespace {

// Returns false so that a caller can clean up, set the message and leave in one statement. The
// result of remove is ignored, as there may be no file yet.
bool Fail(const XpsJob& job, const std::string& reason, std::string* error) {
  std::remove(job.xpsPath.c_str());
  *error = reason;
  return false;
}

}  // namespace

bool ConvertPdfToXps(const XpsJob& job, std::string* error) {
  const std::string program = FindProgramOnPath(job.program);
  if (program.empty() || access(program.c_str(), X_OK) != 0) {
    return Fail(job,
                "Ghostscript (" + job.program + ") is needed to write XPS and was not found; install the package " +
                    kGhostscriptPackage,
                error);
  }
  ScopedFd log(open(job.logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (log.Get() < 0) {
    *error = CallFailed("open(\"" + job.logPath + "\")");
    return false;
  }
  ChildOptions options;
  // Ghostscript reads LibreOffice's PDF and writes beside it, in the save's scratch folder.
  options.arguments =
      SandboxedCommand(XpsWriteArguments(program, job.pdfPath, job.xpsPath), FolderPart(job.xpsPath));
  // Both streams go to the log, from which the last line that is not blank is later quoted as the
  // reason of a failure.
  options.output = options.error = log.Get();
  options.ownProcessGroup = true;
  options.deathSignal = SIGKILL;
  ChildProcess child;
  if (!child.Start(options, error)) {
    std::remove(job.xpsPath.c_str());
    return false;
  }
  if (!child.Wait(job.timeLimit.count())) {
    child.Stop(0);
    return Fail(job,
                "Ghostscript did not finish within " + std::to_string((job.timeLimit.count() + 999) / 1000) +
                    " s and was stopped",
                error);
  }
  if (!child.ExitedWith(0)) {
    const std::string reason = LastNonBlankLine(ReadWholeFile(job.logPath));
    return Fail(job, "Ghostscript failed (" + child.EndText() + ")" + (reason.empty() ? "" : ": " + reason),
                error);
  }
  struct stat info;
  // Exit code 0 alone is not taken as success: the file must exist, hold something and be a zip
  // file.
  if (stat(job.xpsPath.c_str(), &info) != 0 || info.st_size == 0 || !IsZipFile(job.xpsPath))
    return Fail(job, "Ghostscript wrote no XPS document", error);
  return true;
}

}  // namespace office
