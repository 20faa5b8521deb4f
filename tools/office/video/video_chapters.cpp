#include "video/video_chapters.h"

#include <algorithm>

namespace {

std::string ChapterTitle(const std::vector<std::string>& slideTitles, int slide) {
  const std::string title =
      slide >= 0 && std::size_t(slide) < slideTitles.size() ? slideTitles[std::size_t(slide)] : "";
  return title.find_first_not_of(" \t") == std::string::npos ? "Slide " + std::to_string(slide + 1) : title;
}

// ffmetadata gives '=', ';', '#', '\' and a line end a meaning of their own; a backslash keeps them text.
std::string MetadataValue(const std::string& text) {
  std::string value;
  for (char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') value += '\\';
    value += c == '\r' ? ' ' : c;
  }
  return value;
}

}  // namespace

std::vector<VideoChapter> ChaptersFor(const VideoTimeline& timeline, const std::vector<std::string>& slideTitles) {
  std::vector<VideoChapter> chapters;
  auto slideOf = [&timeline](int picture) {
    return picture >= 0 && std::size_t(picture) < timeline.pictures.size() ? timeline.pictures[picture].slide : -1;
  };
  std::int64_t frame = 0;
  int current = -1;
  for (const TimelineItem& item : timeline.items) {
    const int slide = slideOf(item.join ? item.to : item.picture);
    if (slide != current) {
      // A join from another slide is the slide's transition: the slide starts where it ends.
      const bool transition = item.join && slideOf(item.from) != slide;
      const std::int64_t start = frame + (transition ? item.frames : 0);
      if (!chapters.empty()) chapters.back().endFrame = start;
      chapters.push_back({ChapterTitle(slideTitles, slide), start, start});
      current = slide;
    }
    frame += item.frames;
  }
  if (!chapters.empty()) chapters.back().endFrame = std::max(chapters.back().startFrame, timeline.totalFrames);
  chapters.erase(std::remove_if(chapters.begin(), chapters.end(),
                                [](const VideoChapter& c) { return c.endFrame <= c.startFrame; }),
                 chapters.end());
  return chapters;
}

std::string FfmetadataText(const std::vector<VideoChapter>& chapters, int framesPerSecond) {
  std::string text = ";FFMETADATA1\n";
  for (const VideoChapter& chapter : chapters) {
    text += "[CHAPTER]\nTIMEBASE=1/" + std::to_string(framesPerSecond) + "\nSTART=" +
            std::to_string(chapter.startFrame) + "\nEND=" + std::to_string(chapter.endFrame) +
            "\ntitle=" + MetadataValue(chapter.title) + "\n";
  }
  return text;
}

std::vector<std::string> WithChapters(std::vector<std::string> arguments, const std::string& metadataPath) {
  // After the last input (its "-i" and name): the chapters' input is the next one.
  int inputs = 0;
  std::size_t afterInputs = 1;
  for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
    if (arguments[i] != "-i") continue;
    ++inputs;
    afterInputs = ++i + 1;  // past the input's name, which is no option whatever it reads
  }
  const std::vector<std::string> input = {"-f", "ffmetadata", "-i", "file:" + metadataPath};
  arguments.insert(arguments.begin() + std::ptrdiff_t(afterInputs), input.begin(), input.end());
  arguments.insert(arguments.end() - 1, {"-map_chapters", std::to_string(inputs)});
  return arguments;
}
