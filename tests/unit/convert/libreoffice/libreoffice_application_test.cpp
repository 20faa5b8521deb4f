/*
 * Checks how the LibreOffice-backed application turns automation calls into helper requests,
 * without starting a helper. RecordingConnection takes the helper's place: it stores each request
 * with its time limit, then throws a scripted error or returns a scripted reply. The tests drive
 * the application, its documents and their shutdown, and compare the recorded requests. The
 * application works on a connection that the test owns, so the connection has to outlive it.
 */
#include "convert/libreoffice/libreoffice_application.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

using Fields = std::vector<std::string>;

// Records requests and answers them from a script: the reply for a verb, or an error to throw.
class RecordingConnection : public OfficeConnection {
 public:
  std::vector<Fields> requests;
  std::vector<std::int64_t> limits;
  // The reply to "open" holds the document's id and its slide count. A verb without an entry makes
  // at() throw std::out_of_range.
  std::map<std::string, Fields> replies = {
      {"hello", {"b-1", "v-1"}}, {"open", {"7", "3"}}, {"save", {}}, {"status", {"1"}}, {"close", {}}};
  std::map<std::string, std::string> errors;
  // Raising this number plays the replacement of the helper process.
  unsigned currentGeneration = 1;

  Fields Call(const Fields& request, std::int64_t limitMs) override {
    // Recorded before the error lookup, so failed requests show up in Verbs too.
    requests.push_back(request);
    limits.push_back(limitMs);
    auto error = errors.find(request[0]);
    if (error != errors.end()) throw COleDispatchException(error->second);
    return replies.at(request[0]);
  }
  unsigned generation() const override { return currentGeneration; }

  std::vector<std::string> Verbs() const {
    std::vector<std::string> verbs;
    for (const Fields& r : requests) verbs.push_back(r[0]);
    return verbs;
  }
};

// Each part has its own decimal place, so a sum shows what went into it: 1230 is the base, two
// megabytes and three slides.
office::CallLimits TestLimits() {
  office::CallLimits limits;
  limits.baseMs = 1000;
  limits.perMegabyteMs = 100;
  limits.perSlideMs = 10;
  return limits;
}

class LibreOfficeApplicationTest : public ::testing::Test {
 protected:
  std::unique_ptr<PresentationApplication> Create() {
    return CreateLibreOfficeApplication(connection, TestLimits(), "Linux 6.1 x86_64");
  }
  RecordingConnection connection;
  ScratchDir scratch;
};

TEST_F(LibreOfficeApplicationTest, TheConversionSequenceBecomesRequestsWithLimitsFromTheDeck) {
  std::string deck = scratch.Join("deck.pptx");
  WriteTextFile(deck, std::string((1 << 20) + 10, 'x'));  // two started megabytes
  auto application = Create();
  ASSERT_TRUE(application);
  EXPECT_EQ("b-1", application->GetBuild());
  EXPECT_EQ("v-1", application->GetVersion());
  EXPECT_EQ("Linux 6.1 x86_64", application->GetOperatingSystem());
  application->PutVisible(1);
  application->PutDisplayAlerts(0);
  application->PutWindowState(2);
  auto documents = application->GetPresentations();
  auto document = documents->Open(deck, 1, 1, 0);
  document->SaveAs("/out/deck.pdf", 32, 0);
  EXPECT_EQ(1, document->GetCreateVideoStatus());
  document->Close();
  document.reset();
  documents.reset();
  application->Quit();

  // Opening gets 1000 + 2 * 100 = 1200 ms, and saving adds 3 slides * 10 for 1230. Creation sends
  // the only "hello"; the text getters, the window settings and the flags of Open cause no
  // traffic. Quit adds nothing because the document is already closed.
  const std::vector<Fields> expected = {{"hello"},
                                        {"open", deck, "1200"},
                                        {"save", "7", "/out/deck.pdf", "32", "1230"},
                                        {"status", "7"},
                                        {"close", "7", "1000"}};
  EXPECT_EQ(expected, connection.requests);
  // "status" carries no limit among its fields, but the connection still gets the base limit for
  // it.
  EXPECT_EQ((std::vector<std::int64_t>{1000, 1200, 1230, 1000, 1000}), connection.limits);
}

TEST_F(LibreOfficeApplicationTest, ShutdownClosesOnlyWhatIsStillOpen) {
  connection.replies["open"] = {"4", "1"};
  auto application = Create();
  auto documents = application->GetPresentations();
  // Neither deck is written to disk, so this also requires Open to work when the file's size
  // cannot be read.
  auto first = documents->Open(scratch.Join("a.pptx"), 1, 1, 0);
  // A second id lets the close request show which document it concerns.
  connection.replies["open"] = {"5", "1"};
  auto second = documents->Open(scratch.Join("b.pptx"), 1, 1, 0);
  first->Close();
  connection.requests.clear();
  application->Quit();
  // Document 4 was closed by the test, so Quit sends a close for 5 alone, although the test still
  // holds that object.
  EXPECT_EQ((std::vector<Fields>{{"close", "5", "1000"}}), connection.requests);
  connection.requests.clear();
  application->Quit();  // a second shutdown has nothing left to close
  EXPECT_TRUE(connection.requests.empty());
}

TEST_F(LibreOfficeApplicationTest, ADocumentOfAnEndedHelperIsNeitherUsedNorClosed) {
  auto application = Create();
  auto documents = application->GetPresentations();
  auto document = documents->Open(scratch.Join("a.pptx"), 1, 1, 0);
  // An id means something only to the helper that gave it. In a new helper, the same number could
  // belong to another document.
  connection.currentGeneration = 2;  // the helper was replaced
  connection.requests.clear();
  // The unary plus turns both lambdas into the same function pointer type, which the braced list
  // needs to have one element type.
  for (auto call : {+[](PresentationDocument& d) { d.SaveAs("/o.pdf", 32, 0); },
                    +[](PresentationDocument& d) { d.Close(); }}) {
    try {
      call(*document);
      ADD_FAILURE() << "no exception";
    } catch (const COleDispatchException& e) {
      EXPECT_FALSE(e.description().empty());
    }
  }
  application->Quit();
  EXPECT_TRUE(connection.requests.empty());
}

TEST_F(LibreOfficeApplicationTest, HelperErrorsReachTheCallerWithTheirDescription) {
  connection.errors["open"] = "Cannot open \"/d/x.pptx\": the file is password-protected.";
  auto application = Create();
  auto documents = application->GetPresentations();
  try {
    documents->Open("/d/x.pptx", 1, 1, 0);
    FAIL() << "no exception";
  } catch (const COleDispatchException& e) {
    char text[512];
    ASSERT_TRUE(e.GetErrorMessage(text, sizeof text));
    EXPECT_STREQ("Cannot open \"/d/x.pptx\": the file is password-protected.", text);
  }
  application->Quit();
  // The failed open left no document behind, so Quit has nothing to close.
  EXPECT_EQ((std::vector<std::string>{"hello", "open"}), connection.Verbs());
}

// The cases cover a missing slide count, one that is not a number, an empty id, a missing status
// and one that is not a number.
TEST_F(LibreOfficeApplicationTest, MalformedAnswersAreErrors) {
  const std::pair<const char*, Fields> cases[] = {{"open", {"7"}},
                                                  {"open", {"7", "three"}},
                                                  {"open", {"", "3"}},
                                                  {"status", {}},
                                                  {"status", {"working"}}};
  for (const auto& c : cases) {
    RecordingConnection fresh;
    auto application = CreateLibreOfficeApplication(fresh, TestLimits(), "os");
    auto documents = application->GetPresentations();
    // Replaced after creation, which needs a good "hello". In the "status" cases Open still
    // succeeds, and the exception has to come from GetCreateVideoStatus.
    fresh.replies[c.first] = c.second;
    EXPECT_THROW(documents->Open("/d/a.pptx", 1, 1, 0)->GetCreateVideoStatus(), COleDispatchException)
        << c.first;
  }
}

// Creation reports failure by a null result and puts the reason into the optional string, instead
// of letting the connection's exception through.
TEST_F(LibreOfficeApplicationTest, CreationFailsWhenLibreOfficeCannotBeReached) {
  connection.errors["hello"] = "LibreOffice was not found";
  std::string failure;
  EXPECT_FALSE(CreateLibreOfficeApplication(connection, TestLimits(), "os", &failure));
  EXPECT_EQ("LibreOffice was not found", failure);
  connection.errors.clear();
  // "hello" now succeeds but gives one field where build and version are both needed, which must
  // also prevent creation.
  connection.replies["hello"] = {"only-build"};
  EXPECT_FALSE(CreateLibreOfficeApplication(connection, TestLimits(), "os", &failure));
}

}  // namespace
