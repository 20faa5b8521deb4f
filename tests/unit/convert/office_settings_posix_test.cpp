/*
 * Checks that SetDisableHyperlinkWarning returns 0 where there is no registry, for null, empty and
 * plausible Office paths alike, and that asking leaves no key behind.
 */
#include <gtest/gtest.h>

#include "convert/office_settings.h"
#include "util/registry.h"

namespace {

// Without a registry no Office key exists, so the setting is never applied anywhere.
TEST(SetDisableHyperlinkWarningTest, FindsNoOfficeKeyWithoutARegistry) {
  const char* paths[] = {nullptr, "", "Software\\Microsoft\\Office\\12.0\\Common",
                         "Software\\Microsoft\\Office\\14.0\\Common",
                         "Software\\Microsoft\\Office\\15.0\\Common"};
  for (const char* path : paths) {
    EXPECT_EQ(0, SetDisableHyperlinkWarning(path)) << (path ? path : "(null)");
    if (path) {
      EXPECT_FALSE(RegistryKeyExists(path, kRegistryCurrentUser)) << path;
    }
  }
  // Even with CreateIfMissing and write access requested, the open must fail and leave the handle
  // null.
  RegistryKey key(RegistryKey::CreateIfMissing);
  EXPECT_FALSE(key.OpenKey("Software", kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false));
  EXPECT_EQ(nullptr, key.handle());
}

}  // namespace
