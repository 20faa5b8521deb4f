/*
 * Checks the parts of the automation layer that need no presentation application: the error
 * classes with their message buffers, the system text for a code, and the factory that creates the
 * application. The message tests share one contract, in which text is cut to the capacity,
 * terminated, and reported as false if nothing could be delivered. The factory test swaps in its
 * own function and puts the former one back.
 */
#include "convert/automation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "unit/convert/fake_automation.h"
#include "unit/test_support.h"
#include "util/paths.h"

namespace {

struct MessageCase {
  std::string text;
  unsigned capacity;
  bool expectedResult;
  std::string expectedBuffer;
};

TEST(AutomationErrorTest, DispatchMessageIsCutToCapacityAndAlwaysTerminated) {
  const MessageCase cases[] = {
      {"Cannot open file.", 512, true, "Cannot open file."},
      {"Cannot open file.", 18, true, "Cannot open file."},  // exactly fits with its terminator
      {"Cannot open file.", 17, true, "Cannot open file"},
      {"Cannot open file.", 2, true, "C"},
      {"Cannot open file.", 1, false, ""},
      {"", 512, false, ""},
  };
  for (const MessageCase& c : cases) {
    SCOPED_TRACE(c.text + " / " + std::to_string(c.capacity));
    // The buffer is larger than the greatest capacity in the table, so the byte just past the
    // capacity can be inspected for each row.
    char buffer[600];
    std::memset(buffer, 'x', sizeof buffer);
    // A value other than 0 shows that the call really writes the help context, even when it
    // returns false.
    unsigned helpContext = 77;
    COleDispatchException error(c.text, 0x80004005L, "Source");
    EXPECT_EQ(c.expectedResult, error.GetErrorMessage(buffer, c.capacity, &helpContext));
    EXPECT_EQ(c.expectedBuffer, std::string(buffer));
    EXPECT_EQ('x', buffer[c.capacity]) << "wrote past the capacity";
    EXPECT_EQ(0u, helpContext);
  }
}

TEST(AutomationErrorTest, ZeroCapacityTouchesNothing) {
  char buffer[4] = {'x', 'x', 'x', '\0'};
  EXPECT_FALSE(COleDispatchException("text").GetErrorMessage(buffer, 0));
  EXPECT_FALSE(COleException(0x80004005L).GetErrorMessage(buffer, 0));
  EXPECT_STREQ("xxx", buffer);
}

TEST(AutomationErrorTest, OleExceptionCarriesTheSystemTextForItsCode) {
  // The casts matter where long has 32 bits: there these codes do not fit as positive numbers and
  // become negative, as HRESULT failures are.
  for (long code : {static_cast<long>(0x80004005), static_cast<long>(0x80070002)}) {
    std::string expected = SystemErrorText(code);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE('\n', expected.back());
    EXPECT_NE('\r', expected.back());
    char buffer[512];
    ASSERT_TRUE(COleException(code).GetErrorMessage(buffer, sizeof buffer, nullptr));
    EXPECT_EQ(expected, buffer);
    // Six bytes leave room for five characters and the terminator.
    char small[6];
    ASSERT_TRUE(COleException(code).GetErrorMessage(small, sizeof small));
    EXPECT_EQ(expected.substr(0, 5), small);
  }
}

#ifndef _WIN32
TEST(AutomationErrorTest, PosixSystemTextNamesTheCode) {
  EXPECT_EQ("HRESULT 0x80004005", SystemErrorText(static_cast<long>(0x80004005)));
  EXPECT_EQ("HRESULT 0x00000001", SystemErrorText(1));
}

// The LibreOffice application needs its helper slidarex-office beside the program; the test program
// has none beside it, so creation fails instead of starting something else.
TEST(AutomationFactoryTest, WithoutTheHelperBesideTheProgramNoApplicationIsCreated) {
  const std::string beside = TestBinaryPath().substr(0, TestBinaryPath().rfind('/') + 1) + "slidarex-office";
  ASSERT_EQ(kPathMissing, GetPathKind(beside.c_str())) << beside;
  EXPECT_EQ(nullptr, CreatePresentationApplication("PowerPoint.Application"));
}
#endif

TEST(AutomationFactoryTest, FactoryReceivesTheNameAndIsRestored) {
  std::vector<std::string> asked;
  PresentationApplicationFactory previous = SetPresentationApplicationFactory([&](const char* progId) {
    // Recording the names shows that empty and null names are turned away before the factory is
    // asked: three creations below leave a single entry.
    asked.push_back(progId);
    return std::unique_ptr<PresentationApplication>();
  });
  EXPECT_EQ(nullptr, CreatePresentationApplication("PowerPoint.Application"));
  EXPECT_EQ(nullptr, CreatePresentationApplication(""));
  EXPECT_EQ(nullptr, CreatePresentationApplication(nullptr));
  EXPECT_EQ(std::vector<std::string>{"PowerPoint.Application"}, asked);
  // Setting a factory hands back the one it replaces. The lambda captures a local by reference, so
  // it must be taken out before the test ends.
  PresentationApplicationFactory mine = SetPresentationApplicationFactory(previous);
  EXPECT_TRUE(mine);
  EXPECT_FALSE(previous);
}

}  // namespace
