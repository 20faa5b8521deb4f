// One presentation converted into one output file by the presentation application.
#pragma once

// Result codes of ConvertPPT2AnyFormat.
constexpr int kConvertOk = 1;
constexpr int kConvertNoApplication = -1;
constexpr int kConvertAutomationError = -2;
constexpr int kConvertSaveMissing = -3;
constexpr int kConvertTranscodeMissing = -4;
constexpr int kConvertNoInput = -98;
constexpr int kConvertNoOutput = -99;
constexpr int kConvertNoFormat = -100;

int ConvertPPT2AnyFormat(const char* inputPath, const char* outputPath);
