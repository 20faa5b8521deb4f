/*
 * Covers two steps in preparing a LibreOffice profile: reading the installed version out of the
 * registry XML, and writing that version into the settings of a new profile. The registry cases
 * are small documents built by a helper, each with one trait that a plain text search would get
 * wrong.
 */
#include <gtest/gtest.h>

#include <string>

#include "profile/office_profile.h"

// A registry as LibreOffice's main.xcd is laid out: its own attributes in its namespace, its elements
// below the root in none.
std::string Registry(const std::string& body, const char* prefix = "oor") {
  // The prefix is a parameter because the namespace, not the prefix, decides whether a name
  // attribute counts; the body has to use the same prefix.
  return std::string("<") + prefix + ":data xmlns:" + prefix + "=\"http://openoffice.org/2001/registry\">" +
         body + "</" + prefix + ":data>";
}

TEST(OfficeProfileTest, TheInstalledVersionIsTheValueNotTheDeclaration) {
  const struct {
    const char* name;
    std::string xcd;
    const char* version;
  } cases[] = {
      {"declaration, then another prop, then the value",
       Registry("<prop oor:name=\"ooSetupVersion\" oor:type=\"xs:string\" oor:nillable=\"false\"/>"
                "<prop oor:name=\"ooSetupVersionAboutBox\"><value>7.4.7.2</value></prop>"
                "<prop oor:name=\"ooSetupVersion\"><value>7.4</value></prop>"),
       "7.4"},
      {"not a version", Registry("<prop oor:name=\"ooSetupVersion\"><value>7.4\"/><x/></value></prop>"), ""},
      {"no registry", "no registry", ""},
      {"an empty value in the declaration",
       Registry("<prop oor:name=\"ooSetupVersion\"><value/></prop><prop oor:name=\"ooSetupVersion\"><value>"
                "24.2</value></prop>"),
       "24.2"},
      {"another prefix", Registry("<prop r:name=\"ooSetupVersion\"><value>7.5</value></prop>", "r"), "7.5"},
      {"a name in another namespace",
       "<r xmlns:oor=\"urn:other\"><prop oor:name=\"ooSetupVersion\"><value>7.5"
       "</value></prop></r>",
       ""},
      {"a comment and CDATA",
       Registry("<!-- <prop oor:name=\"ooSetupVersion\"><value>6.0</value></prop> -->"
                "<prop oor:name=\"ooSetupVersion\"><value><![CDATA[7.]]>&#54;</value></prop>"),
       "7.6"},
  };
  // A declaration without a value, or with an empty one, is passed over for a later prop of the
  // same name. The value's text is joined across CDATA and references, "7." and "&#54;" giving
  // 7.6, and text that is no version gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(c.version, SetupVersionFromRegistry(c.xcd)) << c.name;
}

TEST(OfficeProfileTest, TheSettingsNameTheVersionAsTheLastOneRun) {
  const std::string text = ProfileSettingsText("7.4");
  EXPECT_NE(std::string::npos,
            text.find("<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                      "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4</value>"));
  // Position 0 matters: an XML declaration is allowed only at the very start of a document.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "));
}
