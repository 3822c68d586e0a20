// Start-up from the desktop: a refused DRIVE asks for an image file or the demo disk through the
// window system's dialogs; from a terminal, and for --demo or --sim, a refusal only ends the run.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/desktop_start.h"
#include "disk/backends/sim_drive.h"
#include "disk/demo_disk.h"
#include "support/binary_runner.h"
#include "support/stub_platform.h"

namespace sx::testing {
namespace {

// Answers the choice and the file chooser from queues and records every dialog; windows are
// plain ones that keep what they are told.
class StartPlatform final : public StubPlatform {
 public:
  // One AskChoice call as the program made it, less the icon, which AskChoice drops. The tests
  // compare these records with the expected question, button labels and escape button.
  struct Choice {
    std::string text, title;
    std::vector<std::string> buttons;
    int escapeButton = -1;
  };

  // The numbers are what AskChoice returns, taken from the front, so a case lists its answers in
  // the order the program will ask.
  std::deque<int> choiceAnswers;                       // an empty queue answers Esc
  // A queued nullopt is a cancel too. It lets a case put a cancelled chooser ahead of a later one
  // that returns a file.
  std::deque<std::optional<std::string>> chosenFiles;  // an empty queue cancels
  std::vector<Choice> choices;
  std::vector<std::string> chooserTitles;
  std::vector<platform::FileFilter> lastFilters;
  std::vector<ShownDialog> boxes;

  // The handler is ignored, so these windows have no way to call back into the program.
  std::unique_ptr<platform::Window> CreateWindow(platform::WindowHandler&, int width,
                                                 int height) override {
    return std::make_unique<StubWindow>(width, height);
  }
  platform::MessageResult MessageBox(const std::string& text, const std::string& title,
                                     platform::MessageIcon icon,
                                     platform::MessageButtons buttons) override {
    boxes.push_back({text, title, icon, buttons, platform::MessageResult::Ok, true});
    return platform::MessageResult::Ok;
  }
  int AskChoice(const std::string& text, const std::string& title, platform::MessageIcon,
                const std::vector<std::string>& buttons, int escapeButton) override {
    // Recorded before the answer is looked up, so a question answered by Esc still counts. With an
    // empty queue the caller gets its own escapeButton back, which ends a run that asks more often
    // than the case planned.
    choices.push_back({text, title, buttons, escapeButton});
    if (choiceAnswers.empty()) return escapeButton;
    const int answer = choiceAnswers.front();
    choiceAnswers.pop_front();
    return answer;
  }
  std::optional<std::string> ChooseFileToOpen(
      const std::string& title, const std::vector<platform::FileFilter>& filters) override {
    // The title is kept even when the chooser is then cancelled, so the number of titles is the
    // number of times the chooser was opened.
    chooserTitles.push_back(title);
    lastFilters = filters;
    if (chosenFiles.empty()) return std::nullopt;
    std::optional<std::string> file = chosenFiles.front();
    chosenFiles.pop_front();
    return file;
  }
};

// AskChoice deals in plain ints and NoDriveAnswer is an enumeration. The casts let a queued answer
// stand for a choice and let the recorded escape button be compared with Quit.
constexpr int kOpen = static_cast<int>(NoDriveAnswer::OpenImage);
constexpr int kDemo = static_cast<int>(NoDriveAnswer::Demo);
constexpr int kQuit = static_cast<int>(NoDriveAnswer::Quit);

// TempDir::Write is given strings here, so the demo disk's bytes are copied by range. That keeps
// zero bytes, at which a copy from a C string would stop.
std::string DemoImageBytes() {
  const std::vector<std::uint8_t> bytes = demo::BuildDemoDisk();
  return std::string(bytes.begin(), bytes.end());
}

TEST(DesktopStart, ShortReasonDropsTheAdviceOfEveryKindOfRefusal) {
  struct Case {
    const char* refusal;
    const char* reason;
  };
  // The advice starts at a line break, with or without a carriage return, at a parenthesis or
  // after a semicolon, and the closing full stop goes with it. A full stop inside the reason has
  // to stay, as in "3.5-inch 1.44 MB". A leading "Cannot" becomes "cannot" because the reason is
  // quoted in the middle of a sentence, while a path at the start is left alone.
  const Case cases[] = {
      {"cannot open /dev/fd0: No such file or directory (load the floppy driver: modprobe "
       "floppy; or give a raw image file, --sim IMAGE or --demo)",
       "cannot open /dev/fd0: No such file or directory"},
      {"Cannot open /dev/fd0: no floppy drive answers there.\nCheck the drive name.",
       "cannot open /dev/fd0: no floppy drive answers there"},
      {"Cannot open /dev/fd0: permission denied.\nJoin the group \"floppy\" and log in again.",
       "cannot open /dev/fd0: permission denied"},
      {"/dev/fd0 is mounted on /media/a.\nUnmount it first (umount /media/a).",
       "/dev/fd0 is mounted on /media/a"},
      {"/dev/fd0 is not a 3.5-inch 1.44 MB drive (the driver knows it as 5.25\", CMOS type 2).",
       "/dev/fd0 is not a 3.5-inch 1.44 MB drive"},
      {"a.img is 1000 bytes, not a 1.44 MB disk (1474560 bytes); give a 1.44 MB raw image",
       "a.img is 1000 bytes, not a 1.44 MB disk"},
      {"/dev/fd0 is in use by another program.\r\nClose that program and start again.",
       "/dev/fd0 is in use by another program"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShortRefusalReason(c.refusal), c.reason) << c.refusal;
  // The reason is put inside parentheses, so a full stop or advice left on it would show up in the
  // middle of the question.
  EXPECT_EQ(NoDriveQuestion("Cannot open /dev/fd0: no such device.\nCheck the drive name."),
            "No floppy drive could be opened (cannot open /dev/fd0: no such device).\r\n"
            "Open a disk image file, or try the demo disk?");
}

TEST(DesktopStart, TheChooserOffersEveryImageExtensionSavedImagesAndAllFiles) {
  const std::vector<platform::FileFilter> filters = DiskImageFilters();
  // An ASSERT, because the checks below index entries 0 to 3.
  ASSERT_EQ(filters.size(), 4u);
  const std::vector<std::string> raw = {"*.img", "*.ima", "*.flp", "*.vfd",
                                        "*.dsk", "*.raw", "*.bin"};
  // Vectors compare element by element, so the order of the patterns is checked as well as their
  // presence: the raw extensions first, then "*.sav".
  std::vector<std::string> all = raw;
  all.push_back("*.sav");
  EXPECT_EQ(filters[0].patterns, all);
  EXPECT_EQ(filters[1].patterns, raw);
  EXPECT_EQ(filters[2].patterns, std::vector<std::string>{"*.sav"});
  EXPECT_EQ(filters[3].patterns, std::vector<std::string>{"*"});
}

// The choice's answers in turn, from the desktop with a DRIVE that does not exist.
TEST(DesktopStart, ARefusedDriveAsksUntilAnImageOrTheDemoOpensOrTheUserQuits) {
  TempDir dir;
  dir.Write("good.img", DemoImageBytes());
  // The count constructor makes 1000 zero bytes. Their number is what the program refuses, and the
  // error box is expected to quote it.
  dir.Write("small.img", std::string(1000, '\0'));
  const std::string missing = dir.File("missing.img");
  // Built at run time because the reason quotes the full path inside the temporary directory.
  const std::string question = "No floppy drive could be opened (cannot open " + missing +
                               ": No such file or directory).\r\n"
                               "Open a disk image file, or try the demo disk?";
  // One conversation: the queued answers and files go in, and the exit code, opened disk and error
  // boxes must come out. A null `opened` means that no program may be started.
  struct Case {
    const char* name;
    std::vector<int> answers;
    std::vector<std::optional<std::string>> files;
    int exitCode;                      // 0: started
    const char* opened;                // the DRIVE the started program works on ("" demo)
    std::vector<std::string> refused;  // the error boxes shown, a part of each text
  };
  // In the longest case the first Open is cancelled and shows no box, the second picks small.img
  // and shows one, and the third opens good.img: three questions, three choosers, one box. The
  // escape case queues no answer, so the stub returns the escape button and the run must end with
  // 2, just as for Quit.
  const Case cases[] = {
      {"demo", {kDemo}, {}, 0, "", {}},
      {"quit", {kQuit}, {}, 2, nullptr, {}},
      {"escape", {}, {}, 2, nullptr, {}},
      {"image", {kOpen}, {dir.File("good.img")}, 0, "good.img", {}},
      {"cancel, then a wrong size, then an image",
       {kOpen, kOpen, kOpen},
       {std::nullopt, dir.File("small.img"), dir.File("good.img")},
       0,
       "good.img",
       {"small.img is 1000 bytes"}},
      {"a missing image, then quit",
       {kOpen, kQuit},
       {dir.File("gone.img")},
       2,
       nullptr,
       {"cannot open " + dir.File("gone.img")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh platform for each case, so that no queued answer or recorded dialog carries over
    // into the next counts.
    StartPlatform platform;
    platform.choiceAnswers.assign(c.answers.begin(), c.answers.end());
    platform.chosenFiles.assign(c.files.begin(), c.files.end());
    Options options;
    options.drive = missing;
    options.driveGiven = true;
    options.speed = 0;
    StartedProgram started = StartProgram(platform, options, true);
    EXPECT_EQ(started.exitCode, c.exitCode);
    // An ASSERT, because the checks below dereference the program whenever `opened` is set.
    ASSERT_EQ(started.program != nullptr, c.opened != nullptr);
    if (c.opened) {
      const bool demo = std::string(c.opened).empty();
      EXPECT_EQ(started.program->options.demo, demo);
      // The demo runs on a simulated drive, while an image picked in the chooser is opened as an
      // ordinary DRIVE and has none.
      EXPECT_EQ(started.program->disk.Simulated() != nullptr, demo);
      if (!demo) {
        // The chosen file must replace the refused drive in the options, which went in as
        // missing.img.
        EXPECT_EQ(started.program->options.drive, dir.File(c.opened));
      }
      EXPECT_TRUE(started.program->central);
    }
    // The choice is asked once per answer (Esc: once), always the same question and buttons.
    EXPECT_EQ(platform.choices.size(), std::max<std::size_t>(c.answers.size(), 1));
    for (const StartPlatform::Choice& choice : platform.choices) {
      EXPECT_EQ(choice.text, question);
      EXPECT_EQ(choice.buttons, (std::vector<std::string>{"Open image\u2026", "Demo", "Quit"}));
      // Closing the question with Esc has to mean Quit, not one of the two ways to start.
      EXPECT_EQ(choice.escapeButton, kQuit);
    }
    // The cases queue one file or cancel for each Open answer, so an extra or missing chooser
    // shows here.
    EXPECT_EQ(platform.chooserTitles.size(), c.files.size());
    // An ASSERT, because the loop indexes both lists up to the same count.
    ASSERT_EQ(platform.boxes.size(), c.refused.size());
    for (std::size_t i = 0; i < c.refused.size(); ++i) {
      EXPECT_NE(platform.boxes[i].text.find(c.refused[i]), std::string::npos)
          << platform.boxes[i].text;
      EXPECT_EQ(platform.boxes[i].title, "Error");
    }
  }
}

// From a terminal nothing is asked; a refusal of --sim or --demo, or after the drive opened
// (the trace file), is shown in the message box from the desktop, and nothing is asked either.
TEST(DesktopStart, OtherRefusalsAndTerminalStartsAskNothing) {
  TempDir dir;
  struct Case {
    const char* name;
    bool fromDesktop;
    bool sim;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"terminal, missing drive", false, false, 0},
      {"desktop, missing --sim image", true, true, 1},
      {"terminal, missing --sim image", false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartPlatform platform;
    // An answer is ready although no question is expected: should one be asked, the demo would be
    // chosen instead of the stub falling back to Esc.
    platform.choiceAnswers = {kDemo};
    Options options;
    options.speed = 0;
    options.drive = dir.File("missing.img");
    // The same missing path serves as the drive or as the --sim image, so the rows differ in how
    // the disk was named and where the start came from.
    options.driveGiven = !c.sim;
    if (c.sim) options.simImage = dir.File("missing.img");
    StartedProgram started = StartProgram(platform, options, c.fromDesktop);
    EXPECT_EQ(started.program, nullptr);
    EXPECT_EQ(started.exitCode, 2);
    EXPECT_TRUE(platform.choices.empty());
    EXPECT_EQ(platform.boxes.size(), c.boxes);
  }
  // The demo chosen, then its trace file cannot be written: shown, and the run ends there.
  StartPlatform platform;
  // The second answer would be there for a repeated question. Finding just one recorded choice
  // below shows that the trace file's refusal does not lead back to asking.
  platform.choiceAnswers = {kDemo, kDemo};
  Options options;
  options.speed = 0;
  options.drive = dir.File("missing.img");
  // The directory does not exist, so the file cannot be created, although the demo disk itself
  // opens.
  options.traceFile = dir.File("no-such-dir/trace.txt");
  StartedProgram started = StartProgram(platform, options, true);
  EXPECT_EQ(started.program, nullptr);
  EXPECT_EQ(started.exitCode, 2);
  EXPECT_EQ(platform.choices.size(), 1u);
  ASSERT_EQ(platform.boxes.size(), 1u);
  EXPECT_NE(platform.boxes[0].text.find("cannot write the trace file"), std::string::npos);
}

}  // namespace
}  // namespace sx::testing
