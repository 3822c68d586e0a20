// The hint line: centring, when the line changes and when it stays, and where it is drawn.
#include <gtest/gtest.h>

#include <string>

#include "mainwindow/hints.h"
#include "render/bitmap_text.h"
#include "resources/skin.h"

namespace sx::mainwindow {
namespace {

using F = ItemFamily;

constexpr Color kBackground = 0x123456;

// Position of the first non-blank character and the count of blanks after the text.
struct Centring {
  std::size_t before;
  std::size_t after;
};
Centring Measure(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  const std::size_t last = line.find_last_not_of(' ');
  return {first, line.size() - 1 - last};
}

TEST(HintsTest, TextsAreCentredWithTheExtraBlankAtTheEnd) {
  struct Case {
    const char* text;
    std::size_t before, after;
  };
  const Case cases[] = {
      {"FULL VIEW", 15, 16},     // 31 blanks: the end gets one more
      {"DISK SURFACE", 14, 14},  // 28 blanks
      {"COPY GOOD SECTOR TO MEMORY FOR LATER USE", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string line = CenterHintText(c.text);
    ASSERT_EQ(line.size(), 40u);
    const Centring m = Measure(line);
    EXPECT_EQ(m.before, c.before);
    EXPECT_EQ(m.after, c.after);
  }
  // A trailing blank of the text itself counts as text.
  EXPECT_EQ(CenterHintText("SCAN DISK WITH USER DEFINED OPTIONS "),
            "  SCAN DISK WITH USER DEFINED OPTIONS   ");
  // Longer texts are left as they are.
  const std::string longer(45, 'X');
  EXPECT_EQ(CenterHintText(longer), longer);
}

TEST(HintsTest, LineForRegionCodes) {
  render::WindowState s;
  s.CurrentView = render::View::kFull;
  EXPECT_EQ(HintLineFor(s, {F::kViews, 4}), CenterHintText("FULL VIEW"));
  EXPECT_EQ(HintLineFor(s, {F::kSelector, 3}),
            CenterHintText("NUMBER OF SECTORS TO TEST EACH TIME"));
  // No region, or a group outside 1..9: forty blanks.
  EXPECT_EQ(HintLineFor(s, {F::kNone, 0}), std::string(40, ' '));
  EXPECT_EQ(HintLineFor(s, {static_cast<F>(10), 1}), std::string(40, ' '));
  // A group without text for the item: the line keeps its text.
  EXPECT_EQ(HintLineFor(s, {F::kFormat, 11}), std::nullopt);
  EXPECT_EQ(HintLineFor(s, {F::kClocks, 6}), std::nullopt);
  // The views without the panel write nothing.
  for (render::View view : {render::View::kSurface, render::View::kSmall}) {
    s.CurrentView = view;
    EXPECT_EQ(HintLineFor(s, {F::kViews, 4}), std::nullopt);
    EXPECT_EQ(HintLineFor(s, {F::kNone, 0}), std::nullopt);
  }
  // The About box is open: the line stays still.
  s.CurrentView = render::View::kCentral;
  s.MainWindowActive = false;
  EXPECT_EQ(HintLineFor(s, {F::kViews, 4}), std::nullopt);
  EXPECT_EQ(HintLineFor(s, {F::kNone, 0}), std::nullopt);
}

TEST(HintsTest, EveryPanelItemHasItsText) {
  struct Count {
    F group;
    int items;
  };
  for (const Count c : {Count{F::kScan, 10},
                        {F::kFormat, 10},
                        {F::kRecover, 10},
                        {F::kEdit, 14},
                        {F::kTabs, 4},
                        {F::kWindow, 8},
                        {F::kViews, 4},
                        {F::kClocks, 5}}) {
    for (int i = 1; i <= c.items; ++i) {
      const auto text = HintText({c.group, i});
      ASSERT_TRUE(text) << ToNumber(c.group) << "." << i;
      EXPECT_LE(text->size(), 40u);
    }
    EXPECT_FALSE(HintText({c.group, c.items + 1}));
  }
  EXPECT_EQ(*HintText({F::kEdit, 5}), "PERFORM VERIFY DISK OPERATION");
  EXPECT_EQ(*HintText({F::kScan, 6}), "PERFORM DISK VERIFY OPERATION");
  EXPECT_EQ(*HintText({F::kWindow, 4}), "CLICK TO CHANGE/REFRESH DISK");
}

TEST(HintsTest, LineIsDrawnAtPanelRow106FromX187) {
  const resources::Skin skin;
  render::WindowState s;
  s.CurrentView = render::View::kFull;
  Surface drawn(572, 405, kBackground);
  ASSERT_TRUE(ShowHint(drawn, skin, s, {F::kViews, 4}));

  // The same cells drawn piece by piece: 15 blanks, the text at 187 + 75, 16 blanks.
  Surface expected(572, 405, kBackground);
  render::DrawBitmapText(expected, skin, 187, 390, std::string(15, ' '), 1);
  render::DrawBitmapText(expected, skin, 262, 390, "FULL VIEW", 1);
  render::DrawBitmapText(expected, skin, 307, 390, std::string(16, ' '), 1);
  for (int y = 0; y < 405; ++y)
    for (int x = 0; x < 572; ++x)
      ASSERT_EQ(drawn.GetPixel(x, y), expected.GetPixel(x, y)) << x << "," << y;
  EXPECT_EQ(HintLineRect(render::View::kFull), Rect::FromSize(187, 390, 200, 8));
}

TEST(HintsTest, NothingIsDrawnWhileTheLineStays) {
  const resources::Skin skin;
  render::WindowState s;
  s.CurrentView = render::View::kCentral;
  Surface surface(572, 153, kBackground);
  ASSERT_TRUE(ShowHint(surface, skin, s, {F::kWindow, 1}));
  const Surface before = surface;
  s.MainWindowActive = false;  // About box open
  EXPECT_FALSE(ShowHint(surface, skin, s, {F::kNone, 0}));
  s.MainWindowActive = true;
  EXPECT_FALSE(ShowHint(surface, skin, s, {F::kRecover, 12}));  // no text for the item
  for (int y = 0; y < 153; ++y)
    for (int x = 0; x < 572; ++x)
      ASSERT_EQ(surface.GetPixel(x, y), before.GetPixel(x, y));
  // The next write over a region replaces the whole line.
  EXPECT_TRUE(ShowHint(surface, skin, s, {F::kNone, 0}));
  Surface blanks(572, 153, kBackground);
  render::DrawBitmapText(blanks, skin, 187, 138, std::string(40, ' '), 1);
  for (int x = 187; x < 387; ++x)
    for (int y = 138; y < 146; ++y)
      ASSERT_EQ(surface.GetPixel(x, y), blanks.GetPixel(x, y));
}

}  // namespace
}  // namespace sx::mainwindow
