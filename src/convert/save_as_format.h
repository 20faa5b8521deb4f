// The output format table: which save-as code the presentation application gets for an output path.
#pragma once

// The application's save-as code; -1 when the extension has none; 37 is video (WMV).
using SaveAsFormat = int;
constexpr SaveAsFormat kNoSaveAsFormat = -1;
constexpr SaveAsFormat kSaveAsVideo = 37;

// Looks at the extension of `outputPath` alone (null counts as empty); no side effects.
SaveAsFormat GetSaveAsFormat(const char* outputPath);
