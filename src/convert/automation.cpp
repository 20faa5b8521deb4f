/*
 * Turns the two automation errors into bounded C strings and decides where application objects
 * come from. Both GetErrorMessage overrides share one copy routine and differ in the text they
 * give it. Creation asks a process-wide factory first and falls back to the platform's own object
 * when none is set.
 */
#include "convert/automation.h"

#include <cstring>
#include <utility>

namespace {

// Copies `text` into `buffer`, cut to `capacity` and always terminated; false when there is no text
// or no room for even one character.
bool CopyMessage(const std::string& text, char* buffer, unsigned capacity, unsigned* helpContext) {
  if (helpContext) *helpContext = 0;
  if (!buffer || capacity == 0) return false;
  buffer[0] = '\0';
  if (text.empty() || capacity < 2) return false;
  // With capacity 8, ten characters are cut to 7, which leaves the last byte for the terminator.
  std::size_t length = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), length);
  buffer[length] = '\0';
  return true;
}

PresentationApplicationFactory& ApplicationFactory() {
  static PresentationApplicationFactory factory;
  return factory;
}

}  // namespace

bool COleDispatchException::GetErrorMessage(char* buffer, unsigned capacity, unsigned* helpContext) const {
  return CopyMessage(description_, buffer, capacity, helpContext);
}

bool COleException::GetErrorMessage(char* buffer, unsigned capacity, unsigned* helpContext) const {
  return CopyMessage(SystemErrorText(hresult_), buffer, capacity, helpContext);
}

std::unique_ptr<PresentationApplication> CreatePresentationApplication(const char* progId) {
  if (!progId || !*progId) return nullptr;
  if (ApplicationFactory()) return ApplicationFactory()(progId);
  return CreateSystemPresentationApplication(progId);
}

PresentationApplicationFactory SetPresentationApplicationFactory(PresentationApplicationFactory factory) {
  // Nothing locks the shared factory, so a swap must not race with a creation.
  return std::exchange(ApplicationFactory(), std::move(factory));
}
