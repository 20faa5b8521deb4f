// The Office setting that keeps hyperlink warnings from holding up an unattended PowerPoint.
#pragma once

// Writes DisableHyperlinkWarning = REG_DWORD 1 under `keyPath`\Security (HKEY_CURRENT_USER) when
// the key `keyPath` exists. 1 when it exists, 0 when `keyPath` is null, empty or missing.
int SetDisableHyperlinkWarning(const char* keyPath);
