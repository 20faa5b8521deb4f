// An in-memory presentation application for unit tests. It records every call it receives, in
// order, as text ("GetBuild", "PutVisible(1)", "Open(in.pptx,1,1,0)", "SaveAs(out.pdf,32,0)",
// "GetCreateVideoStatus", "Close", "Quit", and "~Document", "~Documents", "~Application" when an
// object is destroyed), and answers as the test scripted it.
//
// While a FakeAutomation lives, CreatePresentationApplication gives its objects (recorded as
// "Create(<progId>)"); its destructor restores the factory that was set before.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "convert/automation.h"

// What a scripted failure throws.
enum class FakeError {
  kDispatch,  // COleDispatchException: the application's description
  kOle,       // COleException with an HRESULT
  kForeign,   // a std::runtime_error, which is neither
};

struct FakeFailure {
  std::string call;  // the call's recorded name without arguments: "Open", "SaveAs", "Quit", "~Document"
                     // is not a call and cannot fail
  FakeError error = FakeError::kDispatch;
  std::string description = "The fake application failed.";  // kDispatch: description; kForeign: what()
  long hresult = static_cast<long>(0x80004005);              // kOle: the code; kDispatch: the scode
  int occurrence = 1;  // the n-th call of that name throws (1: the first)
};

class FakeAutomation {
 public:
  FakeAutomation();
  ~FakeAutomation();
  FakeAutomation(const FakeAutomation&) = delete;
  FakeAutomation& operator=(const FakeAutomation&) = delete;

  // Scripting. Defaults: texts "16.0.1", "16.0", "Windows (64-bit) NT 10.00"; statuses {3}; SaveAs
  // writes a file; creation succeeds.
  void SetTexts(std::string build, std::string version, std::string operatingSystem);
  // Each GetCreateVideoStatus takes the next value; the last one repeats; none at all gives 3.
  void SetStatuses(std::vector<int> statuses);
  // Whether SaveAs writes a small file at its path ("fake output: format <n>\n"). Off: nothing.
  void SetSaveWritesFile(bool writes);
  void FailCreation();
  void ThrowAt(FakeFailure failure);
  void ThrowAt(const std::string& call, FakeError error) { ThrowAt(FakeFailure{call, error}); }

  // A new application object, as CreatePresentationApplication gives it while this fake lives.
  std::unique_ptr<PresentationApplication> CreateApplication(const char* progId);

  // Every call so far, in order. The objects may outlive the fake; their calls are still recorded.
  const std::vector<std::string>& calls() const;
  // How many objects of the fake are alive now.
  int liveObjects() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  PresentationApplicationFactory previous_;
};
