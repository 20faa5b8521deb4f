#include <fstream>
#include <stdexcept>
#include <utility>

#include "unit/convert/fake_automation.h"

struct FakeAutomation::State {
  std::vector<std::string> calls;
  std::string build = "16.0.1";
  std::string version = "16.0";
  std::string operatingSystem = "Windows (64-bit) NT 10.00";
  std::vector<int> statuses;
  std::size_t statusesTaken = 0;
  bool saveWritesFile = true;
  bool creationFails = false;
  std::vector<FakeFailure> failures;
  int liveObjects = 0;

  // An entry counts when it is the bare name or starts with the name and "(". For "Open", the
  // entry "Open(in.pptx,1,1,0)" matches on its first five characters, while "~Documents" matches
  // no call name.
  int CountOf(const std::string& name) const {
    int count = 0;
    for (const std::string& call : calls) {
      if (call == name || call.compare(0, name.size() + 1, name + "(") == 0) ++count;
    }
    return count;
  }

  // Records the call and throws when the script says so.
  void Record(const std::string& name, const std::string& arguments = std::string()) {
    // Logging comes first, so a call that throws is still in the log and the count includes it:
    // the first "Open" gives occurrence 1.
    calls.push_back(arguments.empty() ? name : name + "(" + arguments + ")");
    int occurrence = CountOf(name);
    for (const FakeFailure& failure : failures) {
      if (failure.call == name && failure.occurrence == occurrence) Throw(failure);
    }
  }

  [[noreturn]] static void Throw(const FakeFailure& failure) {
    switch (failure.error) {
      case FakeError::kDispatch:
        throw COleDispatchException(failure.description, failure.hresult, "Fake");
      case FakeError::kOle:
        throw COleException(failure.hresult);
      // Leaves the switch for the throw below it, so that every path of this [[noreturn]] function
      // ends in an exception.
      case FakeError::kForeign:
        break;
    }
    throw std::runtime_error(failure.description);
  }

  // With {1, 3} the answers are 1, 3, 3 and so on. statusesTaken stops at the list's size, so the
  // index stays in range.
  int NextStatus() {
    if (statuses.empty()) return 3;
    if (statusesTaken < statuses.size()) return statuses[statusesTaken++];
    return statuses.back();
  }
};

namespace {

using State = FakeAutomation::State;

// Counts the object among the living and records its end.
class Tracked {
 public:
  Tracked(std::shared_ptr<State> state, const char* name) : state_(std::move(state)), name_(name) {
    ++state_->liveObjects;
  }
  // Writes to the log directly and not through Record, because a scripted exception must not leave
  // a destructor.
  ~Tracked() {
    --state_->liveObjects;
    state_->calls.push_back(std::string("~") + name_);
  }
  // A copy would lower liveObjects when destroyed without ever having raised it.
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;

 protected:
  std::shared_ptr<State> state_;

 private:
  const char* name_;
};

class FakeDocument : public PresentationDocument, private Tracked {
 public:
  explicit FakeDocument(std::shared_ptr<State> state) : Tracked(std::move(state), "Document") {}

  void SaveAs(const std::string& path, SaveAsFormat format, int embedFonts) override {
    // A scripted failure throws here, before the file is opened, so a failed SaveAs leaves nothing
    // at the path.
    state_->Record("SaveAs", path + "," + std::to_string(format) + "," + std::to_string(embedFonts));
    if (!state_->saveWritesFile) return;
    std::ofstream out(path, std::ios::binary);
    if (!out) throw COleDispatchException("The fake application cannot write " + path + ".");
    out << "fake output: format " << format << "\n";
  }

  int GetCreateVideoStatus() override {
    state_->Record("GetCreateVideoStatus");
    return state_->NextStatus();
  }

  void Close() override { state_->Record("Close"); }
};

class FakeDocuments : public PresentationDocuments, private Tracked {
 public:
  explicit FakeDocuments(std::shared_ptr<State> state) : Tracked(std::move(state), "Documents") {}

  std::unique_ptr<PresentationDocument> Open(const std::string& path, int readOnly, int untitled,
                                             int withWindow) override {
    state_->Record("Open", path + "," + std::to_string(readOnly) + "," + std::to_string(untitled) + "," +
                               std::to_string(withWindow));
    // Created only after Record has returned, so a failed Open adds no live document.
    return std::make_unique<FakeDocument>(state_);
  }
};

class FakeApplication : public PresentationApplication, private Tracked {
 public:
  explicit FakeApplication(std::shared_ptr<State> state) : Tracked(std::move(state), "Application") {}

  std::string GetBuild() override { return Text("GetBuild", state_->build); }
  std::string GetVersion() override { return Text("GetVersion", state_->version); }
  std::string GetOperatingSystem() override { return Text("GetOperatingSystem", state_->operatingSystem); }
  void PutVisible(int value) override { state_->Record("PutVisible", std::to_string(value)); }
  void PutDisplayAlerts(int value) override { state_->Record("PutDisplayAlerts", std::to_string(value)); }
  void PutWindowState(int value) override { state_->Record("PutWindowState", std::to_string(value)); }

  std::unique_ptr<PresentationDocuments> GetPresentations() override {
    state_->Record("GetPresentations");
    return std::make_unique<FakeDocuments>(state_);
  }

  void Quit() override { state_->Record("Quit"); }

 private:
  std::string Text(const char* call, const std::string& text) {
    state_->Record(call);
    return text;
  }
};

std::unique_ptr<PresentationApplication> MakeApplication(const std::shared_ptr<State>& state,
                                                         const char* progId) {
  // Creation bypasses Record, so only FailCreation makes it fail, by a null result. The attempt is
  // logged either way, and a null progId appears as "Create()".
  state->calls.push_back(std::string("Create(") + (progId ? progId : "") + ")");
  if (state->creationFails) return nullptr;
  return std::make_unique<FakeApplication>(state);
}

}  // namespace

FakeAutomation::FakeAutomation() : state_(std::make_shared<State>()) {
  // The lambda captures the shared State and not this, so a copy of the factory stays usable after
  // the fake is gone.
  previous_ = SetPresentationApplicationFactory(
      [state = state_](const char* progId) { return MakeApplication(state, progId); });
}

// Nested fakes must end in reverse order. If the outer one ended first, the inner one would put
// the outer one's factory back.
FakeAutomation::~FakeAutomation() { SetPresentationApplicationFactory(std::move(previous_)); }

void FakeAutomation::SetTexts(std::string build, std::string version, std::string operatingSystem) {
  state_->build = std::move(build);
  state_->version = std::move(version);
  state_->operatingSystem = std::move(operatingSystem);
}

void FakeAutomation::SetStatuses(std::vector<int> statuses) {
  state_->statuses = std::move(statuses);
  // A new list starts at its first value, however many statuses were taken before.
  state_->statusesTaken = 0;
}

void FakeAutomation::SetSaveWritesFile(bool writes) { state_->saveWritesFile = writes; }

void FakeAutomation::FailCreation() { state_->creationFails = true; }

void FakeAutomation::ThrowAt(FakeFailure failure) { state_->failures.push_back(std::move(failure)); }

std::unique_ptr<PresentationApplication> FakeAutomation::CreateApplication(const char* progId) {
  return MakeApplication(state_, progId);
}

// This refers to the live log, which grows with later calls. Copy it to keep a snapshot.
const std::vector<std::string>& FakeAutomation::calls() const { return state_->calls; }

int FakeAutomation::liveObjects() const { return state_->liveObjects; }
