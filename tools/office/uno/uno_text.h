// Text between our byte strings and UNO's: messages as UTF-8, paths in the locale's encoding (the
// one LibreOffice uses to turn a file URL back into a path), streams as bytes; and properties that may be
// missing.
#pragma once

#include <osl/thread.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/io/XInputStream.hpp>
#include <osl/file.hxx>
#include <rtl/ustring.hxx>
#include <string>

#include "util/path_text.h"

// A LibreOffice string as UTF-8 (messages, texts; a path needs the locale's encoding instead).
inline std::string Utf8(const rtl::OUString& text) {
  return rtl::OUStringToOString(text, RTL_TEXTENCODING_UTF8).getStr();
}

inline css::beans::PropertyValue Property(const char* name, const css::uno::Any& value) {
  css::beans::PropertyValue property;
  property.Name = rtl::OUString::createFromAscii(name);
  property.Value = value;
  return property;
}

// The object's property `name`, or `fallback` where the object or the property is not there.
template <typename T>
T OptionalProperty(const css::uno::Reference<css::beans::XPropertySet>& object, const char* name,
                   T fallback) {
  const rtl::OUString key = rtl::OUString::createFromAscii(name);
  if (!object.is() || !object->getPropertySetInfo()->hasPropertyByName(key)) return fallback;
  T value = fallback;
  object->getPropertyValue(key) >>= value;
  return value;
}

// Everything that is left in `stream`, which is closed after.
inline std::string ReadStream(const css::uno::Reference<css::io::XInputStream>& stream) {
  std::string content;
  css::uno::Sequence<sal_Int8> chunk;
  while (stream->readBytes(chunk, 1 << 16) > 0) {
    content.append(reinterpret_cast<const char*>(chunk.getConstArray()), std::size_t(chunk.getLength()));
  }
  stream->closeInput();
  return content;
}

// A path's file: URL. An absolute path's is made from its bytes (util/path_text.h), which LibreOffice
// turns back into the same bytes whatever the locale's encoding, and whether or not the name is UTF-8.
inline rtl::OUString FileUrl(const std::string& path) {
  if (!path.empty() && path[0] == '/') return rtl::OUString::createFromAscii(FileUrlOfPath(path).c_str());
  rtl::OUString url;
  osl::FileBase::getFileURLFromSystemPath(rtl::OStringToOUString(path.c_str(), osl_getThreadTextEncoding()),
                                          url);
  return url;
}
