// The COM implementation of the automation surface, driven against the stand-in presentation
// application (tests/standin) through the real COM path: CLSIDFromProgID, CoCreateInstance, OleRun,
// IDispatch::Invoke across processes. The stand-in is scripted through environment variables, which
// reach it because it starts with this process's environment.
//
// Suites named PowerPnt* start or end processes named POWERPNT.EXE; they never run side by side.
#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "convert/automation.h"
#include "unit/test_support.h"

namespace {

std::vector<std::string> ReadLines(const std::string& path) {
  std::istringstream text(ReadTextFile(path));
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

const char* const kScriptVariables[] = {
    "SLIDAREX_STANDIN_BUILD",    "SLIDAREX_STANDIN_VERSION", "SLIDAREX_STANDIN_OS",
    "SLIDAREX_STANDIN_STATUSES", "SLIDAREX_STANDIN_SAVE",    "SLIDAREX_STANDIN_EXCEPTION",
    "SLIDAREX_STANDIN_HRESULT",  "SLIDAREX_STANDIN_DELAY",   "SLIDAREX_STANDIN_EXIT",
};

class PowerPntAutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    for (const char* name : kScriptVariables) cleared_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
    log_ = std::make_unique<ScopedEnv>("SLIDAREX_STANDIN_LOG", logPath().c_str());
    input_ = dir_.Join("deck.pptx");
    WriteTextFile(input_, "deck");
  }
  // Runs after the test body's locals are gone, so the interface pointers they held are released
  // while COM is still initialised. A pointer kept as a fixture member would outlive this call.
  void TearDown() override { CoUninitialize(); }

  std::string logPath() const { return dir_.Join("standin.log"); }

  // Reports a failed creation but still returns the null pointer, so callers follow it with
  // ASSERT_NE before using the object.
  std::unique_ptr<PresentationApplication> Create() {
    std::unique_ptr<PresentationApplication> application =
        CreatePresentationApplication("PowerPoint.Application");
    EXPECT_NE(nullptr, application) << "is the stand-in registered in this prefix?";
    return application;
  }

  ScratchDir dir_;
  std::string input_;
  std::vector<std::unique_ptr<ScopedEnv>> cleared_;
  std::unique_ptr<ScopedEnv> log_;
};

TEST_F(PowerPntAutomationTest, DrivesTheWholeSequence) {
  ScopedEnv build("SLIDAREX_STANDIN_BUILD", "16.0.1234");
  ScopedEnv version("SLIDAREX_STANDIN_VERSION", "16.0 Caf\xE9");  // an ANSI character both ways
  ScopedEnv os("SLIDAREX_STANDIN_OS", "Windows NT 10.00");
  ScopedEnv statuses("SLIDAREX_STANDIN_STATUSES", "1,2,1,3");
  std::string output = dir_.Join("out video.wmv");
  std::vector<int> seen;
  {
    // This scope ends before the log is read, so that "~Application" has been written by then. The
    // inner scope does the same for the documents, which must be released before Quit. Locals go
    // in reverse order of declaration, hence "~Presentation" ahead of "~Presentations".
    std::unique_ptr<PresentationApplication> application = Create();
    ASSERT_NE(nullptr, application);
    EXPECT_EQ("16.0.1234", application->GetBuild());
    EXPECT_EQ("16.0 Caf\xE9", application->GetVersion());
    EXPECT_EQ("Windows NT 10.00", application->GetOperatingSystem());
    application->PutVisible(1);
    application->PutDisplayAlerts(0);
    application->PutWindowState(2);
    {
      std::unique_ptr<PresentationDocuments> documents = application->GetPresentations();
      std::unique_ptr<PresentationDocument> document = documents->Open(input_, 1, 1, 0);
      document->SaveAs(output, 37, 0);
      for (int i = 0; i < 5; ++i) seen.push_back(document->GetCreateVideoStatus());
      document->Close();
    }
    application->Quit();
  }
  EXPECT_EQ((std::vector<int>{1, 2, 1, 3, 3}), seen);
  EXPECT_EQ("Slidarex stand-in output\nformat: 37\nsource: " + input_ + "\n", ReadTextFile(output));
  std::vector<std::string> expected = {"GetBuild",
                                       "GetVersion",
                                       "GetOperatingSystem",
                                       "PutVisible(1)",
                                       "PutDisplayAlerts(0)",
                                       "PutWindowState(2)",
                                       "GetPresentations",
                                       "Open(" + input_ + ",1,1,0)",
                                       "SaveAs(" + output + ",37,0)"};
  // The five status queries of the loop above are logged one by one.
  expected.insert(expected.end(), 5, "GetCreateVideoStatus");
  expected.insert(expected.end(), {"Close", "~Presentation", "~Presentations", "Quit", "~Application"});
  std::vector<std::string> logged = ReadLines(logPath());
  if (!logged.empty() && logged.back() == "Exit") logged.pop_back();  // the server may have ended already
  EXPECT_EQ(expected, logged);
}

// Every failing call surfaces as the right error class with the right message; the objects made
// before it are still released.
TEST_F(PowerPntAutomationTest, FailuresArriveAsTheirErrorClass) {
  struct Case {
    const char* variable;
    const char* value;
    bool missingInput;
    std::string expectedKind;
    std::string expectedMessage;  // empty: the system's text for expectedCode
    long expectedCode;
  };
  const Case cases[] = {
      {"SLIDAREX_STANDIN_EXCEPTION", "Open=The presentation is damaged.", false, "dispatch",
       "The presentation is damaged.", static_cast<long>(E_FAIL)},
      {nullptr, nullptr, true, "dispatch", "Stand-in: cannot open " + dir_.Join("missing.pptx") + ".",
       static_cast<long>(E_FAIL)},
      {"SLIDAREX_STANDIN_HRESULT", "SaveAs=0x80070005", false, "ole", "", static_cast<long>(0x80070005)},
      {"SLIDAREX_STANDIN_HRESULT", "GetCreateVideoStatus=0x80004005", false, "ole", "",
       static_cast<long>(E_FAIL)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "missing input");
    // A row without a variable still needs a name for ScopedEnv. It uses one that SetUp has
    // already unset and passes null, so nothing is scripted.
    ScopedEnv script(c.variable ? c.variable : "SLIDAREX_STANDIN_EXIT", c.value);
    std::string kind, message;
    long code = 0;
    std::unique_ptr<PresentationApplication> application = Create();
    ASSERT_NE(nullptr, application);
    // The try block holds the documents and the document, so an exception releases them on its way
    // out while the application stays usable for Quit. If no call failed, kind would remain empty
    // and the comparison below would report it.
    try {
      auto documents = application->GetPresentations();
      auto document = documents->Open(c.missingInput ? dir_.Join("missing.pptx") : input_, 1, 1, 0);
      document->SaveAs(dir_.Join("out.pdf"), 32, 0);
      document->GetCreateVideoStatus();
    } catch (const COleDispatchException& e) {
      kind = "dispatch";
      code = e.scode();
      char text[512];
      if (e.GetErrorMessage(text, sizeof text)) message = text;
    } catch (const COleException& e) {
      kind = "ole";
      code = e.hresult();
      char text[512];
      if (e.GetErrorMessage(text, sizeof text)) message = text;
    }
    application->Quit();
    // Released by hand so that "~Application" is in the log before it is read below.
    application.reset();
    EXPECT_EQ(c.expectedKind, kind);
    EXPECT_EQ(c.expectedCode, code);
    std::string expectedMessage =
        c.expectedMessage.empty() ? SystemErrorText(c.expectedCode) : c.expectedMessage;
    EXPECT_FALSE(expectedMessage.empty());
    EXPECT_EQ(expectedMessage, message);
    std::vector<std::string> logged = ReadLines(logPath());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "~Presentations"), logged.end());
    EXPECT_NE(std::find(logged.begin(), logged.end(), "~Application"), logged.end());
    // Removes the log so that the next row cannot find the release entries of this one.
    DeleteFileA(logPath().c_str());
  }
}

// An application that ends in the middle of the work: the next call fails with the system's text,
// and the registration is gone with the process, so the next creation starts a fresh one.
TEST_F(PowerPntAutomationTest, AbruptExitIsAnOleErrorAndLeavesNoStaleRegistration) {
  {
    ScopedEnv exitAt("SLIDAREX_STANDIN_EXIT", "GetCreateVideoStatus=2");
    std::unique_ptr<PresentationApplication> application = Create();
    ASSERT_NE(nullptr, application);
    auto documents = application->GetPresentations();
    auto document = documents->Open(input_, 1, 1, 0);
    EXPECT_EQ(3, document->GetCreateVideoStatus());
    try {
      document->GetCreateVideoStatus();
      // Reached only if the call did not throw. Without it the test would pass even when the ended
      // server seemed to answer.
      ADD_FAILURE() << "the call to an ended server succeeded";
    } catch (const COleException& e) {
      char text[512];
      EXPECT_TRUE(e.GetErrorMessage(text, sizeof text)) << std::hex << e.hresult();
      EXPECT_EQ(SystemErrorText(e.hresult()), text);
    }
    // The application pointer refers to the same ended process, so even Quit fails, with an
    // exception the caller has to expect.
    EXPECT_THROW(application->Quit(), COleException);
  }
  std::unique_ptr<PresentationApplication> fresh = Create();
  ASSERT_NE(nullptr, fresh);
  EXPECT_EQ("16.0.4266.1001", fresh->GetBuild());
  fresh->Quit();
}

// An unregistered name and an empty one both give null instead of an exception.
TEST_F(PowerPntAutomationTest, UnknownClassGivesNoObject) {
  EXPECT_EQ(nullptr, CreatePresentationApplication("Slidarex.NoSuchApplication"));
  EXPECT_EQ(nullptr, CreatePresentationApplication(""));
}

// The stand-in refuses malformed calls, so that a client that builds them wrong fails in tests.
TEST_F(PowerPntAutomationTest, StandInRejectsMalformedCalls) {
  CLSID classId;
  ASSERT_TRUE(SUCCEEDED(CLSIDFromProgID(L"PowerPoint.Application", &classId)));
  // A raw interface pointer, because the test has to build calls that the wrapper classes would
  // not make. It is released by hand at the end.
  IDispatch* application = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(classId, nullptr, CLSCTX_SERVER, IID_IDispatch,
                                         reinterpret_cast<void**>(&application))));
  // One Invoke call with a single thing wrong in it, and the HRESULT that must come back.
  struct Case {
    const char* what;
    DISPID member;
    WORD kind;
    std::vector<VARTYPE> arguments;  // in rgvarg order (last argument first)
    bool named;
    HRESULT expected;
  };
  const Case cases[] = {
      {"get as put", 2013, DISPATCH_PROPERTYPUT, {VT_I4}, true, DISP_E_MEMBERNOTFOUND},
      {"put as method", 2030, DISPATCH_METHOD, {VT_I4}, false, DISP_E_MEMBERNOTFOUND},
      {"put without its name", 2030, DISPATCH_PROPERTYPUT, {VT_I4}, false, DISP_E_PARAMNOTOPTIONAL},
      {"put of a string", 2030, DISPATCH_PROPERTYPUT, {VT_BSTR}, true, DISP_E_TYPEMISMATCH},
      {"get with an argument", 2013, DISPATCH_PROPERTYGET, {VT_I4}, false, DISP_E_BADPARAMCOUNT},
      {"method with a named argument", 2021, DISPATCH_METHOD, {VT_I4}, true, DISP_E_NONAMEDARGS},
      {"unknown member", 4242, DISPATCH_METHOD, {}, false, DISP_E_MEMBERNOTFOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sized once and not changed afterwards, so the pointer passed to Invoke through DISPPARAMS
    // stays valid.
    std::vector<VARIANT> arguments(c.arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
      VariantInit(&arguments[i]);
      arguments[i].vt = c.arguments[i];
      // A BSTR has to come from SysAllocString, since VariantClear below frees it with the
      // matching call.
      if (c.arguments[i] == VT_BSTR) arguments[i].bstrVal = SysAllocString(L"1");
    }
    // Automation requires a property put to label its new value with DISPID_PROPERTYPUT. The row
    // "put without its name" leaves the label out, and "method with a named argument" adds it
    // where none is allowed.
    DISPID putName = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {arguments.empty() ? nullptr : arguments.data(), c.named ? &putName : nullptr,
                             static_cast<UINT>(arguments.size()), c.named ? 1u : 0u};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO info = {};
    UINT argumentError = 0;
    EXPECT_EQ(c.expected, application->Invoke(c.member, IID_NULL, 0, c.kind, &parameters, &result, &info,
                                              &argumentError));
    VariantClear(&result);
    // The caller of Invoke keeps ownership of the arguments, so they are cleared here whatever the
    // call returned.
    for (VARIANT& argument : arguments) VariantClear(&argument);
  }
  // Open with its arguments in call order instead of reversed: the path sits where an I4 belongs.
  VARIANT result;
  VariantInit(&result);
  DISPPARAMS none = {};
  ASSERT_EQ(S_OK,
            application->Invoke(2001, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
  // Takes over the reference held in result. It is given back by documents->Release() below, so
  // result itself must not be cleared as well.
  IDispatch* documents = result.pdispVal;
  VARIANT open[4];
  for (VARIANT& argument : open) {
    VariantInit(&argument);
    argument.vt = VT_I4;
  }
  // Automation stores arguments last to first, so a correct call would have the path in open[3].
  // Here it is in open[0], and open[3] holds a number.
  open[0].vt = VT_BSTR;
  open[0].bstrVal = SysAllocString(L"deck.pptx");
  DISPPARAMS openParameters = {open, nullptr, 4, 0};
  // Starts at a value that is no index into four arguments, so the 3 expected below must have been
  // written by the call. It is a position in the stored array: open[3] is the first parameter,
  // where the path belongs.
  UINT argumentError = 99;
  VARIANT document;
  VariantInit(&document);
  EXPECT_EQ(DISP_E_TYPEMISMATCH, documents->Invoke(2004, IID_NULL, 0, DISPATCH_METHOD, &openParameters,
                                                   &document, nullptr, &argumentError));
  EXPECT_EQ(3u, argumentError);
  // Of the four arguments this one alone owns memory; the others are plain integers.
  VariantClear(&open[0]);
  VariantClear(&document);
  documents->Release();
  application->Invoke(2021, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
  application->Release();
}

}  // namespace
