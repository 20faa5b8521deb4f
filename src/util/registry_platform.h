// The registry calls behind RegistryKey; one implementation per platform.
#pragma once

#include <cstdint>

#include "util/registry.h"

// Opens `path` under `root` with `access`, creating it first when `create`; on success stores the new
// handle in `handle`.
bool OpenRegistryKey(RegistryHandle root, const char* path, std::uint32_t access, bool create,
                     RegistryHandle* handle);
void CloseRegistryKey(RegistryHandle handle);
bool CountRegistryValues(RegistryHandle handle, std::uint32_t* count);
// Reads the value at `index`: `nameLength` and `dataLength` carry the buffer sizes in and the lengths
// out. False when the index fails, among others when the name or the data does not fit.
bool EnumRegistryValue(RegistryHandle handle, std::uint32_t index, char* name, std::uint32_t* nameLength,
                       std::uint32_t* type, std::uint8_t* data, std::uint32_t* dataLength);
// Writes a value; the outcome is not reported.
void WriteRegistryValue(RegistryHandle handle, const char* name, std::uint32_t type, const void* data,
                        std::uint32_t size);
// Whether two key or value names are the same name, compared ignoring case in the current code page.
bool RegistryNamesMatch(const char* a, const char* b);
