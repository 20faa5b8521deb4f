// The registry wrapper against the real registry, inside a scratch key of the current user.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "unit/util/registry_scratch_win32.h"
#include "util/registry.h"

namespace {

using std::string_literals::operator""s;

// The cached entry stored under exactly `name`, or null.
const RegistryValue* FindCached(const RegistryKey& key, const std::string& name) {
  // Compares letter case too, unlike FindOrAddValue, and adds nothing, so a missing entry shows as
  // null. The pointer still belongs to the key.
  for (const auto& value : key.values()) {
    if (value->valueName() == name) return value.get();
  }
  return nullptr;
}

// The raw helpers use HKEY_CURRENT_USER and the wrapper is given kRegistryCurrentUser; if the two
// differed, the tests below would compare different places.
TEST(RegistryWin32Test, RootIsTheCurrentUser) {
  EXPECT_EQ(reinterpret_cast<RegistryHandle>(HKEY_CURRENT_USER), kRegistryCurrentUser);
}

// The two results differ for a transient key: its open can succeed and still leave no handle
// behind.
struct OpenCase {
  std::uint32_t flags;
  bool opens;      // the first open succeeds on a missing key
  bool staysOpen;  // the handle is open after it
};

TEST(RegistryWin32Test, OnlyCreateIfMissingCreatesAKey) {
  const OpenCase cases[] = {
      {0, false, false},
      {RegistryKey::Transient, false, false},
      {RegistryKey::CreateIfMissing, true, true},
      {RegistryKey::CreateIfMissing | RegistryKey::Transient, true, false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.flags);
    // Each case gets its own scratch key; with a shared one, the last case would find the key that
    // the case before it had created.
    ScratchRegistryKey scratch;
    // Neither "Sub" nor "Key" exists yet, so an open that creates has to make both levels.
    const std::string path = scratch.Join("Sub\\Key");
    EXPECT_FALSE(RegistryKeyExists(path.c_str(), kRegistryCurrentUser));
    EXPECT_FALSE(RawKeyExists(path));

    RegistryKey key(c.flags);
    EXPECT_EQ(c.opens, key.OpenKey(path.c_str(), kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false));
    EXPECT_EQ(c.opens, RawKeyExists(path));
    EXPECT_EQ(c.opens, RegistryKeyExists(path.c_str(), kRegistryCurrentUser));
    EXPECT_EQ(c.staysOpen, key.handle() != nullptr);
    EXPECT_EQ(c.flags, key.flags());
    // This also runs for the cases that hold no handle, so closing must work when nothing is open.
    key.CloseKey();
    EXPECT_EQ(nullptr, key.handle());
  }
}

// The scratch key's values as the registry and as the cache should see them after loading.
struct LoadCase {
  std::string name;
  DWORD type;
  std::string bytes;
  bool cached;
  // Null for values that should stay out of the cache; the test makes no call when it finds no
  // entry.
  std::function<void(const RegistryValue&)> check;
};

// The cases sit around the limits of the cache. A string ends at its first NUL or at the end of
// its data, and a number of two bytes, 05 06, is read low byte first with the rest zero: 0x0605.
// Binary data of 2048 bytes and a name of 259 characters are kept; 3000 bytes, a name of 300
// characters and the type REG_EXPAND_SZ are left out.
std::vector<LoadCase> LoadCases() {
  return {
      {"Text", REG_SZ, "abc\0def\0"s, true,
       [](const RegistryValue& v) { EXPECT_STREQ("abc", v.stringBuffer()); }},
      {"Unterminated", REG_SZ, "xyz", true,
       [](const RegistryValue& v) { EXPECT_STREQ("xyz", v.stringBuffer()); }},
      {"Number", REG_DWORD, "\x04\x03\x02\x01", true,
       [](const RegistryValue& v) { EXPECT_EQ(0x01020304u, v.dwordValue()); }},
      {"ShortNumber", REG_DWORD, "\x05\x06", true,
       [](const RegistryValue& v) { EXPECT_EQ(0x0605u, v.dwordValue()); }},
      {"Blob", REG_BINARY, "\x01\x00\x02"s, true,
       [](const RegistryValue& v) { EXPECT_EQ(Bytes("\x01\x00\x02"s), v.binaryData()); }},
      {"FullBlob", REG_BINARY, std::string(2048, 'f'), true,
       [](const RegistryValue& v) { EXPECT_EQ(2048u, v.binaryData().size()); }},
      {"List", REG_MULTI_SZ, "a\0\0b\0\0"s, true,
       [](const RegistryValue& v) {
         // The outer parentheses keep the commas inside the braces from splitting the macro's
         // arguments.
         EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), v.strings());
       }},
      {std::string(259, 'n'), REG_DWORD, "\x07\x00\x00\x00"s, true,
       [](const RegistryValue& v) { EXPECT_EQ(7u, v.dwordValue()); }},
      {"Expand", REG_EXPAND_SZ, "%TEMP%\0"s, false, nullptr},
      {"BigBlob", REG_BINARY, std::string(3000, 'b'), false, nullptr},
      {std::string(300, 'L'), REG_DWORD, "\x01\x00\x00\x00"s, false, nullptr},
  };
}

TEST(RegistryWin32Test, LoadingCachesWhatFitsAndWritesNothingBack) {
  const std::vector<LoadCase> cases = LoadCases();
  for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(RegistryKey::Transient),
                              static_cast<std::uint32_t>(RegistryKey::CreateIfMissing)}) {
    SCOPED_TRACE(flags);
    ScratchRegistryKey scratch;
    for (const LoadCase& c : cases) RawPutValue(scratch.path(), c.name, c.type, c.bytes);
    const RegistrySnapshot before = RawSnapshot(scratch.path());
    // Confirms that each raw write arrived under its own name, so that a missing cache entry below
    // is the wrapper's choice.
    ASSERT_EQ(cases.size(), before.size());

    RegistryKey key(flags);
    // The right to set values is requested so that a write back could succeed and would show up in
    // the comparison of snapshots.
    ASSERT_TRUE(
        key.OpenKey(scratch.path().c_str(), kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false));
    EXPECT_EQ(flags, key.flags());
    // A transient key closes its handle after loading, yet its cached entries remain and are
    // checked below.
    EXPECT_EQ((flags & RegistryKey::Transient) == 0, key.handle() != nullptr);
    EXPECT_TRUE(before == RawSnapshot(scratch.path()));

    std::size_t cachedCount = 0;
    for (const LoadCase& c : cases) {
      SCOPED_TRACE(c.name.substr(0, 20));
      const RegistryValue* value = FindCached(key, c.name);
      EXPECT_EQ(c.cached, value != nullptr);
      cachedCount += c.cached;
      if (value == nullptr) continue;
      EXPECT_EQ(c.type, value->valueType());
      EXPECT_TRUE(value->assigned());
      EXPECT_EQ(&key, value->ownerKey());
      c.check(*value);
    }
    // Catches entries the lookups by name cannot see, such as the 300-character name cached in a
    // cut form. Of the 11 values, 8 should be there.
    EXPECT_EQ(cachedCount, key.values().size());
  }
}

// A later load refreshes and adds entries but never drops one whose value is gone.
TEST(RegistryWin32Test, ReloadingRefreshesAndKeepsEntries) {
  ScratchRegistryKey scratch;
  RawPutValue(scratch.path(), "Gone", REG_DWORD, "\x01\x00\x00\x00"s);
  RawPutValue(scratch.path(), "Changed", REG_DWORD, "\x01\x00\x00\x00"s);
  // Being transient, the key has no handle left after the open, so LoadValues has to open it again
  // from the remembered path and root, and close it afterwards.
  RegistryKey key(RegistryKey::Transient);
  ASSERT_TRUE(key.OpenKey(scratch.path().c_str(), kRegistryCurrentUser, kKeyQueryValue, false));
  ASSERT_EQ(2u, key.values().size());

  RegDeleteKeyValueA(HKEY_CURRENT_USER, scratch.path().c_str(), "Gone");
  // Registry names ignore letter case, so this replaces the number in "Changed" with a string and
  // makes no second value.
  RawPutValue(scratch.path(), "changed", REG_SZ, "new\0"s);
  RawPutValue(scratch.path(), "Added", REG_BINARY, "\x09"s);
  ASSERT_TRUE(key.LoadValues());
  EXPECT_EQ(nullptr, key.handle());
  // "Gone", "Changed" and "Added"; a separate entry for "changed" would make four.
  ASSERT_EQ(3u, key.values().size());
  ASSERT_NE(nullptr, FindCached(key, "Gone"));
  ASSERT_NE(nullptr, FindCached(key, "Added"));
  const RegistryValue* changed = FindCached(key, "Changed");
  ASSERT_NE(nullptr, changed);
  EXPECT_EQ(kRegSz, changed->valueType());
  EXPECT_STREQ("new", changed->stringBuffer());
}

// The set function makes one setter call; written holds the type and bytes that the registry
// itself must then contain.
struct WriteCase {
  const char* label;
  std::function<void(RegistryValue&)> set;
  RawRegistryValue written;
};

// Expected bytes are the stored form: "hello" takes six with its NUL, and 0x01020304 is stored low
// byte first as 04 03 02 01. The two-byte multi-string must arrive unchanged, although splitting
// such a block yields no member.
TEST(RegistryWin32Test, SettersWriteThroughAsTheirType) {
  const std::string longText(3000, 'x');
  const WriteCase cases[] = {
      {"string", [](RegistryValue& v) { v.SetString("hello"); }, {REG_SZ, Bytes("hello\0"s)}},
      // The registry receives the whole text; only the cache is cut.
      {"long string",
       [&](RegistryValue& v) { v.SetString(longText.c_str()); },
       {REG_SZ, Bytes(longText + '\0')}},
      {"dword", [](RegistryValue& v) { v.SetDword(0x01020304u); }, {REG_DWORD, Bytes("\x04\x03\x02\x01")}},
      {"binary",
       [](RegistryValue& v) { v.SetBinary("\x00\x07"s.data(), 2); },
       {REG_BINARY, Bytes("\x00\x07"s)}},
      {"multi",
       [](RegistryValue& v) { v.SetMultiString("a\0b\0\0", 5, false); },
       {REG_MULTI_SZ, Bytes("a\0b\0\0"s)}},
      {"two-byte multi",
       [](RegistryValue& v) { v.SetMultiString("z\0", 2, false); },
       {REG_MULTI_SZ, Bytes("z\0"s)}},
  };
  for (std::uint32_t flags : {0u, static_cast<std::uint32_t>(RegistryKey::Transient)}) {
    for (const WriteCase& c : cases) {
      SCOPED_TRACE(std::string(c.label) + (flags ? " transient" : ""));
      ScratchRegistryKey scratch;
      // "Target" does not exist yet, so the key needs CreateIfMissing in both rounds. The loop
      // variable stays without that flag, and the handle check below relies on it being zero for a
      // lasting key.
      RegistryKey key(flags | RegistryKey::CreateIfMissing);
      const std::string path = scratch.Join("Target");
      ASSERT_TRUE(key.OpenKey(path.c_str(), kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false));
      RegistryValue* value = key.FindOrAddValue("Value");
      c.set(*value);
      EXPECT_TRUE(value->assigned());
      EXPECT_EQ(c.written.type, value->valueType());
      // With a transient key the setter has to open the key for its write and close it again, so
      // no handle may remain.
      EXPECT_EQ(flags == 0, key.handle() != nullptr);
      const RegistrySnapshot after = RawSnapshot(path);
      // Stops here when the value is missing, because at() below would throw.
      ASSERT_EQ(1u, after.count("Value"));
      EXPECT_EQ(c.written.type, after.at("Value").type);
      EXPECT_EQ(c.written.data, after.at("Value").data);
    }
  }
}

TEST(RegistryWin32Test, SettersWithoutAnOpenKeyOnlyCache) {
  ScratchRegistryKey scratch;
  RegistryKey key(0);
  // Opened with the right to set values, so the empty snapshot at the end cannot be put down to a
  // refused write.
  ASSERT_TRUE(
      key.OpenKey(scratch.path().c_str(), kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false));

  RegistryValue* empty = key.FindOrAddValue("Empty");
  // A length of zero is ignored even while the key is open: neither the cache entry nor the
  // registry changes.
  empty->SetBinary("abc", 0);
  EXPECT_EQ(kRegNone, empty->valueType());
  EXPECT_FALSE(empty->assigned());

  // Unlike a transient key, this one is not opened again by a setter once it is closed, so the
  // number reaches the cache alone.
  key.CloseKey();
  RegistryValue* closed = key.FindOrAddValue("Closed");
  closed->SetDword(5);
  EXPECT_EQ(kRegDword, closed->valueType());
  EXPECT_EQ(5u, closed->dwordValue());
  EXPECT_TRUE(closed->assigned());

  EXPECT_TRUE(RawSnapshot(scratch.path()).empty());
}

}  // namespace
