#include <sys/utsname.h>

#include <cstdio>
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
// machines much slower than usual, or decks far larger. A value that is no such number is refused
// rather than quietly ignored.
bool Limits(office::CallLimits* limits) {
  const char* setting = std::getenv("SLIDAREX_OFFICE_TIME_LIMIT");
  if (!setting || office::ParseTimeLimitSetting(setting, &limits->baseMs)) return true;
  std::printf("[Error] SLIDAREX_OFFICE_TIME_LIMIT=\"%s\" is not a whole number of seconds from 1 to 86399.\n",
              setting);
  return false;
}

}  // namespace

std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication() {
  office::CallLimits limits;
  if (!Limits(&limits)) return nullptr;
  std::string failure;
  auto application =
      CreateLibreOfficeApplication(SharedOfficeConnection(), limits, OperatingSystemText(), &failure);
  if (!application) DebugLine("LibreOffice cannot be used: %s", failure.c_str());
  return application;
}
