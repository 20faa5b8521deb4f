/*
 * Writes zip files in memory and recognises them by their first bytes. StoredZip makes one pass
 * over the entries, appending each local header, name and content to the output while collecting
 * the matching central directory records in a second string; the directory and the end record
 * follow last. Both headers take their shared run of fields from CommonFields, so they cannot
 * disagree. With the fixed timestamp, equal entries give equal bytes.
 */
#include "formats/zip_writer.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace office {

namespace {

// Zip numbers are little-endian, so the low byte goes first; bits above the sixteenth are dropped.
void Put16(std::string& out, std::uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

constexpr std::uint32_t kVersion = 20;       // 2.0: what a plain stored entry needs
constexpr std::uint32_t kUtf8Names = 0x0800;  // names are UTF-8
constexpr std::uint32_t kDosTime = 0;         // 00:00:00
// The year counts from 1980 and starts at bit 9, the month at bit 5: the value is 0x2821.
constexpr std::uint32_t kDosDate = (20 << 9) | (1 << 5) | 1;  // 2000-01-01: a fixed date, for equal files

// The fields that the local and the central header share, from the version needed on.
void CommonFields(std::string& out, const PackageEntry& entry, std::uint32_t crc) {
  Put16(out, kVersion);
  Put16(out, kUtf8Names);
  Put16(out, 0);  // stored
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, crc);
  // Compressed and uncompressed size, the same for a stored entry.
  Put32(out, static_cast<std::uint32_t>(entry.content.size()));
  Put32(out, static_cast<std::uint32_t>(entry.content.size()));
  Put16(out, static_cast<std::uint32_t>(entry.name.size()));
  Put16(out, 0);  // no extra field
}

}  // namespace

// The table holds the CRC step for each byte value, built once on the first call, so the loop does
// one lookup per byte instead of eight shifts. Empty data gives 0.
unsigned long Crc32(const std::string& data) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) crc = table[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string StoredZip(const std::vector<PackageEntry>& entries) {
  constexpr std::uint64_t kLimit = 0xFFFFFFFFu;
  if (entries.size() >= 0xFFFF) return "";
  std::string out, directory;
  for (const PackageEntry& entry : entries) {
    // Checked before the casts below and in CommonFields, so that no size or offset is cut to fit
    // its field.
    if (entry.content.size() >= kLimit || entry.name.size() >= 0xFFFF || out.size() >= kLimit) return "";
    const std::uint32_t crc = static_cast<std::uint32_t>(Crc32(entry.content));
    // Where this entry's local header starts, taken before anything is appended. After a first
    // entry with a 5-byte name and 10 bytes of content, the second starts at 30 + 5 + 10 = 45.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    Put32(out, 0x04034b50);
    CommonFields(out, entry, crc);
    out += entry.name;
    out += entry.content;
    Put32(directory, 0x02014b50);
    Put16(directory, kVersion);  // made by: MS-DOS attributes
    CommonFields(directory, entry, crc);
    Put16(directory, 0);  // no comment
    Put16(directory, 0);  // disk 0
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += entry.name;
  }
  // The directory's start and size must fit 32-bit fields too.
  if (out.size() + directory.size() >= kLimit) return "";
  const std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
  out += directory;
  Put32(out, 0x06054b50);
  Put16(out, 0);  // this disk
  Put16(out, 0);  // the directory's disk
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(directory.size()));
  Put32(out, directoryStart);
  Put16(out, 0);  // no comment
  return out;
}

bool StartsAsZip(const char* head, std::size_t size) {
  return size >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0;
}

bool IsZipFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char head[4] = {};
  // A file that cannot be opened or is shorter than four bytes leaves gcount below 4, which
  // StartsAsZip turns down.
  in.read(head, sizeof head);
  return StartsAsZip(head, std::size_t(in.gcount()));
}

}  // namespace office
