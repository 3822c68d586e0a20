#include "support/monkey_script.h"

#include <random>
#include <sstream>

#include "support/binary_runner.h"

namespace sx::testing {

namespace {

// The main window's client area (FULL VIEW, the tallest) and the two bar tops of the views.
constexpr int kClientWidth = 572;
constexpr int kClientHeight = 405;
constexpr int kBarTops[] = {32, 284};

// Targets in panel coordinates (x client, y below the bar top): left, top, width, height.
struct Box {
  int left, top, width, height;
};
constexpr Box kViewButtons[] = {
    {337, 7, 11, 11}, {354, 7, 11, 11}, {371, 7, 11, 11}, {388, 7, 11, 11}};
constexpr Box kDiskButton{233, 6, 14, 13};
constexpr Box kHelpButton{428, 6, 137, 13};
constexpr Box kMakerButton{8, 6, 97, 13};  // opens the About box
constexpr Box kTabs{264, 28, 51, 71};
constexpr Box kSelector{19, 104, 89, 13};
// The option panels' controls (presets, methods, toggles, lamps, retry arrows, file name,
// EDIT options and actions).
constexpr Box kPanelControls[] = {{114, 40, 41, 47},  {165, 39, 40, 42}, {214, 31, 32, 60},
                                  {166, 40, 41, 30},  {167, 41, 41, 30}, {138, 65, 22, 6},
                                  {109, 69, 137, 22}, {112, 39, 37, 49}, {219, 31, 27, 60}};
// The track slider and its two cursors, client pixels.
constexpr Box kSlider{4, 4, 565, 15};
// GO: hover on it for the hint delay, then click.
constexpr int kGoX = 290;
constexpr int kGoBelowBar = 16;
constexpr int kGoHoverMs = 600;

const char* const kKeys[] = {"Left", "Right", "Up", "Down", "Return", "Escape", "Space",
                             "a",    "s",     "q",  "x",    "E",      "F"};

class Monkey {
 public:
  explicit Monkey(std::uint32_t seed) : rng_(seed) {}

  int Below(int n) { return static_cast<int>(rng_() % static_cast<std::uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }
  int Between(int low, int high) { return low + Below(high - low + 1); }

  void Line(const std::string& text) { script_ << text << '\n'; }

  void Pointer(const char* what, int x, int y, bool right = false) {
    script_ << what << ' ' << x << ' ' << y << (right ? " right" : "") << '\n';
  }

  // A click, a press-move-release drag or a hover somewhere inside the box.
  void Touch(const Box& box, int barTop) {
    const int x = box.left + Below(box.width);
    const int y = barTop + box.top + Below(box.height);
    const int kind = Below(10);
    const bool right = Chance(5);
    if (kind < 6) {
      Pointer("click", x, y, right);
    } else if (kind < 8) {
      Pointer("move", x, y);
    } else {
      Pointer("press", x, y, right);
      Line("wait " + std::to_string(Between(1, 900)));  // long enough for the repeat timers
      Pointer("release", x, y, right);
    }
  }

  void Drag(const Box& box) {
    const int y = box.top + Below(box.height);
    Pointer("press", box.left + Below(box.width), y);
    for (int steps = Between(1, 5); steps > 0; --steps)
      Pointer("move", box.left + Below(box.width), y + Between(-3, 3));
    Pointer("release", box.left + Below(box.width), y);
  }

  void Event() {
    const int barTop = kBarTops[Below(2)];
    const int pick = Below(100);
    if (pick < 12) {
      Touch(kViewButtons[Below(4)], barTop);
    } else if (pick < 14) {
      Touch(kDiskButton, barTop);
    } else if (pick < 15) {
      Touch(kHelpButton, barTop);
    } else if (pick < 16) {
      // The About box takes every input until it is closed (its animation is costly to run
      // for long): a short look, a click on it, then Escape.
      Pointer("click", kMakerButton.left + Below(kMakerButton.width),
              barTop + kMakerButton.top + Below(kMakerButton.height));
      Line("wait " + std::to_string(Between(16, 300)));
      if (Chance(50)) Pointer("click", Below(kClientWidth), Below(kClientHeight));
      Line("key Escape");
    } else if (pick < 30) {
      Touch(kTabs, barTop);
    } else if (pick < 36) {
      Touch(kSelector, barTop);
    } else if (pick < 58) {
      Touch(kPanelControls[Below(static_cast<int>(std::size(kPanelControls)))], barTop);
    } else if (pick < 68) {
      Pointer("move", kGoX, barTop + kGoBelowBar);
      Line("wait " + std::to_string(kGoHoverMs));
      Pointer("click", kGoX, barTop + kGoBelowBar);
    } else if (pick < 74) {
      Drag(kSlider);
    } else if (pick < 84) {
      Box anywhere{Below(kClientWidth), Below(kClientHeight), 1, 1};
      while (InMaker(anywhere.left, anywhere.top))
        anywhere = {Below(kClientWidth), Below(kClientHeight), 1, 1};
      Touch(anywhere, 0);
    } else if (pick < 96) {
      const char* key = kKeys[Below(static_cast<int>(std::size(kKeys)))];
      const int kind = Below(4);
      if (kind == 0)
        Line(std::string("keydown ") + key);
      else if (kind == 1)
        Line(std::string("keyup ") + key);
      else
        Line(std::string("key ") + key);
    } else {
      static const char* const kDiskEvents[] = {"eject", "insert", "protect", "unprotect",
                                                "change "};
      const int which = Below(5);
      Line(std::string("disk ") + kDiskEvents[which] +
           (which == 4 ? std::string(kMonkeyOtherDisk) : std::string()));
    }
    if (Chance(40)) Line("wait " + std::to_string(WaitMs()));
    // Escape means something only to the About box. Input that was due while the box was
    // still opening went to the main window, so an Escape meant for it may have been missed.
    if (Chance(6)) Line("key Escape");
  }

  static bool InMaker(int x, int y) {
    for (int barTop : kBarTops)
      if (x >= kMakerButton.left && x < kMakerButton.left + kMakerButton.width &&
          y >= barTop + kMakerButton.top && y < barTop + kMakerButton.top + kMakerButton.height)
        return true;
    return false;
  }

  // Mostly short pauses, sometimes long enough for an operation to get far.
  int WaitMs() {
    const int kind = Below(20);
    if (kind < 12) return Between(1, 120);
    if (kind < 19) return Between(100, 1000);
    return Between(1000, 5000);
  }

  std::string FaultPlan() {
    std::ostringstream plan;
    plan << "# monkey faults\n";
    for (int i = Below(6); i > 0; --i) {
      const int first = Between(1, 2880);
      const int last = std::min(2880, first + Below(Chance(20) ? 40 : 3));
      static const char* const kModes[] = {"", " read", " write", " verify", " all"};
      plan << "bad " << first << '-' << last << kModes[Below(5)];
      if (Chance(20)) plan << " status " << (Chance(50) ? "04" : "40");
      plan << '\n';
    }
    for (int i = Below(5); i > 0; --i)
      plan << "weak " << Between(1, 2880) << ' ' << Between(1, 6) << '\n';
    if (Chance(15)) plan << "unformatted " << Below(80) << ' ' << Below(2) << '\n';
    if (Chance(15)) plan << "protect\n";
    if (Chance(5)) plan << "nodisk\n";
    if (Chance(40)) plan << "change after " << Between(1, 3000) << '\n';
    return plan.str();
  }

  std::string Script() const { return script_.str(); }

 private:
  std::mt19937 rng_;
  std::ostringstream script_;
};

// A dump field's space-separated values.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

bool IntIn(const std::string& text, int low, int high) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(text, &used);
    return used == text.size() && v >= low && v <= high;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

MonkeyCase MakeMonkeyCase(std::uint32_t seed, int events) {
  Monkey monkey(seed);
  MonkeyCase c;
  c.faultPlan = monkey.FaultPlan();
  monkey.Line("# monkey seed " + std::to_string(seed));
  monkey.Line("autoanswer on");
  for (int i = 0; i < events; ++i)
    monkey.Event();
  // The close button's path stops whatever runs, then ends the program.
  monkey.Line("close");
  c.script = monkey.Script();
  return c;
}

std::vector<std::string> MonkeyDumpProblems(const std::string& dump) {
  std::vector<std::string> problems;
  auto expect = [&](bool ok, const std::string& name) {
    if (!ok) problems.push_back(name + " = " + DumpField(dump, name));
  };
  auto intField = [&](const char* name, int low, int high) {
    expect(IntIn(DumpField(dump, name), low, high), name);
  };
  intField("ActiveOperation", 0, 0);
  intField("SelectedMode", 1, 4);
  intField("CurrentView", 0, 3);
  intField("SectorsPerRead", 1, 4);
  intField("StartPosition", 1, 80);
  intField("EndPosition", 1, 80);
  intField("RetryCounter", 1, 9999);
  intField("RetryLimit", 0, 9999);
  intField("FatChanged", 0, 0);
  intField("EditTrack", 0, 79);
  intField("EditHead", 0, 1);
  intField("EditSector", 0, 18);
  expect(DumpField(dump, "SavedFileName") != "<missing>", "SavedFileName");
  if (IntIn(DumpField(dump, "StartPosition"), 1, 80) &&
      IntIn(DumpField(dump, "EndPosition"), 1, 80))
    expect(std::stoi(DumpField(dump, "StartPosition")) <= std::stoi(DumpField(dump, "EndPosition")),
           "StartPosition");

  // Options: -1 or 0 each, the right number of rows, one of each radio group chosen.
  struct Row {
    const char* name;
    std::size_t rows;
    std::vector<std::pair<int, int>> oneOf;  // 1-based row ranges of which exactly one is on
  };
  for (const Row& row : {Row{"ScanOptions", 10, {{1, 3}}}, Row{"ScanUserOptions", 10, {}},
                         Row{"FormatOptions", 6, {{1, 2}}}, Row{"RecoverOptions", 5, {{1, 2}}},
                         Row{"EditOptions", 9, {}}}) {
    const std::vector<std::string> w = Words(DumpField(dump, row.name));
    bool ok = w.size() == row.rows;
    for (const std::string& v : w)
      ok = ok && (v == "-1" || v == "0");
    for (auto [first, last] : row.oneOf) {
      int on = 0;
      for (int i = first; ok && i <= last; ++i)
        on += w[static_cast<std::size_t>(i - 1)] == "-1";
      ok = ok && on == 1;
    }
    expect(ok, row.name);
  }
  // SCAN reads in every method: read, write+read or verify, never none.
  if (const auto w = Words(DumpField(dump, "ScanOptions")); w.size() == 10)
    expect(w[3] == "-1" || w[5] == "-1", "ScanOptions");

  // The sector map: the start map (never loaded), a disk without a FAT12 (the blank disk: every
  // sector data in use) or the fixed layout of the system area.
  const std::string area = DumpField(dump, "SectorArea");
  bool areaOk = area.size() == 2880 && area.find_first_not_of("1234567") == std::string::npos;
  if (areaOk && area != std::string(2880, '3') && area != std::string(2880, '4')) {
    std::string layout =
        std::string(1, '1') + std::string(9, '5') + std::string(9, '2') + std::string(14, '6');
    areaOk =
        area.compare(0, 33, layout) == 0 && area.find_first_not_of("347", 33) == std::string::npos;
  }
  expect(areaOk, "SectorArea");
  const std::string test = DumpField(dump, "SectorTest");
  expect(test.size() == 2880 && test.find_first_not_of("123") == std::string::npos, "SectorTest");
  const std::string held = DumpField(dump, "SectorHeld");
  expect(held.size() == 2880 && held.find_first_not_of("01") == std::string::npos, "SectorHeld");
  const std::vector<std::string> fat = Words(DumpField(dump, "SectorFat"));
  bool fatOk = fat.size() == 2880;
  for (const std::string& v : fat)
    fatOk = fatOk && IntIn(v, 0, 4095);
  expect(fatOk, "SectorFat");
  return problems;
}

}  // namespace sx::testing
