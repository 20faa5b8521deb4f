/*
 * Keeps a list of a registry key's values in memory and passes changes on to the registry. A first
 * OpenKey stores path and root, opens the handle and runs LoadValues, which feeds each value it
 * reads through the same setters that callers use; the Loading flag then limits them to the cache.
 * At other times a setter goes through WriteThrough, which opens a Transient key for that one
 * write and closes it again. Values hold a plain pointer to their key and are owned by it, so they
 * must not be used after it is gone.
 */
#include "util/registry.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "util/registry_platform.h"

namespace {

// Writes nothing for a block that the registry's 32-bit sizes cannot carry.
void WriteSized(RegistryHandle handle, const char* name, std::uint32_t type, const void* data,
                std::size_t size) {
  if (size > std::numeric_limits<std::uint32_t>::max()) return;
  WriteRegistryValue(handle, name, type, data, static_cast<std::uint32_t>(size));
}

}  // namespace

std::vector<std::string> SplitMultiString(const void* data, std::size_t size) {
  std::vector<std::string> members;
  if (data == nullptr || size <= 2) return members;
  const char* block = static_cast<const char*>(data);
  // The final NUL is the block's terminator, not the end of a member. For "a\0b\0\0" (5 bytes) the
  // limit is 4: members end at 1 and 3, and the NUL found at 4 stops the loop.
  std::size_t limit = block[size - 1] == '\0' ? size - 1 : size;
  std::size_t start = 0;
  while (start < size) {
    const void* nul = std::memchr(block + start, '\0', size - start);
    if (nul == nullptr) break;
    std::size_t end = static_cast<const char*>(nul) - block;
    if (end >= limit) break;
    members.emplace_back(block + start, end - start);
    start = end + 1;
  }
  return members;
}

// ---- RegistryValue ----

RegistryValue::RegistryValue(RegistryKey* ownerKey) : ownerKey_(ownerKey) {}

RegistryValue::~RegistryValue() = default;

void RegistryValue::SetName(const char* name) {
  valueName_.assign(name, std::min(std::strlen(name), kRegistryTextChars - 1));
}

void RegistryValue::WriteThrough(std::uint32_t type, const void* data, std::size_t size) {
  RegistryKey& key = *ownerKey_;
  bool transient = (key.flags() & RegistryKey::Transient) != 0;
  bool loading = (key.flags() & RegistryKey::Loading) != 0;
  // A Transient key is reopened with the right to write; any other key is written only while its
  // handle is open.
  if (!loading && (transient ? key.EnsureOpen(kKeySetValue) : key.handle() != nullptr)) {
    WriteSized(key.handle(), valueName_.c_str(), type, data, size);
  }
  // During a load this does nothing, because LoadValues has masked Transient; the handle must stay
  // open for the enumeration.
  key.CloseIfTransient();
  // Records that a setter ran, also during a load or after a skipped write, not that the registry
  // took the value.
  assigned_ = true;
}

RegistryValue* RegistryValue::SetString(const char* text) {
  if (text == nullptr) text = "";
  // Allocated once and reused, so a pointer from stringBuffer() stays valid while its contents
  // change with later calls.
  if (!stringBuffer_) stringBuffer_ = std::make_unique<char[]>(kRegistryTextChars);
  valueType_ = kRegSz;
  std::size_t length = std::strlen(text);
  std::size_t kept = std::min(length, kRegistryTextChars - 1);
  std::memcpy(stringBuffer_.get(), text, kept);
  stringBuffer_[kept] = '\0';
  WriteThrough(kRegSz, text, length + 1);
  return this;
}

RegistryValue* RegistryValue::SetDword(const std::uint32_t& value) {
  valueType_ = kRegDword;
  dwordValue_ = value;
  WriteThrough(kRegDword, &dwordValue_, sizeof dwordValue_);
  return this;
}

void RegistryValue::SetBinary(const void* data, std::size_t size) {
  if (size == 0 || data == nullptr) return;
  valueType_ = kRegBinary;
  WriteThrough(kRegBinary, data, size);
  // Copied through a temporary: `data` may point into binaryData_ itself.
  const std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
  std::vector<std::uint8_t> copy(bytes, bytes + size);
  binaryData_.swap(copy);
}

void RegistryValue::SetMultiString(const void* data, std::size_t size, bool keepList) {
  if (data == nullptr) size = 0;
  // With keepList the cached type stays as it was too; only the registry gets the block.
  if (!keepList) {
    valueType_ = kRegMultiSz;
    strings_ = SplitMultiString(data, size);
  }
  WriteThrough(kRegMultiSz, data, size);
}

// ---- RegistryKey ----

RegistryKey::RegistryKey(std::uint32_t flags) : flags_(flags) {}

RegistryKey::~RegistryKey() { CloseKey(); }

void RegistryKey::StorePath(const char* path, RegistryHandle root) {
  // Another path destroys the entries, and with them the pointers that FindOrAddValue gave out.
  // The same path keeps both the entries and the spelling first stored.
  if (subKeyPath_ && !RegistryNamesMatch(subKeyPath_->c_str(), path)) {
    values_.clear();
    subKeyPath_.reset();
  }
  if (!subKeyPath_) subKeyPath_ = std::make_unique<std::string>(path);
  root_ = root;
}

std::uint32_t RegistryKey::RightsFor(std::uint32_t access, bool reopen) const {
  // A transient key is first opened only to read its values (and, if need be, to create it).
  if ((flags_ & Transient) && !reopen) return kKeyQueryValue | kKeyCreateSubKey;
  // With CreateIfMissing, kKeyQueryValue (1) becomes 5.
  return (flags_ & CreateIfMissing) ? (access | kKeyCreateSubKey) : access;
}

bool RegistryKey::OpenKey(const char* path, RegistryHandle root, std::uint32_t access, bool reopen) {
  if (path == nullptr) return false;
  if (!reopen) StorePath(path, root);
  // The old handle is closed first, so a failed open leaves the key closed, with a first open's
  // path already stored.
  CloseKey();
  RegistryHandle opened = nullptr;
  if (!OpenRegistryKey(root, path, RightsFor(access, reopen), (flags_ & CreateIfMissing) != 0, &opened)) {
    return false;
  }
  handle_ = opened;
  // A reopen must not load: LoadValues itself reopens through EnsureOpen, and a load in the middle
  // of SetDword would put the old number back into dwordValue_ before it is written.
  return reopen ? true : LoadValues();
}

bool RegistryKey::EnsureOpen(std::uint32_t access) {
  if (handle_ != nullptr || !(flags_ & Transient)) return true;
  if (!subKeyPath_) return false;  // never opened: there is nothing to reopen
  return OpenKey(subKeyPath_->c_str(), root_, access, true);
}

void RegistryKey::CloseKey() {
  if (handle_ == nullptr) return;
  CloseRegistryKey(handle_);
  handle_ = nullptr;
}

void RegistryKey::CloseIfTransient() {
  if (flags_ & Transient) CloseKey();
}

bool RegistryKey::LoadValues() {
  const std::uint32_t savedFlags = flags_;
  if ((savedFlags & Transient) && !EnsureOpen(kKeyQueryValue)) return false;
  // A closed key that is not Transient ends here, as it is never reopened.
  if (handle_ == nullptr) return false;
  std::uint32_t count = 0;
  if (!CountRegistryValues(handle_, &count)) return false;

  std::vector<std::uint8_t> data(kRegistryEnumDataBytes);
  char name[kRegistryEnumNameChars];
  // Setters called while loading neither write back nor close the handle.
  flags_ = (savedFlags & ~static_cast<std::uint32_t>(Transient)) | Loading;
  values_.reserve(count);
  for (std::uint32_t index = 0; index < count; ++index) {
    std::uint32_t nameLength = kRegistryEnumNameChars, dataLength = kRegistryEnumDataBytes, type = kRegNone;
    name[0] = '\0';
    if (!EnumRegistryValue(handle_, index, name, &nameLength, &type, data.data(), &dataLength)) continue;
    // The reported length is capped at the buffer's size, so that the setters cannot read beyond
    // it.
    CacheEnumerated(name, type, data.data(), std::min<std::uint32_t>(dataLength, kRegistryEnumDataBytes));
  }
  // The flags go back first: with Transient still masked, the next call would leave the handle
  // open.
  flags_ = savedFlags;
  CloseIfTransient();
  return true;
}

void RegistryKey::CacheEnumerated(const char* name, std::uint32_t type, const std::uint8_t* data,
                                  std::uint32_t size) {
  switch (type) {
    case kRegSz: {
      const void* nul = std::memchr(data, '\0', size);
      // The data may lack a terminator, so the text ends at the first NUL or else at the data's
      // end.
      std::size_t length = nul ? static_cast<const std::uint8_t*>(nul) - data : size;
      FindOrAddValue(name)->SetString(std::string(reinterpret_cast<const char*>(data), length).c_str());
      break;
    }
    case kRegBinary:
      FindOrAddValue(name)->SetBinary(data, size);
      break;
    case kRegDword: {
      // A short REG_DWORD reads as its bytes followed by zeros, never as stale buffer contents.
      std::uint32_t value = 0;
      // On a little-endian machine the two bytes 34 12 give 0x1234; bytes after the fourth are
      // ignored.
      std::memcpy(&value, data, std::min<std::size_t>(size, sizeof value));
      FindOrAddValue(name)->SetDword(value);
      break;
    }
    case kRegMultiSz:
      FindOrAddValue(name)->SetMultiString(data, size, false);
      break;
    default:
      break;  // REG_EXPAND_SZ and the other types are not cached
  }
}

RegistryValue* RegistryKey::FindOrAddValue(const char* name) {
  if (name == nullptr) name = "";
  for (auto it = values_.rbegin(); it != values_.rend(); ++it) {
    if (RegistryNamesMatch((*it)->valueName(), name)) return it->get();
  }
  // Each entry is allocated on its own, so pointers handed out earlier survive when the vector
  // grows.
  values_.push_back(std::make_unique<RegistryValue>(this));
  values_.back()->SetName(name);
  return values_.back().get();
}

bool RegistryKeyExists(const char* path, RegistryHandle root) {
  RegistryKey probe(0);
  // Passing `reopen` as true skips loading the values, and flags of 0 rule out creating the key.
  // The probe's destructor closes the handle.
  return probe.OpenKey(path, root, kKeyQueryValue, true);
}
