#include "convert/office_settings.h"

#include <cstdint>
#include <string>

#include "util/registry.h"

int SetDisableHyperlinkWarning(const char* keyPath) {
  if (keyPath == nullptr || keyPath[0] == '\0') return 0;
  // Only an Office version that the user has run has a Common key; nothing is created for the others.
  if (!RegistryKeyExists(keyPath, kRegistryCurrentUser)) return 0;
  const std::string securityPath = std::string(keyPath) + "\\Security";
  RegistryKey security(RegistryKey::CreateIfMissing);
  if (security.OpenKey(securityPath.c_str(), kRegistryCurrentUser, kKeyQueryValue | kKeySetValue, false)) {
    const std::uint32_t disabled = 1;
    security.FindOrAddValue("DisableHyperlinkWarning")->SetDword(disabled);
  }
  // The result says only whether the Office version is there, not whether the write succeeded.
  return 1;
}
