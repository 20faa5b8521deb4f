// A copy of a zip package (.odp, .pptx) in which chosen parts are filtered as they stream through; every
// other part is copied byte for byte, compressed as it was. A filtered part is deflated again; the rest
// of the package, its order and its names, stay as they were. Nothing is held in memory whole: parts are
// inflated, filtered, deflated and written piece by piece.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace office {

// What becomes of a part's content; a filter whose `pass` is empty leaves the part as it is.
struct PartFilter {
  // Takes the next piece and appends what goes into the copy to `out`; false to give the copy up.
  std::function<bool(const char* data, std::size_t size, std::string* out)> pass;
  // The part has ended: the rest of what goes into the copy.
  std::function<void(std::string* out)> finish;
};

// Writes the copy of the package `from` to the new file `to` (created afresh, never through a link
// planted there), each part through `filterFor(its name)`. False with `error` set where `from` is no
// zip package that can be copied so (a part encrypted, compressed in another way than deflate, a
// package in the 64-bit format) or a filter gave up; `to` is then removed.
bool CopyPackage(const std::string& from, const std::string& to,
                 const std::function<PartFilter(const std::string& name)>& filterFor, std::string* error);

}  // namespace office
