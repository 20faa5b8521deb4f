/*
 * Checks that CopyPackage runs the chosen parts of a zip package through a filter and keeps the
 * contents of the others. The copies are read with unzip, and one of the packages is made with
 * zip, so both tools must be installed. FdFilter joins the copier to MediaLinkFilter, which
 * receives a part's data in pieces and is told when the part ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "formats/media_link_filter.h"
#include "formats/package_copy.h"
#include "formats/zip_writer.h"
#include "unit/test_support.h"

namespace {

// What a shell command prints (unzip reads the copies as any zip reader would).
std::string Output(const std::string& command, int* status = nullptr) {
  // The pointer closes the pipe if the function is left early. For a null pipe it does nothing,
  // and the status becomes -1.
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char chunk[4096];
  for (std::size_t n; pipe && (n = std::fread(chunk, 1, sizeof chunk, pipe.get())) > 0;)
    text.append(chunk, n);
  // release() hands the pipe over, so that pclose runs once and its exit status can be read.
  const int code = pipe ? pclose(pipe.release()) : -1;
  if (status) *status = code;
  return text;
}

// Empties the links of media that begin with "fd:".
office::PartFilter FdFilter() {
  // Both functions below share this one filter, as its state must last from the first piece to the
  // end. Each call of FdFilter makes a new one, so no state passes from part to part.
  auto filter = std::make_shared<office::MediaLinkFilter>(
      [](const std::string& link) { return link.compare(0, 3, "fd:") == 0 ? "refused" : ""; });
  return {[filter](const char* data, std::size_t size, std::string* out) {
            return filter->Pass(data, size, out);
          },
          [filter](std::string* out) { filter->Finish(out); }};
}

TEST(PackageCopyTest, FiltersTheChosenPartsAndCopiesTheRestAsItWas) {
  ScratchDir dir;
  std::string content = "<office:document-content><draw:page>";
  for (int i = 0; i < 3000; ++i) content += "<text:p>Words that compress well.</text:p>";  // several pieces
  // Taken before the unfiltered ending is added to `content` below, so the two texts differ only
  // in the link.
  const std::string filtered =
      content + "<draw:plugin xlink:href=\"\"/></draw:page></office:document-content>";
  content += "<draw:plugin xlink:href=\"fd://0\"/></draw:page></office:document-content>";
  std::string movie;
  // Bytes of many values, NUL among them, 70000 in all and thus more than 64 KiB.
  for (int i = 0; i < 70000; ++i) movie += char(i * 7919 % 251);
  const std::vector<office::PackageEntry> entries = {
      {"mimetype", "application/vnd.oasis.opendocument.presentation"},
      {"content.xml", content},
      {"Media/movie.bin", movie}};
  // The same package stored (as our own zip writer makes it) and deflated (as zip makes it).
  WriteTextFile(dir.Join("stored.odp"), office::StoredZip(entries));
  MakeDirectory(dir.Join("parts"));
  MakeDirectory(dir.Join("parts/Media"));
  for (const office::PackageEntry& entry : entries)
    WriteTextFile(dir.Join("parts/" + entry.name), entry.content);
  // The mimetype goes in first and uncompressed, as OpenDocument requires, hence two runs of zip.
  // Both are quiet, so any output means that something went wrong.
  ASSERT_EQ("", Output("cd '" + dir.Join("parts") +
                       "' && zip -q -X -0 ../deflated.odp mimetype && zip -q -X -9 -r " +
                       "../deflated.odp content.xml Media 2>&1"));
  for (const char* package : {"stored.odp", "deflated.odp"}) {
    SCOPED_TRACE(package);
    const std::string copy = dir.Join(std::string("copy-") + package);
    std::string error;
    ASSERT_TRUE(office::CopyPackage(
        dir.Join(package), copy,
        [](const std::string& name) { return name == "content.xml" ? FdFilter() : office::PartFilter(); },
        &error))
        << error;
    int status = 0;
    // unzip -t unpacks each entry and compares its checksum, so a checksum left over from before
    // the filtering would be noticed.
    Output("unzip -tq '" + copy + "' >/dev/null 2>&1", &status);
    EXPECT_EQ(0, status) << "unzip finds the copy damaged";
    // zip -r also stores the folder Media as an entry; grep leaves such names out so that one list
    // fits both packages.
    EXPECT_EQ("mimetype\ncontent.xml\nMedia/movie.bin\n", Output("unzip -Z1 '" + copy + "' | grep -v '/$'"));
    EXPECT_EQ(filtered, Output("unzip -p '" + copy + "' content.xml"));
    EXPECT_EQ(movie, Output("unzip -p '" + copy + "' Media/movie.bin"));
  }
}

TEST(PackageCopyTest, WhatIsNoZipPackageLeavesNoCopy) {
  ScratchDir dir;
  // The file begins with the signature of a zip entry but has no directory of entries, so the
  // first bytes alone must not be enough.
  WriteTextFile(dir.Join("deck.odp"), "PK\x03\x04 but nothing more");
  std::string error;
  EXPECT_FALSE(office::CopyPackage(
      dir.Join("deck.odp"), dir.Join("copy.odp"), [](const std::string&) { return office::PartFilter(); },
      &error));
  EXPECT_EQ("it is no zip package", error);
  EXPECT_FALSE(PathExists(dir.Join("copy.odp")));
}

}  // namespace
