// Registry helpers for the Windows tests: a scratch key under HKEY_CURRENT_USER that is deleted with
// its subtree at the end, and direct reads and writes that bypass the wrapper under test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

struct RawRegistryValue {
  DWORD type = REG_NONE;
  std::vector<std::uint8_t> data;
  bool operator==(const RawRegistryValue& other) const { return type == other.type && data == other.data; }
};

// Every value of a key by name as stored (the key's own letter case); names compare exactly.
using RegistrySnapshot = std::map<std::string, RawRegistryValue>;

inline bool RawKeyExists(const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

inline void RawCreateKey(const std::string& path) {
  HKEY key = nullptr;
  LONG status = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (status != ERROR_SUCCESS) throw std::runtime_error("RegCreateKeyExA(" + path + ") failed");
  RegCloseKey(key);
}

inline void RawPutValue(const std::string& path, const std::string& name, DWORD type,
                        const std::string& bytes) {
  LONG status = RegSetKeyValueA(HKEY_CURRENT_USER, path.c_str(), name.c_str(), type, bytes.data(),
                                static_cast<DWORD>(bytes.size()));
  if (status != ERROR_SUCCESS) throw std::runtime_error("RegSetKeyValueA(" + name + ") failed");
}

inline RegistrySnapshot RawSnapshot(const std::string& path) {
  RegistrySnapshot snapshot;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return snapshot;
  for (DWORD index = 0;; ++index) {
    char name[16384];
    std::vector<std::uint8_t> data(1 << 16);
    DWORD nameLength = sizeof name, dataLength = static_cast<DWORD>(data.size()), type = REG_NONE;
    if (RegEnumValueA(key, index, name, &nameLength, nullptr, &type, data.data(), &dataLength) !=
        ERROR_SUCCESS) {
      break;
    }
    data.resize(dataLength);
    snapshot[std::string(name, nameLength)] = RawRegistryValue{type, data};
  }
  RegCloseKey(key);
  return snapshot;
}

inline std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// HKEY_CURRENT_USER\Software\SlidarexTests\<pid>-<n>, gone with everything below it at the end.
class ScratchRegistryKey {
 public:
  ScratchRegistryKey() {
    static int counter = 0;
    path_ =
        "Software\\SlidarexTests\\" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RawCreateKey(path_);
  }
  ~ScratchRegistryKey() {
    RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\SlidarexTests");  // only when no other test's key is left
  }
  ScratchRegistryKey(const ScratchRegistryKey&) = delete;
  ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(const std::string& sub) const { return path_ + "\\" + sub; }

 private:
  std::string path_;
};
