/*
 * Reads a stored ZIP archive back the way an unpacker does: from the end record to the central
 * directory, and from there to each local header and its content. The checksum function is tested
 * first against a known value, since the archive test then relies on it.
 */
#include "formats/zip_writer.h"

#include <gtest/gtest.h>

namespace {

// ZIP numbers are little-endian. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended.
unsigned Read32(const std::string& bytes, std::size_t at) {
  return unsigned(static_cast<unsigned char>(bytes[at])) | unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8 |
         unsigned(static_cast<unsigned char>(bytes[at + 2])) << 16 |
         unsigned(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

}  // namespace

TEST(ZipWriterTest, TheChecksumIsTheStandardOne) {
  EXPECT_EQ(0xCBF43926ul, office::Crc32("123456789"));
  EXPECT_EQ(0ul, office::Crc32(""));
}

TEST(ZipWriterTest, EntriesAreStoredWhereTheDirectorySaysWithTheirChecksums) {
  const std::vector<office::PackageEntry> entries = {{"[Content_Types].xml", "<Types/>"},
                                                     {"Documents/1/Pages/1.fpage", "<FixedPage/>"}};
  const std::string zip = office::StoredZip(entries);
  ASSERT_GE(zip.size(), 22u);
  const std::size_t end = zip.size() - 22;
  EXPECT_EQ(0x06054b50u, Read32(zip, end));
  // Two-byte fields are read as four bytes, and the mask drops the neighbouring field.
  EXPECT_EQ(2u, Read32(zip, end + 8) & 0xFFFF);  // entries
  std::size_t central = Read32(zip, end + 16);
  for (const office::PackageEntry& entry : entries) {
    ASSERT_EQ(0x02014b50u, Read32(zip, central));
    EXPECT_EQ(office::Crc32(entry.content), Read32(zip, central + 16));
    const std::size_t nameLength = Read32(zip, central + 28) & 0xFFFF;
    EXPECT_EQ(entry.name, zip.substr(central + 46, nameLength));
    const std::size_t local = Read32(zip, central + 42);
    EXPECT_EQ(0x04034b50u, Read32(zip, local));
    // A local header has 30 fixed bytes and then the name; content directly after it means there
    // is no extra field.
    EXPECT_EQ(entry.content, zip.substr(local + 30 + entry.name.size(), entry.content.size()));
    central += 46 + nameLength;
  }
  EXPECT_EQ(end, central);
}
