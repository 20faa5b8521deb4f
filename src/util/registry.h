// A registry key with a cached list of its values, and typed values that write through to the
// registry at once. Narrow strings in the ANSI code page throughout. On a system without a registry
// every key is missing: opens fail, and setters only update their cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An open registry key or a predefined root; null when closed. Opaque so that no portable file needs
// <windows.h>.
using RegistryHandle = void*;

// HKEY_CURRENT_USER, with the value that Windows gives it.
inline const RegistryHandle kRegistryCurrentUser =
    reinterpret_cast<RegistryHandle>(static_cast<std::intptr_t>(INT32_C(-2147483647)));

// Access rights (KEY_QUERY_VALUE, KEY_SET_VALUE, KEY_CREATE_SUB_KEY).
constexpr std::uint32_t kKeyQueryValue = 0x0001;
constexpr std::uint32_t kKeySetValue = 0x0002;
constexpr std::uint32_t kKeyCreateSubKey = 0x0004;

// Value types (REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD, REG_MULTI_SZ).
constexpr std::uint32_t kRegNone = 0;
constexpr std::uint32_t kRegSz = 1;
constexpr std::uint32_t kRegExpandSz = 2;
constexpr std::uint32_t kRegBinary = 3;
constexpr std::uint32_t kRegDword = 4;
constexpr std::uint32_t kRegMultiSz = 7;

// Fixed sizes of the cache: a value name or a cached REG_SZ text holds at most 2047 bytes plus its
// terminator; enumeration reads names of up to 259 characters and data of up to 2048 bytes.
constexpr std::size_t kRegistryTextChars = 2048;
constexpr std::size_t kRegistryEnumNameChars = 260;
constexpr std::size_t kRegistryEnumDataBytes = 2048;

class RegistryKey;

// One cached value of a RegistryKey. Only the cache of the current valueType is meaningful.
class RegistryValue {
 public:
  explicit RegistryValue(RegistryKey* ownerKey);
  virtual ~RegistryValue();
  RegistryValue(const RegistryValue&) = delete;
  RegistryValue& operator=(const RegistryValue&) = delete;

  // Caches `text` (cut to 2047 bytes) and writes all of it, terminator included, as REG_SZ.
  RegistryValue* SetString(const char* text);
  RegistryValue* SetDword(const std::uint32_t& value);
  // A size of 0 changes nothing.
  void SetBinary(const void* data, std::size_t size);
  // Writes the block as it is; unless `keepList`, caches its members (SplitMultiString).
  void SetMultiString(const void* data, std::size_t size, bool keepList);

  const char* valueName() const { return valueName_.c_str(); }
  std::uint32_t valueType() const { return valueType_; }
  RegistryKey* ownerKey() const { return ownerKey_; }
  bool assigned() const { return assigned_; }
  std::uint32_t dwordValue() const { return dwordValue_; }
  const char* stringBuffer() const { return stringBuffer_.get(); }  // null before the first SetString
  const std::vector<std::uint8_t>& binaryData() const { return binaryData_; }
  const std::vector<std::string>& strings() const { return strings_; }

 private:
  friend class RegistryKey;
  void SetName(const char* name);
  // Writes through unless the key is loading or cannot be opened, then marks the value assigned.
  void WriteThrough(std::uint32_t type, const void* data, std::size_t size);

  std::string valueName_;
  std::uint32_t valueType_ = kRegNone;
  RegistryKey* ownerKey_;
  bool assigned_ = false;
  std::uint32_t dwordValue_ = 0;
  std::unique_ptr<char[]> stringBuffer_;
  std::vector<std::uint8_t> binaryData_;
  std::vector<std::string> strings_;
};

// One registry key and its cached values. The key owns its handle and its entries and releases each
// exactly once.
class RegistryKey {
 public:
  enum Flag : std::uint32_t {
    CreateIfMissing = 1,  // a first open creates the key
    Transient = 2,        // the key stays closed between operations
    Loading = 8,          // set only while LoadValues runs: setters then write nothing
  };

  explicit RegistryKey(std::uint32_t flags);
  virtual ~RegistryKey();
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;

  // Opens (or with CreateIfMissing creates) `path` under `root`. A first open (`reopen` false)
  // remembers path and root, empties the list when the path differs from the stored one (ignoring
  // case), and loads the values. False when the key cannot be opened or its values cannot be listed.
  bool OpenKey(const char* path, RegistryHandle root, std::uint32_t access, bool reopen);
  // Reopens a closed Transient key with the stored path and root; true in every other case.
  bool EnsureOpen(std::uint32_t access);
  void CloseKey();
  void CloseIfTransient();
  // Reads the key's REG_SZ, REG_BINARY, REG_DWORD and REG_MULTI_SZ values into the list without
  // writing any back. Names of 260 characters or more and data over 2048 bytes are skipped.
  bool LoadValues();
  // The entry named `name` (ignoring case), added when missing. Owned by the key.
  RegistryValue* FindOrAddValue(const char* name);

  RegistryHandle handle() const { return handle_; }
  std::uint32_t flags() const { return flags_; }
  RegistryHandle root() const { return root_; }
  const char* subKeyPath() const { return subKeyPath_ ? subKeyPath_->c_str() : nullptr; }
  const std::vector<std::unique_ptr<RegistryValue>>& values() const { return values_; }

 private:
  void StorePath(const char* path, RegistryHandle root);
  std::uint32_t RightsFor(std::uint32_t access, bool reopen) const;
  void CacheEnumerated(const char* name, std::uint32_t type, const std::uint8_t* data, std::uint32_t size);

  RegistryHandle handle_ = nullptr;
  std::uint32_t flags_;
  RegistryHandle root_ = nullptr;
  std::unique_ptr<std::string> subKeyPath_;
  std::vector<std::unique_ptr<RegistryValue>> values_;
};

// True when `path` under `root` can be opened for reading. Never creates the key.
bool RegistryKeyExists(const char* path, RegistryHandle root);

// The members of a REG_MULTI_SZ block of `size` bytes, in order, empty members between others kept.
// A block of 2 bytes or less has none; a final NUL ends the block, and a member without a NUL inside
// the block is dropped.
std::vector<std::string> SplitMultiString(const void* data, std::size_t size);
