#include <objbase.h>
#include <windows.h>

#include "convert/platform_com.h"

void InitializeCom() {
  // Every conversion initialises COM again on the same thread; S_FALSE then is expected and harmless.
  CoInitialize(nullptr);
}

void PumpMessages(void* window) {
  MSG message;
  while (PeekMessageA(&message, static_cast<HWND>(window), 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}
