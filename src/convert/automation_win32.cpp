#include <windows.h>

#include "convert/automation.h"

std::unique_ptr<PresentationApplication> CreateSystemPresentationApplication(const char*) { return nullptr; }

std::string SystemErrorText(long hresult) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(hresult), 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result(text ? text : "", text ? length : 0);
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}
