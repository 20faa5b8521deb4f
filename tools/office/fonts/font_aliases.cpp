#include "fonts/font_aliases.h"

#include "formats/markup_text.h"

const std::vector<FontReplacement>& FontReplacements() {
  static const std::vector<FontReplacement> pairs = {
      {"Calibri Light", "Carlito"},  // Carlito has no light weight: the same widths, a heavier stroke
      {"Aptos", "Carlito"},
      {"Segoe UI", "Liberation Sans"},
      {"Segoe UI Light", "Liberation Sans"},
      {"Segoe UI Semibold", "Liberation Sans"},
      {"Arial Narrow", "Nimbus Sans Narrow"},  // Ghostscript's fonts, which the package brings
      {"Verdana", "DejaVu Sans"},              // DejaVu Sans was drawn to Verdana's widths
      {"Tahoma", "DejaVu Sans Condensed"},
      {"Lucida Sans Unicode", "DejaVu Sans"},
      {"Lucida Grande", "DejaVu Sans"},
      {"Trebuchet MS", "DejaVu Sans Condensed"},
      {"Century Gothic", "URW Gothic"},
      {"Book Antiqua", "P052"},
      {"Palatino Linotype", "P052"},
      {"Bookman Old Style", "URW Bookman"},
      {"Century Schoolbook", "C059"},
      {"Georgia", "DejaVu Serif"},
      {"Garamond", "Caladea"},
      {"Consolas", "Liberation Mono"},
      {"Lucida Console", "Liberation Mono"},
      {"Cambria Math", "Caladea"},
      {"MS Gothic", "Noto Sans CJK JP"},
      {"MS PGothic", "Noto Sans CJK JP"},
      {"Meiryo", "Noto Sans CJK JP"},
      {"Meiryo UI", "Noto Sans CJK JP"},
      {"Yu Gothic", "Noto Sans CJK JP"},
      {"MS Mincho", "Noto Serif CJK JP"},
      {"MS PMincho", "Noto Serif CJK JP"},
      {"Yu Mincho", "Noto Serif CJK JP"},
      {"Microsoft YaHei", "Noto Sans CJK SC"},
      {"SimHei", "Noto Sans CJK SC"},
      {"DengXian", "Noto Sans CJK SC"},
      {"SimSun", "Noto Serif CJK SC"},
      {"NSimSun", "Noto Serif CJK SC"},
      {"Microsoft JhengHei", "Noto Sans CJK TC"},
      {"PMingLiU", "Noto Serif CJK TC"},
      {"MingLiU", "Noto Serif CJK TC"},
      {"Malgun Gothic", "Noto Sans CJK KR"},
      {"Gulim", "Noto Sans CJK KR"},
      {"Batang", "Noto Serif CJK KR"},
  };
  return pairs;
}

std::string FontconfigAliasesText(const std::string& machineConfig) {
  std::string text =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
      "  <include ignore_missing=\"yes\">" +
      office::EscapeMarkup(machineConfig) + "</include>\n";
  // "accept" puts the look-alike right after the font in the list of families asked for: it is
  // drawn only where the font itself is missing, and before any generic fallback.
  for (const FontReplacement& pair : FontReplacements()) {
    text += std::string("  <alias binding=\"same\"><family>") + pair.font + "</family><accept><family>" +
            pair.replacement + "</family></accept></alias>\n";
  }
  return text + "</fontconfig>\n";
}
