#include "util/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct SplitCase {
  std::string block;  // the bytes of the REG_MULTI_SZ data, NULs included
  std::vector<std::string> members;
};

TEST(SplitMultiStringTest, TakesMembersUpToTheFinalNul) {
  using std::string_literals::operator""s;
  const SplitCase cases[] = {
      {"a\0b\0\0"s, {"a", "b"}},
      {"a\0\0b\0\0"s, {"a", "", "b"}},
      {"a\0\0"s, {"a"}},
      {"one\0two\0three\0\0"s, {"one", "two", "three"}},
      // Without a final NUL the last member is dropped rather than read past the block.
      {"a\0b"s, {"a"}},
      {"a\0bc"s, {"a"}},
      {"abc"s, {}},
      {"\0\0\0"s, {"", ""}},
      // Two bytes or less hold no member.
      {"a\0"s, {}},
      {"\0\0"s, {}},
      {"\0"s, {}},
      {""s, {}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(c.members, SplitMultiString(c.block.data(), c.block.size())) << testing::PrintToString(c.block);
  }
  EXPECT_TRUE(SplitMultiString(nullptr, 5).empty());
}

TEST(RegistryValueTest, FindOrAddIgnoresCaseAndCutsLongNames) {
  RegistryKey key(0);
  RegistryValue* lower = key.FindOrAddValue("disablehyperlinkwarning");
  EXPECT_EQ(lower, key.FindOrAddValue("DisableHyperlinkWarning"));
  EXPECT_STREQ("disablehyperlinkwarning", lower->valueName());
  EXPECT_EQ(&key, lower->ownerKey());

  RegistryValue* other = key.FindOrAddValue("Other");
  EXPECT_NE(lower, other);
  ASSERT_EQ(2u, key.values().size());
  EXPECT_EQ(lower, key.values()[0].get());
  EXPECT_EQ(other, key.values()[1].get());

  const std::string longName(3000, 'n');
  RegistryValue* cut = key.FindOrAddValue(longName.c_str());
  EXPECT_EQ(std::string(2047, 'n'), cut->valueName());
  EXPECT_EQ(3u, key.values().size());

  RegistryValue fresh(&key);
  EXPECT_EQ(kRegNone, fresh.valueType());
  EXPECT_FALSE(fresh.assigned());
  EXPECT_EQ(0u, fresh.dwordValue());
  EXPECT_EQ(nullptr, fresh.stringBuffer());
}

// A key that was never opened writes nothing, but each setter still fills its cache.
TEST(RegistryValueTest, SettersFillTheirOwnCacheOnly) {
  RegistryKey key(0);
  RegistryValue* value = key.FindOrAddValue("v");

  value->SetBinary("xyz", 0);
  EXPECT_EQ(kRegNone, value->valueType());
  EXPECT_FALSE(value->assigned());
  EXPECT_TRUE(value->binaryData().empty());

  const std::string longText(3000, 't');
  EXPECT_EQ(value, value->SetString(longText.c_str()));
  EXPECT_EQ(kRegSz, value->valueType());
  EXPECT_TRUE(value->assigned());
  EXPECT_EQ(std::string(2047, 't'), value->stringBuffer());

  EXPECT_EQ(value, value->SetDword(0x01020304u));
  EXPECT_EQ(kRegDword, value->valueType());
  EXPECT_EQ(0x01020304u, value->dwordValue());
  EXPECT_EQ(std::string(2047, 't'), value->stringBuffer());

  value->SetBinary("\x01\x02\x03", 3);
  EXPECT_EQ(kRegBinary, value->valueType());
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3}), value->binaryData());
  // The cache may be handed back to its own setter.
  value->SetBinary(value->binaryData().data(), 2);
  EXPECT_EQ((std::vector<std::uint8_t>{1, 2}), value->binaryData());

  value->SetMultiString("a\0b\0", 5, false);
  EXPECT_EQ(kRegMultiSz, value->valueType());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), value->strings());

  value->SetDword(9);
  value->SetMultiString("c\0\0", 3, true);
  EXPECT_EQ(kRegDword, value->valueType());
  EXPECT_EQ((std::vector<std::string>{"a", "b"}), value->strings());
  EXPECT_EQ(9u, value->dwordValue());
}

// A first open remembers the path and root before it tries the key: the same path in another letter
// case keeps the cached entries, another path drops them. The paths here name no key.
TEST(RegistryKeyTest, FirstOpenKeepsEntriesOnlyForTheSamePath) {
  const char* path = "Software\\Slidarex Missing Key\\A";
  RegistryKey key(0);
  EXPECT_FALSE(key.OpenKey(path, kRegistryCurrentUser, kKeyQueryValue, false));
  EXPECT_STREQ(path, key.subKeyPath());
  EXPECT_EQ(kRegistryCurrentUser, key.root());
  EXPECT_EQ(nullptr, key.handle());
  key.FindOrAddValue("kept");

  EXPECT_FALSE(key.OpenKey("SOFTWARE\\slidarex missing key\\a", nullptr, kKeyQueryValue, false));
  EXPECT_EQ(1u, key.values().size());
  EXPECT_STREQ(path, key.subKeyPath());
  EXPECT_EQ(nullptr, key.root());

  // A reopen touches neither the stored path nor the list.
  EXPECT_FALSE(key.OpenKey("Software\\Slidarex Missing Key\\B", kRegistryCurrentUser, kKeyQueryValue, true));
  EXPECT_EQ(1u, key.values().size());
  EXPECT_STREQ(path, key.subKeyPath());

  EXPECT_FALSE(key.OpenKey("Software\\Slidarex Missing Key\\B", kRegistryCurrentUser, kKeyQueryValue, false));
  EXPECT_TRUE(key.values().empty());
  EXPECT_STREQ("Software\\Slidarex Missing Key\\B", key.subKeyPath());

  EXPECT_FALSE(key.OpenKey(nullptr, kRegistryCurrentUser, kKeyQueryValue, false));
  EXPECT_FALSE(RegistryKeyExists(nullptr, kRegistryCurrentUser));
  EXPECT_FALSE(RegistryKeyExists(path, kRegistryCurrentUser));

  // A transient key that was never opened has nothing to reopen; its setters only cache.
  RegistryKey transient(RegistryKey::Transient | RegistryKey::CreateIfMissing);
  EXPECT_FALSE(transient.EnsureOpen(kKeySetValue));
  EXPECT_EQ(7u, transient.FindOrAddValue("v")->SetDword(7)->dwordValue());
  EXPECT_EQ(nullptr, transient.handle());
}

}  // namespace
