#include <cstdio>

#include "convert/automation.h"

// Linux has no COM: no application is registered under any name yet.
std::unique_ptr<PresentationApplication> CreateSystemPresentationApplication(const char*) { return nullptr; }

// Linux has no message table for HRESULTs: the code itself is the text.
std::string SystemErrorText(long hresult) {
  char text[32];
  std::snprintf(text, sizeof text, "HRESULT 0x%08lX", static_cast<unsigned long>(hresult) & 0xFFFFFFFFul);
  return text;
}
