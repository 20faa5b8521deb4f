#include <cstdio>
#include <cstring>

#include "convert/automation.h"
#include "convert/libreoffice/libreoffice_application.h"

// Linux has no COM: the one application there is, "PowerPoint.Application", is LibreOffice.
std::unique_ptr<PresentationApplication> CreateSystemPresentationApplication(const char* progId) {
  return std::strcmp(progId, "PowerPoint.Application") == 0 ? CreateLibreOfficeApplication() : nullptr;
}

// Linux has no message table for HRESULTs: the code itself is the text.
std::string SystemErrorText(long hresult) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(hresult) & 0xFFFFFFFFul);
  return text;
}
