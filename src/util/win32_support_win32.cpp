#include "util/win32_support.h"

std::string Win32ErrorText(DWORD code) {
  char* text = nullptr;
  DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result(text ? text : "", text ? length : 0);
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' '))
    result.pop_back();
  return result;
}

std::string Win32ErrorTextOrCode(DWORD code) {
  std::string text = Win32ErrorText(code);
  return text.empty() ? "error " + std::to_string(code) : text;
}
