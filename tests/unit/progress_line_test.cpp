// The terminal commands' progress line: redrawn in place on a terminal, a line every ten tracks
// elsewhere, nothing when quiet.
#include "app/progress_line.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <memory>
#include <string>

namespace sx::batch {
namespace {

// Lets unique_ptr close the temporary file at the end of a test, also when an ASSERT leaves it
// early.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Plays a save from firstTrack to track 79, two sides a track, and returns what was printed. The
// file is declared before the line, so it is still open when the line is destroyed.
std::string Printed(ProgressLine::Mode mode, int firstTrack) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  ProgressLine line(file.get(), mode);
  for (int track = firstTrack; track < 80; ++track)
    for (int head = 0; head < 2; ++head)
      line.Show(Progress{"save", track, head, track * 100.0 / 80, 0, 0, track, 80 - track, "", 0});
  line.Finish();
  // An update stream must be repositioned between writing and reading.
  std::rewind(file.get());
  std::string text;
  for (int c; (c = std::fgetc(file.get())) != EOF;)
    text += static_cast<char>(c);
  return text;
}

int Count(const std::string& text, char c) {
  return static_cast<int>(std::count(text.begin(), text.end(), c));
}

// The percentage is cut, so 31.9 prints as 31. The two times are given in seconds: 65 becomes
// 00:01:05 and 3725 becomes 01:02:05.
TEST(ProgressLine, TextNamesPositionCountsAndTimes) {
  EXPECT_EQ(ProgressText(Progress{"save", 12, 1, 31.9, 2, 14, 65, 3725, "", 0}),
            "save   track 12 head 1   31%  bad 2  retries 14  elapsed 00:01:05  left 01:02:05");
}

TEST(ProgressLine, EachModePrintsItsOwnWay) {
  const std::string redrawn = Printed(ProgressLine::Mode::Redraw, 0);
  // 80 tracks of two sides, each starting with a carriage return.
  EXPECT_EQ(Count(redrawn, '\r'), 160);  // every side redrawn in place
  EXPECT_EQ(Count(redrawn, '\n'), 1);    // and the line ended once at the end
  EXPECT_NE(redrawn.find("track 79 head 1"), std::string::npos);

  const std::string lines = Printed(ProgressLine::Mode::EveryTenTracks, 0);
  EXPECT_EQ(Count(lines, '\r'), 0);
  EXPECT_EQ(Count(lines, '\n'), 8);  // tracks 0, 10, … 70
  EXPECT_NE(lines.find("track 70 head 0"), std::string::npos);
  EXPECT_EQ(lines.find("track 71"), std::string::npos);
  // A range that starts inside a decade prints its first track, then each new decade.
  EXPECT_EQ(Count(Printed(ProgressLine::Mode::EveryTenTracks, 45), '\n'), 4);  // 45, 50, 60, 70

  // Empty although Printed also calls Finish, so the closing newline is held back too.
  EXPECT_EQ(Printed(ProgressLine::Mode::Quiet, 0), "");
}

// The large counts make the first line longer than the second. Finish is not called, because its
// newline would upset the lengths compared below.
TEST(ProgressLine, RedrawBlanksWhatALongerLineLeft) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  ProgressLine line(file.get(), ProgressLine::Mode::Redraw);
  line.Show(Progress{"save", 1, 0, 1, 1234, 5678, 0, 0, "", 0});
  line.Show(Progress{"save", 1, 1, 2, 0, 0, 0, 0, "", 0});
  std::rewind(file.get());
  char buffer[512] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, file.get());
  const std::string text(buffer, n);
  const std::size_t second = text.rfind('\r');
  ASSERT_NE(second, std::string::npos);
  // The last carriage return sits at 1 + the first line's length, and from there to the end is 1 +
  // the second line's length. The two are equal when the padding fills the difference.
  EXPECT_EQ(text.size() - second, second);  // the second line is padded to the first's width
}

// Reads to the end of the file, which leaves the position there, so the test can call it again
// after the line has had another chance to write.
std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text += static_cast<char>(c);
  return text;
}

TEST(ProgressLine, ClearBlanksTheRedrawnLineForAMessage) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  ProgressLine line(file.get(), ProgressLine::Mode::Redraw);
  const Progress p{"scan", 3, 1, 4, 0, 0, 0, 0, "", 0};
  line.Show(p);
  line.Clear();
  const std::string shown = "\r" + ProgressText(p);
  // Clear returns to the start, writes one space for each character of the text and returns again,
  // leaving the cursor at the start for the message. shown.size() - 1 leaves out the leading
  // carriage return.
  EXPECT_EQ(Contents(file.get()), shown + "\r" + std::string(shown.size() - 1, ' ') + "\r");
  line.Clear();  // nothing shown: nothing to clear
  line.Finish();
  // The first Clear added a carriage return, the spaces and another return: size + 1 + (size - 1)
  // + 1. The same total here shows that the second Clear and Finish wrote nothing.
  EXPECT_EQ(Contents(file.get()).size(), 2 * shown.size() + 1);
  // Lines that end themselves need no clearing.
  std::unique_ptr<std::FILE, FileCloser> lines(std::tmpfile());
  ProgressLine plain(lines.get(), ProgressLine::Mode::EveryTenTracks);
  // Track 3 is no multiple of ten but is printed as the first one shown.
  plain.Show(p);
  plain.Clear();
  EXPECT_EQ(Contents(lines.get()), ProgressText(p) + "\n");
}

TEST(ProgressLine, TheLastLineIsPrintedInEveryModeButQuiet) {
  for (const ProgressLine::Mode mode :
       {ProgressLine::Mode::Redraw, ProgressLine::Mode::EveryTenTracks,
        ProgressLine::Mode::Quiet}) {
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ProgressLine line(file.get(), mode);
    line.Show(Progress{"scan", 79, 0, 99, 0, 0, 5, 1, "", 0});
    // In EveryTenTracks mode the Show before this already used up the decade of track 79, so a
    // plain Show would print nothing here. ShowLast prints regardless.
    line.ShowLast(Progress{"scan", 79, 1, 100, 0, 0, 6, 0, "", 0});
    const bool expected = mode != ProgressLine::Mode::Quiet;
    EXPECT_EQ(Contents(file.get()).find("track 79 head 1  100%") != std::string::npos, expected);
  }
}

// A temporary file is not a terminal, which rules out Redraw. The quiet flag takes precedence over
// the kind of stream.
TEST(ProgressLine, QuietAndNonTerminalModesFromTheStream) {
  std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
  EXPECT_EQ(ProgressLine::ModeFor(file.get(), true), ProgressLine::Mode::Quiet);
  EXPECT_EQ(ProgressLine::ModeFor(file.get(), false), ProgressLine::Mode::EveryTenTracks);
}

}  // namespace
}  // namespace sx::batch
