// The result codes of one file's conversion (ConvertPPT2AnyFormat): what the conversion returns and
// what the batch, which orders and reports the results, reads. Here so that both include them from
// below.
#pragma once

constexpr int kConvertOk = 1;
constexpr int kConvertNoApplication = -1;
constexpr int kConvertAutomationError = -2;
constexpr int kConvertSaveMissing = -3;
constexpr int kConvertTranscodeMissing = -4;
constexpr int kConvertPathTooLong = -97;
constexpr int kConvertNoInput = -98;
constexpr int kConvertNoOutput = -99;
constexpr int kConvertNoFormat = -100;
