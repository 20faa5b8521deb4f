/*
 * Maps numeric save codes to a route and, for some, a LibreOffice filter, by linear search of a
 * constant table.
 */
#include "service/save_formats.h"

namespace {

// XPS names the PDF filter and XML the PPTX one, since their routes convert that output further.
const SaveFormat kFormats[] = {
    {1, "PPT", SaveRoute::kFilterReplace, "MS PowerPoint 97"},
    {6, "RTF", SaveRoute::kRtfOutline, nullptr},
    {7, "PPS", SaveRoute::kFilterReplace, "MS PowerPoint 97 AutoPlay"},
    {13, "HTML", SaveRoute::kWebPage, nullptr},
    {20, "MHT", SaveRoute::kMht, nullptr},
    {24, "PPTX", SaveRoute::kFilterReplace, "Impress MS PowerPoint 2007 XML"},
    {28, "PPSX", SaveRoute::kFilterReplace, "Impress MS PowerPoint 2007 XML AutoPlay"},
    {32, "PDF", SaveRoute::kFilterReplace, "impress_pdf_Export"},
    {33, "XPS", SaveRoute::kXps, "impress_pdf_Export"},
    {34, "XML", SaveRoute::kFlatXml, "Impress MS PowerPoint 2007 XML"},
    {35, "ODP", SaveRoute::kFilterReplace, "impress8"},
    {37, "WMV", SaveRoute::kVideo, nullptr},
};

}  // namespace

// The result points into static storage, so callers must not free it; code 2, for example, gives
// null.
const SaveFormat* FindSaveFormat(int code) {
  for (const SaveFormat& format : kFormats) {
    if (format.code == code) return &format;
  }
  return nullptr;
}
