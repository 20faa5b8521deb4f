#include <sys/utsname.h>

#include "app/debug_print.h"
#include "convert/libreoffice/libreoffice_application.h"

namespace {

// Kernel name, release and machine, as `uname -srm` gives them.
std::string OperatingSystemText() {
  utsname names;
  if (uname(&names) != 0) return "Linux";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

}  // namespace

std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication() {
  std::string failure;
  auto application =
      CreateLibreOfficeApplication(SharedOfficeConnection(), office::CallLimits(), OperatingSystemText(), &failure);
  if (!application) DebugPrint("[DEBUG] LibreOffice cannot be used: %s\n", failure.c_str());
  return application;
}
