#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "system/media_link_check.h"
#include "unit/test_support.h"

namespace {

TEST(MediaLinkCheckTest, KeepsOnlyTheDecksOwnMediaAndRegularLocalFiles) {
  ScratchDir dir;
  const std::string movie = dir.Join("movie.mp4"), fifo = dir.Join("fifo.mp4"),
                    folder = dir.Join("folder.mp4"), link = dir.Join("link.mp4"),
                    deviceLink = dir.Join("camera.mp4");
  WriteTextFile(movie, "a movie");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  MakeDirectory(folder);
  ASSERT_EQ(0, symlink(movie.c_str(), link.c_str()));
  ASSERT_EQ(0, symlink("/dev/zero", deviceLink.c_str()));
  struct Case {
    std::string url, localPath, refusal;
  };
  const Case cases[] = {
      {"vnd.sun.star.Package:Media/movie.mp4", "", ""},
      {"VND.SUN.STAR.PACKAGE:ppt/media/media1.mp4", "", ""},
      {"file://" + movie, movie, ""},
      {"file://" + link, link, ""},  // a link to a regular file is that file
      {"", "", "a media shape without a file"},
      // GStreamer's sources other than a file: a camera, a CD, a descriptor, an image sequence, the network.
      {"v4l2:///dev/video0", "", "\"v4l2:///dev/video0\" is not a local file"},
      {"cdda://1", "", "\"cdda://1\" is not a local file"},
      {"fd://0", "", "\"fd://0\" is not a local file"},
      {"multifile:///tmp/frame%d.png", "", "\"multifile:///tmp/frame%d.png\" is not a local file"},
      {"http://127.0.0.1:9/narration.wav", "", "\"http://127.0.0.1:9/narration.wav\" is not a local file"},
      // A file: URL that names no local path (another host).
      {"file://server/share/movie.mp4", "", "\"file://server/share/movie.mp4\" is not a local file"},
      // Local names of what is no regular file: GStreamer would block on the FIFO or read the device.
      {"file://" + fifo, fifo, "the linked file \"" + fifo + "\" is a FIFO, not a file"},
      {"file:///dev/zero", "/dev/zero", "the linked file \"/dev/zero\" is a device, not a file"},
      {"file://" + deviceLink, deviceLink, "the linked file \"" + deviceLink + "\" is a device, not a file"},
      {"file://" + folder, folder, "the linked file \"" + folder + "\" is a folder, not a file"},
      {"file://" + dir.Join("gone.wav"), dir.Join("gone.wav"),
       "the linked file \"" + dir.Join("gone.wav") + "\" is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(c.refusal, MediaLinkRefusal(c.url, c.localPath));
  }
}

TEST(MediaLinkCheckTest, ADecksOwnLinksAreJudgedByWhatTheyNameBesideTheDeck) {
  ScratchDir dir;
  const std::string movie = dir.Join("movie.mp4"), fifo = dir.Join("fifo.mp4");
  WriteTextFile(movie, "a movie");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  const std::string isFifo = "the linked file \"" + fifo + "\" is a FIFO, not a file";
  struct Case {
    std::string link;
    bool inPackage;
    std::string refusal;
  };
  const Case cases[] = {
      {"", true, ""},
      {"Media/movie.mp4", true, ""},  // a part of the package
      {"vnd.sun.star.Package:Media/movie.mp4", true, ""},
      {"../movie.mp4", true, ""},  // beside the package
      {"../fifo.mp4", true, isFifo},
      {"../sub/../fifo%2Emp4", true, isFifo},
      {"Media/../../fifo.mp4", true, isFifo},  // leaves the package by a detour
      {"Media/../other.mp4", true, ""},        // stays inside it
      {"movie.mp4", false, ""},  // beside a flat deck
      {"fifo.mp4", false, isFifo},
      {"file://" + fifo, true, isFifo},
      {"file://localhost" + fifo, false, isFifo},
      {"file://localhost" + movie, false, ""},
      {"../gone.wav", true, "the linked file \"" + dir.Join("gone.wav") + "\" is missing"},
      {"file://server/movie.mp4", true, "\"file://server/movie.mp4\" is not a local file"},
      {"fd://0", true, "\"fd://0\" is not a local file"},
      {"cdda://1", false, "\"cdda://1\" is not a local file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + (c.inPackage ? " in a package" : " in a flat deck"));
    EXPECT_EQ(c.refusal, DeckMediaLinkRefusal(c.link, dir.path(), c.inPackage));
  }
}

}  // namespace
