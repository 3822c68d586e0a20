/*
 * Turns the region code under the pointer into a line of text and writes it in the control panel.
 * ShowHint asks HintLineFor what the line must show; that looks the text up through HintText and
 * pads it with CenterHintText, and ShowHintLine then draws the result. No state is kept here: the
 * answer depends on the window state and the region code passed in. A missing value means "leave
 * the line as it is", which differs from a line of blanks, which clears it.
 */
#include "mainwindow/hints.h"

#include <array>

#include "render/bitmap_text.h"
#include "render/views.h"

namespace sx::mainwindow {
namespace {

// The position in the array is the item number: Item reads entry item - 1, so inserting or moving
// a text shifts the hints of the items after it. The same holds for the other arrays below.
constexpr std::array<std::string_view, 10> kScanHints = {
    "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK",
    "CHECK FOR POSSIBLE BAD SECTORS",
    "SCAN DISK WITH USER DEFINED OPTIONS ",
    "PERFORM READ OPERATION",
    "PERFORM WRITE AND READ OPERATION",
    "PERFORM DISK VERIFY OPERATION",
    "MARK BAD SECTORS WHEN BAD SECTOR FOUND",
    "JUMP BAD SECTORS (DO NOT TEST)",
    "SEARCH BAD SECTOR POSITION",
    "COPY GOOD SECTOR TO MEMORY FOR LATER USE",
};

constexpr std::array<std::string_view, 10> kFormatHints = {
    "FULL FORMAT - DISK INITIALIZATION",
    "QUICK FORMAT - ERASE ALL INFORMATION",
    "MARK BAD TRACK WHEN BAD TRACK FOUND",
    "JUMP BAD SECTORS (DO NOT FORMAT)",
    "PERFORM READ OPERATION",
    "PERFORM DISK VERIFY OPERATION",
    "NUMBER OF BAD SECTORS",
    "NUMBER OF DATA SECTORS",
    "PERCENTAGE OF FREE SPACE",
    "DATA SPACE IN BYTES",
};

constexpr std::array<std::string_view, 10> kRecoverHints = {
    "SAVE DISK IMAGE TO DISK",         "LOAD SAVED FILE TO DISK",
    "MARK BAD SECTORS AS IN ORIGINAL", "JUMP BAD SECTORS (DO NOT READ)",
    "SEARCH BAD SECTOR POSITION",      "INCREASE NUMBER OF RETRY",
    "DECREASE NUMBER OF RETRY",        "NAME OF SAVED FILE",
    "SECTORS LEFT TO HAVE FULL DISK",  "READS LEFT TO ABANDON SECTOR",
};

constexpr std::array<std::string_view, 14> kEditHints = {
    "MARK BAD SECTORS WHEN FOUND",
    "COPY GOOD SECTOR TO MEMORY FOR LATER USE",
    "PERFORM READ OPERATION",
    "PERFORM WRITE AND READ OPERATION",
    "PERFORM VERIFY DISK OPERATION",
    "FORMAT TRACK - ERASE DATA",
    "OVERWRITE SECTORS - ERASE DATA",
    "SET SECTORS AS BAD",
    "SET SECTORS AS GOOD",
    "NUMBER OF FREE SECTORS",
    "FREE SPACE IN BYTES",
    "AVAILABLE SPACE IN BYTES",
    "BAD SPACE IN BYTES",
    "NUMBER OF BAD SECTORS",
};

constexpr std::string_view kSelectorHint = "NUMBER OF SECTORS TO TEST EACH TIME";

constexpr std::array<std::string_view, 4> kTabHints = {
    "DISK SCAN - SEARCH AND MARK SECTORS",
    "FORMAT DISK - INITIALIZATION",
    "RECOVER DATA IN BAD SECTORS",
    "EDIT BAD SECTOR TABLE",
};

constexpr std::array<std::string_view, 8> kWindowHints = {
    "DISK SURFACE",
    "CLICK TO SEE ABOUT BOX",
    "CLICK TO LEAVE SECTORIX",
    "CLICK TO CHANGE/REFRESH DISK",
    "CLICK TO START ACTIVE OPERATION",
    "CLICK TO GET HELP WITH SECTORIX",
    "CURRENT DISK TEST POSITION",
    "AVERAGE READ TIME",
};

constexpr std::array<std::string_view, 4> kViewHints = {
    "CENTRAL VIEW",
    "SURFACE VIEW",
    "SMALL VIEW",
    "FULL VIEW",
};

constexpr std::array<std::string_view, 5> kClockHints = {
    "CURRENT TIME", "FINISH TIME", "TIME ELAPSED", "TIME LEFT", "TOTAL TIME",
};

// Item numbers count from 1. With N = 10, item 1 reads index 0 and item 10 reads index 9, while 0
// and 11 give nullopt instead of reading outside the array.
template <std::size_t N>
std::optional<std::string_view> Item(const std::array<std::string_view, N>& texts, int item) {
  if (item < 1 || item > static_cast<int>(N)) return std::nullopt;
  return texts[static_cast<std::size_t>(item - 1)];
}

bool PanelView(render::View view) {
  return render::PanelShown(view);
}

}  // namespace

std::optional<std::string_view> HintText(RegionCode code) {
  switch (code.family) {
    case ItemFamily::kScan:
      return Item(kScanHints, code.item);
    case ItemFamily::kFormat:
      return Item(kFormatHints, code.item);
    case ItemFamily::kRecover:
      return Item(kRecoverHints, code.item);
    case ItemFamily::kEdit:
      return Item(kEditHints, code.item);
    case ItemFamily::kSelector:
      // One text serves the whole selector, so the item number is not looked at.
      return kSelectorHint;
    case ItemFamily::kTabs:
      return Item(kTabHints, code.item);
    case ItemFamily::kWindow:
      return Item(kWindowHints, code.item);
    case ItemFamily::kViews:
      return Item(kViewHints, code.item);
    case ItemFamily::kClocks:
      return Item(kClockHints, code.item);
    default:
      return std::nullopt;
  }
}

std::string CenterHintText(std::string_view text) {
  std::string line(text);
  bool atEnd = true;
  // A text of 9 characters such as "TIME LEFT" needs 31 blanks: 16 go to the end and 15 to the
  // start, so an odd blank falls on the right.
  while (static_cast<int>(line.size()) < kHintLineCharacters) {
    if (atEnd)
      line.push_back(' ');
    else
      line.insert(line.begin(), ' ');
    atEnd = !atEnd;
  }
  return line;
}

std::optional<std::string> HintLineFor(const render::WindowState& state, RegionCode code) {
  if (!state.MainWindowActive) return std::nullopt;  // the About box is open: the line stays
  if (!PanelView(state.CurrentView)) return std::nullopt;
  // Only families from kScan to kClocks have texts. Any other code goes on to the blank line
  // below, which wipes the previous hint once the pointer leaves the named regions.
  if (ToNumber(code.family) >= ToNumber(ItemFamily::kScan) &&
      ToNumber(code.family) <= ToNumber(ItemFamily::kClocks)) {
    std::optional<std::string_view> text = HintText(code);
    // An item without a text inside a known family leaves the old hint standing, unlike a code
    // outside the families.
    if (!text) return std::nullopt;
    return CenterHintText(*text);
  }
  return std::string(static_cast<std::size_t>(kHintLineCharacters), ' ');
}

Rect HintLineRect(render::View view) {
  if (!PanelView(view)) return {};
  // 40 characters of 5 × 8 pixels make a strip 200 wide and 8 high. The left and top must match
  // those used in ShowHintLine, or the caller would refresh a different area from the one drawn.
  return Rect::FromSize(kHintLineLeft, render::BarTop(view) + kHintLineTop,
                        kHintLineCharacters * kHintCharWidth, kHintCharHeight);
}

bool ShowHintLine(Surface& target, const resources::Skin& skin, render::View view,
                  std::string_view text) {
  if (!PanelView(view)) return false;
  // Text coming from ShowHint already has 40 characters, so centring it again changes nothing; the
  // call matters for callers that pass a raw text.
  render::DrawBitmapText(target, skin, kHintLineLeft, render::BarTop(view) + kHintLineTop,
                         CenterHintText(text), render::text_style::kTall);
  return true;
}

bool ShowHint(Surface& target, const resources::Skin& skin, const render::WindowState& state,
              RegionCode code) {
  std::optional<std::string> line = HintLineFor(state, code);
  if (!line) return false;
  return ShowHintLine(target, skin, state.CurrentView, *line);
}

}  // namespace sx::mainwindow
