#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "profile/profile_cache.h"
#include "unit/test_support.h"

TEST(ProfileCacheTest, TheCacheFolderFollowsTheUsersSettings) {
  struct Case {
    const char* xdgCache;
    const char* home;
    const char* folder;
  } cases[] = {
      {"/c", "/h", "/c/slidarex"},
      {nullptr, "/h", "/h/.cache/slidarex"},
      {"relative", "/h", "/h/.cache/slidarex"},  // a relative setting is ignored, as the standard says
      {nullptr, "relative", ""},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    ScopedEnv cache("XDG_CACHE_HOME", c.xdgCache), home("HOME", c.home);
    EXPECT_EQ(c.folder, ProfileCacheFolder())
        << (c.xdgCache ? c.xdgCache : "-") << " " << (c.home ? c.home : "-");
  }
}

TEST(ProfileCacheTest, OneNamePerInstallation) {
  const std::string name = ProfileCacheName("/usr/lib/libreoffice/program", "40(Build:2)");
  EXPECT_EQ(name, ProfileCacheName("/usr/lib/libreoffice/program", "40(Build:2)"));
  EXPECT_NE(name, ProfileCacheName("/usr/lib/libreoffice/program", "41(Build:1)"));
  EXPECT_NE(name, ProfileCacheName("/opt/libreoffice7.6/program", "40(Build:2)"));
  ASSERT_EQ(std::string("office-profile-").size() + 16, name.size());
  EXPECT_EQ(std::string::npos, name.find_first_not_of("0123456789abcdef", 15)) << name;
}

// What is kept and copied: folders and regular files only, never what a link points at, and only a
// profile that LibreOffice set up.
TEST(ProfileCacheTest, KeepsAndCopiesOnlyAWholeProfileAndNoLinks) {
  ScratchDir scratch;
  const std::string user = scratch.Join("user"), secret = scratch.Join("secret.txt");
  MakeDirectory(user);
  MakeDirectory(user + "/config");
  WriteTextFile(user + "/config/a.xml", "<a/>");
  WriteTextFile(secret, "private");
  ASSERT_EQ(0, symlink(secret.c_str(), (user + "/link").c_str()));
  ProfileCache cache(scratch.Join("cache"), "office-profile-0123456789abcdef");

  cache.Keep(user);  // no settings file yet: not a profile LibreOffice set up
  EXPECT_FALSE(PathExists(cache.Path()));
  WriteTextFile(user + "/registrymodifications.xcu", "<item><prop oor:name=\"ooSetupLastVersion\"/></item>");
  cache.Keep(user);
  ASSERT_TRUE(PathExists(cache.Path() + "/config/a.xml"));
  EXPECT_FALSE(PathExists(cache.Path() + "/link"));

  const std::string copy = scratch.Join("copy");
  MakeDirectory(copy);
  ASSERT_TRUE(cache.CopyInto(copy));
  EXPECT_EQ("<a/>", ReadTextFile(copy + "/config/a.xml"));
  EXPECT_FALSE(PathExists(copy + "/link"));

  // A kept profile whose settings went missing is not copied, and the next Keep replaces it.
  unlink((cache.Path() + "/registrymodifications.xcu").c_str());
  const std::string second = scratch.Join("second");
  MakeDirectory(second);
  EXPECT_FALSE(cache.CopyInto(second));
  cache.Keep(user);
  EXPECT_TRUE(cache.CopyInto(second));

  cache.Forget();
  EXPECT_FALSE(PathExists(cache.Path()));
  EXPECT_EQ(scratch.Join("cache") + "/registry.bin", cache.FilePath("registry.bin"));
  // Nowhere to keep it: nothing happens.
  ProfileCache nowhere(secret + "/cache", "office-profile-0123456789abcdef");
  nowhere.Keep(user);
  EXPECT_EQ("", nowhere.FilePath("registry.bin"));
  EXPECT_EQ("private", ReadTextFile(secret));
}
