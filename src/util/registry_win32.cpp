// The Windows registry through its ANSI functions.
#include <mbstring.h>
#include <windows.h>

#include "util/registry_platform.h"

static_assert(sizeof(RegistryHandle) == sizeof(HKEY), "RegistryHandle must hold an HKEY");
// The constants reach the API untranslated, as access rights or value types, so a differing number
// has to stop the build.
static_assert(kKeyQueryValue == KEY_QUERY_VALUE && kKeySetValue == KEY_SET_VALUE &&
                  kKeyCreateSubKey == KEY_CREATE_SUB_KEY,
              "access rights");
static_assert(kRegNone == REG_NONE && kRegSz == REG_SZ && kRegExpandSz == REG_EXPAND_SZ &&
                  kRegBinary == REG_BINARY && kRegDword == REG_DWORD && kRegMultiSz == REG_MULTI_SZ,
              "value types");

namespace {
HKEY AsKey(RegistryHandle handle) { return static_cast<HKEY>(handle); }
}  // namespace

bool OpenRegistryKey(RegistryHandle root, const char* path, std::uint32_t access, bool create,
                     RegistryHandle* handle) {
  HKEY opened = nullptr;
  // Both calls fill `opened`. RegCreateKeyExA opens a key that already exists and leaves its
  // values alone; a key it does create is non-volatile, so it survives a restart.
  LONG status = create ? RegCreateKeyExA(AsKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                         nullptr, &opened, nullptr)
                       : RegOpenKeyExA(AsKey(root), path, 0, access, &opened);
  // Registry functions return their error code directly rather than through GetLastError. On
  // failure `*handle` keeps its old value.
  if (status != ERROR_SUCCESS) return false;
  *handle = opened;
  return true;
}

void CloseRegistryKey(RegistryHandle handle) { RegCloseKey(AsKey(handle)); }

bool CountRegistryValues(RegistryHandle handle, std::uint32_t* count) {
  DWORD values = 0;
  LONG status = RegQueryInfoKeyA(AsKey(handle), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values,
                                 nullptr, nullptr, nullptr, nullptr);
  if (status != ERROR_SUCCESS) return false;
  *count = values;
  return true;
}

bool EnumRegistryValue(RegistryHandle handle, std::uint32_t index, char* name, std::uint32_t* nameLength,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataLength) {
  // DWORD is a distinct type from std::uint32_t, so the API works on local copies; a failed call
  // therefore leaves the caller's lengths unchanged.
  DWORD nameChars = *nameLength, valueType = REG_NONE, dataBytes = *dataLength;
  // The name size going in counts the terminator, the length coming out does not: a 16-byte buffer
  // receiving "ab" passes 16 and gets 2. An index past the last value fails too.
  LONG status = RegEnumValueA(AsKey(handle), index, name, &nameChars, nullptr, &valueType, data, &dataBytes);
  if (status != ERROR_SUCCESS) return false;
  *nameLength = nameChars;
  *type = valueType;
  *dataLength = dataBytes;
  return true;
}

void WriteRegistryValue(RegistryHandle handle, const char* name, std::uint32_t type, const void* data,
                        std::uint32_t size) {
  // For string types `size` must include the terminator: "ab" as REG_SZ is 3 bytes.
  RegSetValueExA(AsKey(handle), name, 0, type, static_cast<const BYTE*>(data), size);
}

bool RegistryNamesMatch(const char* a, const char* b) {
  // Compares whole multibyte characters, so a trail byte equal to an ASCII letter is not
  // case-folded.
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}
