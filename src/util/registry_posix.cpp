// There is no registry here: every key is missing, so nothing is ever opened or written.
#include <strings.h>

#include "util/registry_platform.h"

bool OpenRegistryKey(RegistryHandle, const char*, std::uint32_t, bool, RegistryHandle*) { return false; }

void CloseRegistryKey(RegistryHandle) {}

bool CountRegistryValues(RegistryHandle, std::uint32_t*) { return false; }

bool EnumRegistryValue(RegistryHandle, std::uint32_t, char*, std::uint32_t*, std::uint32_t*, std::uint8_t*,
                       std::uint32_t*) {
  return false;
}

void WriteRegistryValue(RegistryHandle, const char*, std::uint32_t, const void*, std::uint32_t) {}

bool RegistryNamesMatch(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
