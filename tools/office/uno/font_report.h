// Under -debug, what the text of a loaded deck asks of this machine's fonts: each font it names that
// is not installed, with the family that LibreOffice draws instead (once per font), and each writing
// system that no installed font has glyphs for, with its slides. A user who sees text out of its box,
// or missing, learns why and which fonts to install. Walking every text portion costs a few UNO
// calls each, so it is done only when asked for.
#pragma once

#include <com/sun/star/lang/XComponent.hpp>
#include <string>
#include <vector>

// The report's lines (without "[DEBUG]" or a line end); none when every font and glyph is there.
// `fontconfigFile` is the configuration that LibreOffice reads.
std::vector<std::string> FontReport(const css::uno::Reference<css::lang::XComponent>& document,
                                    const std::string& fontconfigFile);
