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
    char buffer[600];
    std::memset(buffer, 'x', sizeof buffer);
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
  for (long code : {static_cast<long>(0x80004005), static_cast<long>(0x80070002)}) {
    std::string expected = SystemErrorText(code);
    ASSERT_FALSE(expected.empty());
    EXPECT_NE('\n', expected.back());
    EXPECT_NE('\r', expected.back());
    char buffer[512];
    ASSERT_TRUE(COleException(code).GetErrorMessage(buffer, sizeof buffer, nullptr));
    EXPECT_EQ(expected, buffer);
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
    asked.push_back(progId);
    return std::unique_ptr<PresentationApplication>();
  });
  EXPECT_EQ(nullptr, CreatePresentationApplication("PowerPoint.Application"));
  EXPECT_EQ(nullptr, CreatePresentationApplication(""));
  EXPECT_EQ(nullptr, CreatePresentationApplication(nullptr));
  EXPECT_EQ(std::vector<std::string>{"PowerPoint.Application"}, asked);
  PresentationApplicationFactory mine = SetPresentationApplicationFactory(previous);
  EXPECT_TRUE(mine);
  EXPECT_FALSE(previous);
}

// The sequence a conversion makes, through the fake, records every call and every release in order.
TEST(FakeAutomationTest, RecordsCallsAndReleasesInOrder) {
  ScratchDir dir;
  std::string out = dir.Join("out.wmv");
  FakeAutomation fake;
  fake.SetTexts("b", "v", "os");
  fake.SetStatuses({1, 2, 3});
  {
    std::unique_ptr<PresentationApplication> app = CreatePresentationApplication("PowerPoint.Application");
    ASSERT_NE(nullptr, app);
    EXPECT_EQ("b", app->GetBuild());
    EXPECT_EQ("v", app->GetVersion());
    EXPECT_EQ("os", app->GetOperatingSystem());
    app->PutVisible(1);
    app->PutDisplayAlerts(0);
    app->PutWindowState(2);
    {
      std::unique_ptr<PresentationDocuments> documents = app->GetPresentations();
      std::unique_ptr<PresentationDocument> document = documents->Open("in.pptx", 1, 1, 0);
      document->SaveAs(out, 37, 0);
      std::vector<int> statuses;
      for (int i = 0; i < 5; ++i) statuses.push_back(document->GetCreateVideoStatus());
      EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 3}), statuses);
      document->Close();
      EXPECT_EQ(3, fake.liveObjects());
    }
    app->Quit();
  }
  EXPECT_EQ(0, fake.liveObjects());
  std::vector<std::string> expected = {"Create(PowerPoint.Application)",
                                       "GetBuild",
                                       "GetVersion",
                                       "GetOperatingSystem",
                                       "PutVisible(1)",
                                       "PutDisplayAlerts(0)",
                                       "PutWindowState(2)",
                                       "GetPresentations",
                                       "Open(in.pptx,1,1,0)",
                                       "SaveAs(" + out + ",37,0)"};
  expected.insert(expected.end(), 5, "GetCreateVideoStatus");
  expected.insert(expected.end(), {"Close", "~Document", "~Documents", "Quit", "~Application"});
  EXPECT_EQ(expected, fake.calls());
  EXPECT_EQ("fake output: format 37\n", ReadTextFile(out));
}

TEST(FakeAutomationTest, SaveWritesOnlyWhenScripted) {
  ScratchDir dir;
  FakeAutomation fake;
  fake.SetSaveWritesFile(false);
  auto app = fake.CreateApplication("PowerPoint.Application");
  auto document = app->GetPresentations()->Open("in.pptx", 1, 1, 0);
  document->SaveAs(dir.Join("out.pdf"), 32, 0);
  EXPECT_FALSE(PathExists(dir.Join("out.pdf")));
  EXPECT_EQ(3, document->GetCreateVideoStatus());
}

TEST(FakeAutomationTest, FailedCreationGivesNoObject) {
  FakeAutomation fake;
  fake.FailCreation();
  EXPECT_EQ(nullptr, CreatePresentationApplication("PowerPoint.Application"));
  EXPECT_EQ(std::vector<std::string>{"Create(PowerPoint.Application)"}, fake.calls());
}

// The last call that does not release an object.
std::string LastCall(const std::vector<std::string>& calls) {
  for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
    if ((*it)[0] != '~') return *it;
  }
  return std::string();
}

TEST(FakeAutomationTest, ScriptedFailuresThrowTheChosenErrorAtTheChosenCall) {
  struct Case {
    FakeFailure failure;
    std::string expectedCaught;
    std::string expectedLastCall;
  };
  const long accessDenied = static_cast<long>(0x80070005);
  const Case cases[] = {
      {{"Open", FakeError::kDispatch, "Cannot open in.pptx."},
       "dispatch:Cannot open in.pptx.",
       "Open(in.pptx,1,1,0)"},
      {{"SaveAs", FakeError::kOle, "", accessDenied},
       "ole:" + SystemErrorText(accessDenied),
       "SaveAs(out.pdf,32,0)"},
      {{"GetCreateVideoStatus", FakeError::kForeign, "boom", 0, 2}, "foreign:boom", "GetCreateVideoStatus"},
      {{"Quit", FakeError::kDispatch, "busy"}, "dispatch:busy", "Quit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure.call);
    FakeAutomation fake;
    fake.SetSaveWritesFile(false);
    fake.ThrowAt(c.failure);
    std::string caught;
    try {
      auto app = CreatePresentationApplication("PowerPoint.Application");
      {
        auto documents = app->GetPresentations();
        auto document = documents->Open("in.pptx", 1, 1, 0);
        document->SaveAs("out.pdf", 32, 0);
        document->GetCreateVideoStatus();
        document->GetCreateVideoStatus();
        document->Close();
      }
      app->Quit();
    } catch (const COleDispatchException& e) {
      caught = "dispatch:" + e.description();
    } catch (const COleException& e) {
      char text[512];
      caught = "ole:" + std::string(e.GetErrorMessage(text, sizeof text) ? text : "?");
    } catch (const std::exception& e) {
      caught = std::string("foreign:") + e.what();
    }
    EXPECT_EQ(c.expectedCaught, caught);
    EXPECT_EQ(c.expectedLastCall, LastCall(fake.calls()));
    EXPECT_EQ(0, fake.liveObjects());
  }
}

}  // namespace
