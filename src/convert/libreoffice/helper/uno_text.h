// Text between our byte strings and UNO's: messages as UTF-8, paths in the locale's encoding (the
// one LibreOffice uses to turn a file URL back into a path).
#pragma once

#include <osl/thread.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>
#include <string>

inline std::string Text(const rtl::OUString& text) {
  return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

inline css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  property.Name = rtl::OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

inline rtl::OUString FileUrl(const std::string& path) {
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(rtl::OStringToOUString(path.c_str(), osl_getThreadTextEncoding()),
                                          url);
  return url;
}
