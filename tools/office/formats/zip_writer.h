// A zip package written whole from its entries, each stored as it is (no compression): what a
// package needs where its parts are already compressed (pictures) or small (XML), and something
// every zip reader opens.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "formats/flat_opc.h"

namespace office {

// The bytes of the zip file holding `entries` in their order; empty when they do not fit the zip
// format without its 64-bit extension (an entry or the whole of 4 GiB or more, 65535 entries or more).
std::string StoredZip(const std::vector<PackageEntry>& entries);

// The CRC-32 of `data` (the one zip, PNG and gzip use).
unsigned long Crc32(const std::string& data);

// Whether `head`, the first `size` bytes of a file, begins as a zip file does ("PK\3\4"): a package
// (.pptx, .odp, .xps) and not some other file under its name.
bool StartsAsZip(const char* head, std::size_t size);
// The same of the file at `path`; false where it cannot be read.
bool IsZipFile(const std::string& path);

}  // namespace office
