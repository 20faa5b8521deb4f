#include <sys/utsname.h>

#include <cstdlib>

#include "convert/libreoffice/libreoffice_application.h"
#include "util/debug_print.h"

namespace {

// Kernel name, release and machine, as `uname -srm` gives them.
std::string OperatingSystemText() {
  utsname names;
  if (uname(&names) != 0) return "Linux";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

// SLIDAREX_OFFICE_TIME_LIMIT (whole seconds) replaces the base of every call's time limit: for
// machines much slower than usual, or decks far larger.
office::CallLimits Limits() {
  office::CallLimits limits;
  std::int64_t seconds = 0;
  const char* setting = std::getenv("SLIDAREX_OFFICE_TIME_LIMIT");
  if (setting && office::ParseInteger(setting, &seconds) && seconds > 0 && seconds < 86400) {
    limits.baseMs = seconds * 1000;
  }
  return limits;
}

}  // namespace

std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication() {
  std::string failure;
  auto application =
      CreateLibreOfficeApplication(SharedOfficeConnection(), Limits(), OperatingSystemText(), &failure);
  if (!application) DebugPrint("[DEBUG] LibreOffice cannot be used: %s\n", failure.c_str());
  return application;
}
