/*
 * Checks how a slide plan becomes video chapters and how those reach ffmpeg. The helpers build
 * small slide plans, which go through PlanVideoTimeline and then ChaptersFor; the result is
 * flattened to one string so that a whole chapter list compares at once. The metadata text and the
 * extended command line are tested apart from that, on hand-written input.
 */
#include "video/video_chapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SlidePlan Slide(double advance, const std::string& transition = "", double transitionSeconds = 0) {
  SlidePlan slide;
  slide.advanceSeconds = advance;
  slide.transition = transition;
  slide.transitionSeconds = transitionSeconds;
  return slide;
}

SlidePlan Hidden() {
  // Its one second would add 30 frames if it were counted, so a hidden slide that leaks into the
  // timeline shifts the chapters after it.
  SlidePlan slide = Slide(1);
  slide.hidden = true;
  return slide;
}

// A slide whose one target fades in as the slide starts.
SlidePlan FadingIn(double advance, double transitionSeconds, double fadeSeconds) {
  SlidePlan slide = Slide(advance, "fade", transitionSeconds);
  slide.targetCount = 1;
  BuildEffect effect;
  effect.kind = EffectKind::kEntrance;
  effect.fades = true;
  effect.seconds = fadeSeconds;
  slide.effects = {effect};
  return slide;
}

// "<title>@<start frame>-<end frame>" for each chapter.
std::string Describe(const std::vector<VideoChapter>& chapters) {
  std::string text;
  for (const VideoChapter& c : chapters) {
    text += (text.empty() ? "" : " | ") + c.title + "@" + std::to_string(c.startFrame) + "-" +
            std::to_string(c.endFrame);
  }
  return text;
}

TEST(VideoChaptersTest, OneChapterPerShownSlideFromWhereItsTransitionEnds) {
  struct Case {
    const char* name;
    std::vector<SlidePlan> slides;
    // By position in the deck, hidden slides included; an empty, blank or absent title gives
    // "Slide <number>".
    std::vector<std::string> titles;
    const char* chapters;  // at 30 frames a second
  };
  // In the first case the stills last 60, 90 and 60 frames and the fade 30. The fade's frames
  // 60-90 count towards the outgoing slide, so Welcome ends at 90, where slide 2 starts.
  const Case cases[] = {
      {"a transition delays its slide's start; a cut does not",
       {Slide(2), Slide(3, "fade", 1), Slide(2)},
       {"Welcome", "", "The end"},
       "Welcome@0-90 | Slide 2@90-180 | The end@180-240"},
      {"hidden slides have none; a slide is named by its number in the deck",
       {Hidden(), Slide(1), Hidden(), Slide(1, "wipeleft", 0.5)},
       {},
       "Slide 2@0-45 | Slide 4@45-75"},
      {"a build that fades in as the slide starts belongs to the slide",
       {Slide(1), FadingIn(2, 1, 0.5)},
       {"  ", "Fading in"},
       "Slide 1@0-60 | Fading in@60-120"},
      {"a slide that its transition fills has no time of its own and no chapter",
       {Slide(1), Slide(0, "fade", 1), Slide(1)},
       {"One", "Two", "Three"},
       "One@0-60 | Three@60-90"},
      {"nothing shown, no chapters", {Hidden()}, {"Hidden"}, ""},
  };
  for (const Case& c : cases) {
    const VideoTimeline timeline = PlanVideoTimeline(c.slides, 5, 30);
    EXPECT_EQ(c.chapters, Describe(ChaptersFor(timeline, c.titles))) << c.name;
  }
}

TEST(VideoChaptersTest, TheMetadataFileKeepsTitlesAsText) {
  // The first title holds each of the characters =, ;, # and \, which must come out with a
  // backslash before them.
  const std::vector<VideoChapter> chapters = {{"Costs = 2; #1 \\ more", 0, 45}, {"Slide 2", 45, 75}};
  EXPECT_EQ(
      ";FFMETADATA1\n"
      "[CHAPTER]\nTIMEBASE=1/30\nSTART=0\nEND=45\ntitle=Costs \\= 2\\; \\#1 \\\\ more\n"
      "[CHAPTER]\nTIMEBASE=1/30\nSTART=45\nEND=75\ntitle=Slide 2\n",
      FfmetadataText(chapters, 30));
}

TEST(VideoChaptersTest, TheChaptersComeInAsTheLastInputAndGoIntoTheOutput) {
  // An input whose name reads "-i" is a name, not an option.
  const std::vector<std::string> encode = {"ffmpeg", "-y", "-f", "concat", "-i", "/w/list.txt", "-i", "-i",
                                           "-map",   "[v]", "-c:v", "wmv2", "/w/out.part"};
  // Inputs count from 0: the list is 0, the file named "-i" is 1, so the chapters are 2.
  const std::vector<std::string> expected = {
      "ffmpeg", "-y", "-f",   "concat", "-i",   "/w/list.txt", "-i",           "-i", "-f", "ffmetadata",
      "-i",     "file:/w/chapters.txt", "-map", "[v]", "-c:v", "wmv2",  "-map_chapters", "2",  "/w/out.part"};
  EXPECT_EQ(expected, WithChapters(encode, "/w/chapters.txt"));
}

}  // namespace
