/*
 * Drives presentations by sending text requests over an OfficeConnection and turning the replies
 * into values or COleDispatchException. CreateLibreOfficeApplication greets the helper with
 * "hello" and builds an Application, whose Documents open files and hand out one Document for
 * each. They share a Session, which records the open documents by helper generation and id. A
 * Document must be in that record to send a request, and Quit empties it.
 */
#include "convert/libreoffice/libreoffice_application.h"

#include <fstream>
#include <set>
#include <utility>

namespace {

// What the application object and the objects it yields share: the connection and the documents
// still open, which the shutdown call closes.
struct Session {
  // Held by reference: the connection must outlive every object that shares this session.
  OfficeConnection& connection;
  office::CallLimits limits;
  std::set<std::pair<unsigned, std::string>> openDocuments;  // (helper generation, document id)
};

// Opens at the end so that the position is the size. A file that cannot be opened counts as 0
// bytes; the open request is still sent and its reply decides.
std::int64_t FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? std::int64_t(in.tellg()) : 0;
}

// Throws when the field is absent or no integer, so a caller that gets a value also knows that the
// reply has more than `index` fields.
std::int64_t ReplyNumber(const std::vector<std::string>& reply, std::size_t index) {
  std::int64_t value = 0;
  if (index >= reply.size() || !office::ParseInteger(reply[index], &value)) {
    throw COleDispatchException("The LibreOffice helper gave a malformed answer.");
  }
  return value;
}

class Document : public PresentationDocument {
 public:
  Document(std::shared_ptr<Session> session, std::string id, std::int64_t bytes, std::int64_t slides)
      : session_(std::move(session)),
        key_(session_->connection.generation(), std::move(id)),
        bytes_(bytes),
        slides_(slides) {}

  // The limit goes out twice: in the request for the helper, and to the connection, which bounds
  // its own wait with it. The format travels as its decimal number.
  void SaveAs(const std::string& path, SaveAsFormat format, int) override {
    Call({"save", key_.second, path, std::to_string(format),
          std::to_string(office::SaveLimitMs(session_->limits, bytes_, slides_))},
         office::SaveLimitMs(session_->limits, bytes_, slides_));
  }

  int GetCreateVideoStatus() override {
    return int(ReplyNumber(Call({"status", key_.second}, session_->limits.baseMs), 0));
  }

  // The entry goes only after the helper has answered, so a close that fails there leaves it for
  // Quit to try again. A second Close after a good one throws "not open".
  void Close() override {
    std::int64_t limit = office::CloseLimitMs(session_->limits);
    Call({"close", key_.second, std::to_string(limit)}, limit);
    session_->openDocuments.erase(key_);
  }

 private:
  // An id means something only to the helper that gave it. With a document of generation 1 and a
  // connection at 2, the first request reports that LibreOffice ended and drops the entry; later
  // ones report that the document is not open.
  std::vector<std::string> Call(const std::vector<std::string>& request, std::int64_t limitMs) {
    if (!session_->openDocuments.count(key_)) throw COleDispatchException("The document is not open.");
    if (session_->connection.generation() != key_.first) {
      session_->openDocuments.erase(key_);
      throw COleDispatchException("LibreOffice ended while the document was open.");
    }
    return session_->connection.Call(request, limitMs);
  }

  std::shared_ptr<Session> session_;
  std::pair<unsigned, std::string> key_;
  std::int64_t bytes_;
  std::int64_t slides_;
};

class Documents : public PresentationDocuments {
 public:
  explicit Documents(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  std::unique_ptr<PresentationDocument> Open(const std::string& path, int, int, int) override {
    // Always read-only, hidden and without macros, whatever the flags say: a converter never edits
    // or shows a deck, nor runs its code.
    std::int64_t bytes = FileBytes(path);
    std::int64_t limit = office::OpenLimitMs(session_->limits, bytes);
    std::vector<std::string> reply = session_->connection.Call({"open", path, std::to_string(limit)}, limit);
    // Read before reply[0] is touched: field 1 being there proves that field 0 is too.
    std::int64_t slides = ReplyNumber(reply, 1);
    if (reply[0].empty()) throw COleDispatchException("The LibreOffice helper gave a malformed answer.");
    // The generation is taken after the call, in the constructor and again below, because the call
    // itself may have started a new helper.
    auto document = std::make_unique<Document>(session_, reply[0], bytes, slides);
    session_->openDocuments.emplace(session_->connection.generation(), reply[0]);
    return document;
  }

 private:
  std::shared_ptr<Session> session_;
};

class Application : public PresentationApplication {
 public:
  Application(std::shared_ptr<Session> session, std::string build, std::string version, std::string system)
      : session_(std::move(session)),
        build_(std::move(build)),
        version_(std::move(version)),
        system_(std::move(system)) {}

  // Fetched once by "hello", so these getters send no request.
  std::string GetBuild() override { return build_; }
  std::string GetVersion() override { return version_; }
  std::string GetOperatingSystem() override { return system_; }
  // LibreOffice runs headless and never asks: there is no window or alert to set.
  void PutVisible(int) override {}
  void PutDisplayAlerts(int) override {}
  void PutWindowState(int) override {}
  std::unique_ptr<PresentationDocuments> GetPresentations() override {
    // Shares the session, so the collection and its documents stay usable after this object is
    // gone.
    return std::make_unique<Documents>(session_);
  }

  // Closes what this object opened; the instance itself serves the rest of the run.
  void Quit() override {
    // Emptied before the first request: documents still held by a caller are refused from here on,
    // and a second Quit finds nothing to close. The clear is needed because a moved-from set has
    // no guaranteed content.
    auto open = std::move(session_->openDocuments);
    session_->openDocuments.clear();
    for (const auto& key : open) {
      // Compared anew for each key, since a close may itself start another helper, to which the
      // remaining ids mean nothing.
      if (key.first != session_->connection.generation()) continue;
      std::int64_t limit = office::CloseLimitMs(session_->limits);
      try {
        session_->connection.Call({"close", key.second, std::to_string(limit)}, limit);
      } catch (const COleError&) {
        // The document went with a failed LibreOffice; nothing is left to close.
      }
    }
  }

 private:
  std::shared_ptr<Session> session_;
  std::string build_;
  std::string version_;
  std::string system_;
};

}  // namespace

std::unique_ptr<PresentationApplication> CreateLibreOfficeApplication(OfficeConnection& connection,
                                                                      const office::CallLimits& limits,
                                                                      std::string operatingSystem,
                                                                      std::string* failure) {
  std::vector<std::string> reply;
  try {
    // The first request on a fresh connection also starts the helper, so a helper that cannot run
    // shows here and becomes a null result instead of an exception.
    reply = connection.Call({"hello"}, limits.baseMs);
  } catch (const COleDispatchException& e) {
    if (failure) *failure = e.description();
    return nullptr;
  }
  // Field 0 is the build and field 1 the version; both must be there before they are used below.
  if (reply.size() < 2) {
    if (failure) *failure = "The LibreOffice helper gave a malformed answer.";
    return nullptr;
  }
  auto session = std::make_shared<Session>(Session{connection, limits, {}});
  return std::make_unique<Application>(session, reply[0], reply[1], std::move(operatingSystem));
}
