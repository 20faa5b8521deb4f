/*
 * Checks that the installed version is read from the property's value in the registry text, and
 * that the generated profile settings carry that version.
 */
#include "uno/office_profile.h"

#include <gtest/gtest.h>

TEST(OfficeProfileTest, TheInstalledVersionIsTheValueNotTheDeclaration) {
  const std::string xcd =
      "<prop oor:name=\"ooSetupVersion\" oor:type=\"xs:string\" oor:nillable=\"false\"/>"
      "<prop oor:name=\"ooSetupVersionAboutBox\"><value>7.4.7.2</value></prop>"
      "<prop oor:name=\"ooSetupVersion\"><value>7.4</value></prop>";
  EXPECT_EQ("7.4", SetupVersionFromRegistry(xcd));
  // A value with markup inside is refused as a whole, not cut down to 7.4.
  EXPECT_EQ("",
            SetupVersionFromRegistry("<prop oor:name=\"ooSetupVersion\"><value>7.4\"/><x/></value></prop>"));
  EXPECT_EQ("", SetupVersionFromRegistry("no registry"));
}

TEST(OfficeProfileTest, TheSettingsNameTheVersionAsTheLastOneRun) {
  const std::string text = ProfileSettingsText("7.4");
  EXPECT_NE(std::string::npos,
            text.find("<item oor:path=\"/org.openoffice.Setup/Product\"><prop "
                      "oor:name=\"ooSetupLastVersion\" oor:op=\"fuse\"><value>7.4</value>"));
  // Position 0 means that nothing precedes the XML declaration.
  EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<oor:items "));
}
