// The GO button opens in five 100 ms steps while the pointer rests on it, and only the fully
// open button starts the selected mode; pressed while an operation runs it is STOP.
#include <gtest/gtest.h>

#include <string>

#include "support/binary_runner.h"
#include "support/matrix_support.h"

namespace sx::testing {
namespace {

int TraceLines(const std::string& trace) {
  int lines = 0;
  for (char c : trace)
    lines += c == '\n';
  return lines;
}

TEST(GoButton, StartsOnlyOnceOpenAndStopsAtOnce) {
  struct Case {
    int hoverMs;
    bool starts;
  };
  for (Case c : {Case{250, false}, Case{450, false}, Case{650, true}}) {
    TempDir dir;
    // Click after resting on GO, then leave it; a second later, look; then press STOP.
    dir.Write("s.txt", "move 290 300\nwait " + std::to_string(c.hoverMs) +
                           "\nclick 290 300\nmove 100 100\nwait 1000\ndump running.txt\n"
                           "click 290 300\nwaitidle\ndump d.txt\n");
    RunResult r = RunSectorix({"--demo", "--trace", "t.txt", "--script", "s.txt"}, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(DumpField(dir.Read("running.txt"), "ActiveOperation"), c.starts ? "1" : "0")
        << "hover " << c.hoverMs << " ms";
    std::string trace = dir.Read("t.txt");
    // Without a start only the close's reset reaches the drive.
    EXPECT_EQ(TraceLines(trace) > 1, c.starts) << "hover " << c.hoverMs << " ms\n" << trace;
    // STOP acts from any frame: the scan ended long before the whole disk (160 sides).
    EXPECT_LT(TraceLines(trace), 20) << trace;
    const std::string after = dir.Read("d.txt");
    EXPECT_EQ(DumpField(after, "ActiveOperation"), "0");
    // The stopped scan's outcome, as the window's end handler kept it: every sector of the
    // range counted once, most of them not reached.
    EXPECT_EQ(DumpField(after, "LastEnding"), c.starts ? "stopped" : "none");
    if (c.starts) {
      const int good = std::stoi(DumpField(after, "LastGood"));
      const int unreadable = std::stoi(DumpField(after, "LastUnreadable"));
      const int notRead = std::stoi(DumpField(after, "LastNotRead"));
      EXPECT_GT(good, 0);
      EXPECT_GT(notRead, 2000);
      EXPECT_EQ(good + unreadable + notRead, 2880);
    }
  }
}

TEST(GoButton, AnEditRunEndedByGoOrCloseKeepsItsOutcome) {
  struct Case {
    const char* what;
    std::string end;
  };
  const Case cases[] = {{"GO", matrix::Click(matrix::kGo) + "waitidle\ndump end.txt\n"},
                        {"close", "close\n"}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("s.txt", matrix::Click(matrix::kTabEdit) + matrix::PressGo() +
                           "move 100 100\nwait 1500\ndump running.txt\n" + c.end);
    RunResult r = RunSectorix({"--demo", "--dump", "end.txt", "--script", "s.txt"}, dir.Path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string running = dir.Read("running.txt");
    EXPECT_EQ(DumpField(running, "ActiveOperation"), "4") << c.what;
    EXPECT_EQ(DumpField(running, "LastEnding"), "none") << c.what;
    // The run's outcome counts the whole disk: the sectors under the cursor were read.
    const std::string end = dir.Read("end.txt");
    EXPECT_EQ(DumpField(end, "ActiveOperation"), "0") << c.what;
    EXPECT_EQ(DumpField(end, "LastEnding"), "done") << c.what;
    const int good = std::stoi(DumpField(end, "LastGood"));
    EXPECT_GT(good, 0) << c.what;
    EXPECT_EQ(good + std::stoi(DumpField(end, "LastUnreadable")) +
                  std::stoi(DumpField(end, "LastNotRead")),
              2880)
        << c.what;
  }
}

TEST(GoButton, FramesGoFromClosedToOpenWhileThePointerRests) {
  TempDir dir;
  dir.Write("s.txt",
            "screenshot f0.png\nmove 290 300\nwait 150\nscreenshot f1.png\nwait 200\n"
            "screenshot f3.png\nwait 300\nscreenshot f5.png\n");
  RunResult r = RunSectorix({"--demo", "--script", "s.txt"}, dir.Path());
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The GO picture (262..318 x 291..307) changes at every step shown.
  std::string shots[] = {dir.Read("f0.png"), dir.Read("f1.png"), dir.Read("f3.png"),
                         dir.Read("f5.png")};
  for (int i = 0; i < 3; ++i)
    EXPECT_NE(shots[i], shots[i + 1]) << "step " << i;
}

}  // namespace
}  // namespace sx::testing
