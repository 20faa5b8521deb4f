// The hyperlink-warning setting against the real registry, with the Office keys inside a scratch key
// of the current user.
#include <gtest/gtest.h>

#include <string>

#include "convert/office_settings.h"
#include "unit/util/registry_scratch_win32.h"

namespace {

using std::string_literals::operator""s;

// The DWORD 1 in little-endian order. The s suffix keeps the three zero bytes, which a plain C
// string would lose.
const RawRegistryValue kDisabled{REG_DWORD, Bytes("\x01\x00\x00\x00"s)};

TEST(SetDisableHyperlinkWarningWin32Test, CreatesNothingWithoutACommonKey) {
  ScratchRegistryKey scratch;
  const std::string common = scratch.Join("Office\\15.0\\Common");
  EXPECT_EQ(0, SetDisableHyperlinkWarning(nullptr));
  EXPECT_EQ(0, SetDisableHyperlinkWarning(""));
  // This path is well formed but was never created, so the 0 must come from the absent Common key
  // and not from a bad argument.
  EXPECT_EQ(0, SetDisableHyperlinkWarning(common.c_str()));
  // Looking at the topmost missing ancestor shows that not even a part of the path was created.
  EXPECT_FALSE(RawKeyExists(scratch.Join("Office")));
  EXPECT_TRUE(RawSnapshot(scratch.path()).empty());
}

TEST(SetDisableHyperlinkWarningWin32Test, CreatesTheSecurityKeyUnderAnExistingCommonKey) {
  ScratchRegistryKey scratch;
  const std::string common = scratch.Join("Office\\14.0\\Common");
  // Only Common is made here, so the call itself has to add Security below it.
  RawCreateKey(common);
  EXPECT_EQ(1, SetDisableHyperlinkWarning(common.c_str()));
  const RegistrySnapshot security = RawSnapshot(common + "\\Security");
  ASSERT_EQ(1u, security.size());
  EXPECT_TRUE(kDisabled == security.at("DisableHyperlinkWarning"));
  // The setting belongs in Security alone; Common must gain no value of its own.
  EXPECT_TRUE(RawSnapshot(common).empty());
}

// A value that stands in Security before the call. The data is a std::string because it may hold
// zero bytes, as "1\0"s does with its two bytes.
struct ExistingCase {
  const char* name;
  DWORD type;
  std::string bytes;
};

// Whatever stands under the name (in any letter case) becomes the DWORD 1; the key's other values
// are left byte for byte, and a second call changes nothing.
TEST(SetDisableHyperlinkWarningWin32Test, ReplacesAnExistingValueAndLeavesTheRest) {
  const ExistingCase cases[] = {
      {"DisableHyperlinkWarning", REG_DWORD, "\x00\x00\x00\x00"s},
      {"DisableHyperlinkWarning", REG_DWORD, "\x01\x00\x00\x00"s},
      {"DisableHyperlinkWarning", REG_SZ, "1\0"s},
      {"disablehyperlinkwarning", REG_DWORD, "\x00\x00\x00\x00"s},
      {"DISABLEHYPERLINKWARNING", REG_BINARY, "\x01"s},
      {"DisableHyperlinkWarning", REG_EXPAND_SZ, "%X%\0"s},
  };
  for (const ExistingCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " type " + std::to_string(c.type));
    ScratchRegistryKey scratch;
    const std::string common = scratch.Join("Office\\12.0\\Common");
    const std::string security = common + "\\Security";
    RawCreateKey(security);
    RawPutValue(security, c.name, c.type, c.bytes);
    // Values that loading caches and that a write-back would change.
    RawPutValue(security, "Text", REG_SZ, "abc\0def\0"s);
    // Two bytes under a type that normally has four. Writing it back as a full number would give
    // 02 00 00 00 and fail the comparison below.
    RawPutValue(security, "ShortNumber", REG_DWORD, "\x02\x00"s);

    EXPECT_EQ(1, SetDisableHyperlinkWarning(common.c_str()));
    const RegistrySnapshot first = RawSnapshot(security);
    // Text, ShortNumber and the setting make three; the old value must be replaced, not joined by
    // a second entry.
    ASSERT_EQ(3u, first.size());
    EXPECT_TRUE((RawRegistryValue{REG_SZ, Bytes("abc\0def\0"s)}) == first.at("Text"));
    EXPECT_TRUE((RawRegistryValue{REG_DWORD, Bytes("\x02\x00"s)}) == first.at("ShortNumber"));
    // Read through the API because the registry finds value names in any letter case, while the
    // stored spelling may still be that of the case, such as "disablehyperlinkwarning".
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_CURRENT_USER, security.c_str(), 0, KEY_QUERY_VALUE, &key));
    // size goes in as the capacity of data and comes back as the length stored, so the 4 expected
    // below proves a whole DWORD.
    DWORD type = REG_NONE, data = 0, size = sizeof data;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "DisableHyperlinkWarning", nullptr, &type,
                                              reinterpret_cast<BYTE*>(&data), &size));
    RegCloseKey(key);
    EXPECT_EQ(static_cast<DWORD>(REG_DWORD), type);
    EXPECT_EQ(4u, size);
    EXPECT_EQ(1u, data);

    EXPECT_EQ(1, SetDisableHyperlinkWarning(common.c_str()));
    EXPECT_TRUE(first == RawSnapshot(security));
  }
}

}  // namespace
