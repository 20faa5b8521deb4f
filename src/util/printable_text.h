// Names and texts from outside (file names, a deck's texts and font names, what LibreOffice or ffmpeg
// says about them) printed so that they can never act on the console or on a script that reads it: a
// name with a line feed would print a second result line of its own, an ESC sequence would retitle or
// recolour the terminal.
#pragma once

#include <string>

// `text` with each control character written as `\xNN` (two lowercase hex digits per byte): C0
// (0x00-0x1F), DEL (0x7F) and, where text is UTF-8, C1 (U+0080-U+009F, the bytes C2 80 to C2 9F) and
// a byte 0x80-0x9F that is not part of a UTF-8 sequence (which an 8-bit terminal would take as C1).
// Where text is in an ANSI code page (`utf8` false), bytes 0x80-0x9F are printable characters and
// stay. Text without control characters comes back unchanged.
std::string EscapeControls(const std::string& text, bool utf8);

// EscapeControls() with this platform's console text: UTF-8 on Linux, the ANSI code page on Windows.
std::string PrintableText(const std::string& text);

// A message of the presentation application, which may name the deck. On Windows PowerPoint's own
// descriptions are printed as they are (some hold line breaks, and Windows file names cannot hold
// control characters); elsewhere PrintableText().
std::string PrintableMessage(const std::string& text);
