// The presentation application as the conversion sees it: an application object that yields a
// documents object that yields a document object. On Windows this is PowerPoint over OLE
// Automation; on Linux it is LibreOffice behind the same calls; in unit tests an in-memory fake.
//
// Every call may throw COleDispatchException (the application reported an error; its message is
// the application's own description) or COleException (any other failure; its message is the
// system's text for the error code).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "convert/save_as_format.h"

// The common face of the two automation errors.
class COleError {
 public:
  virtual ~COleError() = default;
  // Copies the message into `buffer` (capacity `capacity`, cut to fit and always terminated);
  // false when there is no text. `helpContext` may be null.
  virtual bool GetErrorMessage(char* buffer, unsigned capacity, unsigned* helpContext = nullptr) const = 0;
};

// The application raised an exception: its description is the message.
class COleDispatchException : public COleError {
 public:
  COleDispatchException(std::string description, long scode = 0, std::string source = std::string())
      : description_(std::move(description)), scode_(scode), source_(std::move(source)) {}
  bool GetErrorMessage(char* buffer, unsigned capacity, unsigned* helpContext = nullptr) const override;
  const std::string& description() const { return description_; }
  long scode() const { return scode_; }
  const std::string& source() const { return source_; }

 private:
  std::string description_;
  long scode_;
  std::string source_;
};

// Any other failure, carrying an HRESULT; the message is the system's text for it.
class COleException : public COleError {
 public:
  explicit COleException(long hresult) : hresult_(hresult) {}
  bool GetErrorMessage(char* buffer, unsigned capacity, unsigned* helpContext = nullptr) const override;
  long hresult() const { return hresult_; }

 private:
  long hresult_;
};

// The system's text for an HRESULT without trailing line ends; empty when the system has none.
std::string SystemErrorText(long hresult);

class PresentationDocument {
 public:
  virtual ~PresentationDocument() = default;
  // SaveAs (2036): writes the output; for video (37) the export may go on after the call returns.
  virtual void SaveAs(const std::string& path, SaveAsFormat format, int embedFonts) = 0;
  // CreateVideoStatus (2122): 1 or 2 while a video export works, any other value once it has ended.
  virtual int GetCreateVideoStatus() = 0;
  // Member 2039: the last call before the document is released.
  virtual void Close() = 0;
};

class PresentationDocuments {
 public:
  virtual ~PresentationDocuments() = default;
  // Open (2004): the conversion passes the input path, 1, 1, 0.
  virtual std::unique_ptr<PresentationDocument> Open(const std::string& path, int readOnly, int untitled,
                                                     int withWindow) = 0;
};

class PresentationApplication {
 public:
  virtual ~PresentationApplication() = default;
  virtual std::string GetBuild() = 0;
  virtual std::string GetVersion() = 0;
  virtual std::string GetOperatingSystem() = 0;
  virtual void PutVisible(int value) = 0;        // the conversion sets 1
  virtual void PutDisplayAlerts(int value) = 0;  // the conversion sets 0
  virtual void PutWindowState(int value) = 0;    // the conversion sets 2
  virtual std::unique_ptr<PresentationDocuments> GetPresentations() = 0;
  virtual void Quit() = 0;  // the shutdown call
};

// Creates the application object registered under `progId` ("PowerPoint.Application"). Any failure
// gives null; nothing is thrown.
std::unique_ptr<PresentationApplication> CreatePresentationApplication(const char* progId);

// The platform's own application object (COM on Windows); what CreatePresentationApplication gives
// unless a factory has been set.
std::unique_ptr<PresentationApplication> CreateSystemPresentationApplication(const char* progId);

// Replaces what CreatePresentationApplication gives, for tests; an empty factory restores the
// platform's own. Returns the factory that was set before.
using PresentationApplicationFactory = std::function<std::unique_ptr<PresentationApplication>(const char*)>;
PresentationApplicationFactory SetPresentationApplicationFactory(PresentationApplicationFactory factory);
