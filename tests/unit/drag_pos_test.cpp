/*
 * Tests a slider with a start and an end cursor by looking at the pixels it draws, the values it
 * accepts and the way it follows the pointer. SliderFixture joins it to a fake window and copies
 * its surface to the window's canvas at each redraw, so the pixel checks use window coordinates.
 * MouseOp picks a cursor and starts a timer; each tick turns the pointer's place into a position
 * and passes it through the same rules as the setters. Drawing and dragging need the properties to
 * be read first.
 */
#include "controls/drag_pos.h"

#include <gtest/gtest.h>

#include "support/controls_fake_platform.h"

namespace sx::controls {
namespace {

using testing::ControlsFakePlatform;
using testing::ControlsFakeWindow;

constexpr Color kStripColor = Rgb(20, 30, 40);
constexpr Color kRed = Rgb(255, 0, 0);
// Away from the screen's origin, so that mixing up screen and window coordinates would show in the
// drag tests.
constexpr Point kWindowOnScreen = {100, 200};

// The main window's slider on a fake host, drawn into the host's canvas on every redraw.
struct SliderFixture {
  // Must stay above the slider, which is constructed from it.
  ControlsFakePlatform platform;
  ControlsFakeWindow host{572, 405};
  DragPos slider{platform, start_end::kWidth, start_end::kHeight};
  int drawn = 0;
  int positionEvents = 0;

  // With `read` false the slider stays in its state before properties are loaded, so a test can
  // check that state or load values of its own.
  explicit SliderFixture(bool read = true) {
    host.Move(kWindowOnScreen.x, kWindowOnScreen.y);
    slider.SetForm(host, start_end::kLeft, start_end::kTop);
    slider.SetCursorImages(start_end::kStartCursorImage, start_end::kEndCursorImage);
    // Counts the redraws and puts the slider's picture on the host, which is what the pixel checks
    // look at.
    slider.SetOnDrawn([this] {
      ++drawn;
      slider.CopyTo(host.Canvas());
    });
    slider.SetOnPosition([this] { ++positionEvents; });
    if (read) slider.ReadProperties(start_end::Design(Surface(565, 9, kStripColor)));
  }
  // Puts the pointer dx pixels right of the control's left edge.
  void PointAt(int dx) {
    platform.MovePointer(kWindowOnScreen.x + start_end::kLeft + dx, kWindowOnScreen.y + 50);
  }
  // Fires the drag timer by hand, so no test waits for real time.
  bool Tick() { return platform.FireTimer(kDragTimerId); }
  Color Host(int x, int y) { return host.Canvas().GetPixel(x, y); }
};

// The red columns of one host row, as [first, last].
std::pair<int, int> RedSpan(SliderFixture& f, int y) {
  int first = -1, last = -1;
  for (int x = 0; x < 572; ++x) {
    if (f.Host(x, y) != kRed) continue;
    if (first < 0) first = x;
    last = x;
  }
  return {first, last};
}

TEST(DragPosDrawing, CursorsAtTracksOneAndEighty) {
  SliderFixture f;
  f.slider.DrawCursor();
  ASSERT_EQ(f.drawn, 1);
  // Bases along the top row: host x 6..13 and 561..568, strip colour around them.
  EXPECT_EQ(f.Host(5, 8), kStripColor);
  for (int x = 6; x <= 13; ++x)
    EXPECT_EQ(f.Host(x, 8), kRed) << x;
  EXPECT_EQ(f.Host(14, 8), kStripColor);
  EXPECT_EQ(f.Host(560, 8), kStripColor);
  for (int x = 561; x <= 568; ++x)
    EXPECT_EQ(f.Host(x, 8), kRed) << x;
  // Tips at (9, 16) and (564, 16), alone on the bottom row.
  EXPECT_EQ(f.Host(9, 16), kRed);
  EXPECT_EQ(f.Host(564, 16), kRed);
  EXPECT_EQ(f.Host(8, 16), kStripColor);
  EXPECT_EQ(f.Host(10, 16), kStripColor);
  EXPECT_EQ(f.Host(563, 16), kStripColor);
  EXPECT_EQ(f.Host(565, 16), kStripColor);
  // Nothing outside the control's place.
  EXPECT_EQ(f.Host(9, 17), Rgb(0, 0, 0));
  // The triangles narrow towards the tip.
  auto [l12, r12] = RedSpan(f, 12);
  EXPECT_GT(l12, 6);
  EXPECT_LT(r12, 568);
}

TEST(DragPosDrawing, CursorImagesFollowThePositions) {
  SliderFixture f;
  f.slider.DrawCursor();
  // a = 7, b = 3: lefts a*p - b, width a + b, height of the control; tops stay.
  EXPECT_EQ(f.slider.StartCursorImage(), Rect::FromSize(4, 4, 10, 9));
  EXPECT_EQ(f.slider.EndCursorImage(), Rect::FromSize(557, 4, 10, 9));
  f.slider.SetStartPosition(20);
  // 7 * 20 - 3 = 137.
  EXPECT_EQ(f.slider.StartCursorImage().left, 137);
  EXPECT_EQ(f.Host(137 + 2 + 3, 16), kRed);  // tip of the start cursor at track 20
}

TEST(DragPosDrawing, NothingBeforePropertiesOrHost) {
  // One of the two needs is absent in each half: here the properties are not read, below they are
  // read but no host is set.
  SliderFixture unread(false);
  unread.slider.DrawCursor();
  EXPECT_EQ(unread.drawn, 0);

  ControlsFakePlatform platform;
  DragPos noHost(platform, 565, 9);
  int drawn = 0;
  noHost.SetOnDrawn([&] { ++drawn; });
  noHost.ReadProperties(start_end::Design(Surface(565, 9)));
  noHost.DrawCursor();
  EXPECT_EQ(drawn, 0);
}

TEST(DragPosDrawing, WithoutPictureTheStripIsBlackAndOldCursorsGo) {
  SliderFixture f;
  f.slider.SetPicture(std::nullopt);
  f.slider.DrawCursor();
  // Redraws by itself. The whole strip has to be painted again, or the first cursor would stay
  // visible.
  f.slider.SetStartPosition(30);
  EXPECT_EQ(f.Host(9, 16), Rgb(0, 0, 0));  // the cursor at track 1 is gone
  EXPECT_EQ(f.Host(300, 10), Rgb(0, 0, 0));
  // The start cursor's tip is at host x 7 * position + 2, here 212.
  EXPECT_EQ(f.Host(4 + 7 * 30 - 3 - 2 + 3, 16), kRed);
}

TEST(DragPosDrawing, ColourAndPictureWaitForTheNextDraw) {
  SliderFixture f;
  f.slider.DrawCursor();
  const Color green = Rgb(0, 255, 0);
  f.slider.SetForeColor(0x0000FF00);  // &H0000FF00&
  f.slider.SetPicture(Surface(565, 9, Rgb(1, 2, 3)));
  // Neither setter redraws, so the count stays at one and the host keeps the old red cursor.
  EXPECT_EQ(f.drawn, 1);
  EXPECT_EQ(f.Host(9, 16), kRed);
  f.slider.DrawCursor();
  EXPECT_EQ(f.Host(9, 16), green);
  EXPECT_EQ(f.Host(300, 10), Rgb(1, 2, 3));
}

TEST(DragPosScale, PositionBands) {
  // 565 / 80 gives a whole step of 7 pixels, and half of that, rounded down, is 3.
  const DragScale s = ScaleFor(565, 80);
  ASSERT_EQ(s.step, 7);
  ASSERT_EQ(s.halfStep, 3);
  struct Case {
    int dx, position;
  };
  // The values fit (dx - 3) / 7, cut towards zero, plus 1: 16 gives 13 / 7 + 1 = 2 and 17 gives 14
  // / 7 + 1 = 3. Cutting towards zero makes the band of position 1 wider than the others, from -3
  // to 9. Results outside 1 to 80 are possible, and the setters refuse them.
  const Case cases[] = {{10, 2},  {16, 2},   {17, 3},   {-3, 1},   {9, 1},    {-4, 0},
                        {-10, 0}, {-11, -1}, {556, 80}, {562, 80}, {563, 81}, {569, 81}};
  for (const Case& c : cases)
    EXPECT_EQ(PositionAtOffset(s, c.dx), c.position) << c.dx;
}

// The first three numbers are the state before the call, then come the setter and its value, then
// the state wanted afterwards.
struct SetterCase {
  const char* what;
  int positions, start, end;
  char setter;  // 'N' Positions, 'S' StartPosition, 'E' EndPosition
  int value;
  int wantPositions, wantStart, wantEnd;
  bool accepted;
};

TEST(DragPosSetters, RulesTable) {
  // A start must be at least 1 and not beyond the end. An end must lie between the start and the
  // number of positions. A current end of 0 switches off the upper limit for the start and both
  // limits for the end, so 500 passes in either case.
  const SetterCase cases[] = {
      {"positions 1 ignored", 80, 1, 80, 'N', 1, 80, 1, 80, false},
      {"positions 0 ignored", 80, 1, 80, 'N', 0, 80, 1, 80, false},
      {"positions 40 clamps both", 80, 60, 80, 'N', 40, 40, 40, 40, true},
      {"start beyond end", 80, 1, 80, 'S', 81, 80, 1, 80, false},
      {"start free without end", 80, 1, 0, 'S', 500, 80, 500, 0, true},
      {"start 0", 80, 5, 80, 'S', 0, 80, 5, 80, false},
      {"start -3 without end", 80, 5, 0, 'S', -3, 80, 5, 0, false},
      {"end before start", 80, 10, 80, 'E', 9, 80, 10, 80, false},
      {"end on start", 80, 10, 80, 'E', 10, 80, 10, 10, true},
      {"end beyond last", 80, 1, 80, 'E', 81, 80, 1, 80, false},
      {"end free when 0", 80, 10, 0, 'E', 500, 80, 10, 500, true},
      {"end 0 when 0", 80, 10, 0, 'E', 0, 80, 10, 0, true},
  };
  for (const SetterCase& c : cases) {
    SliderFixture f(false);
    DragPosProperties bag;
    bag.Positions = c.positions;
    bag.StartPosition = c.start;
    bag.EndPosition = c.end;
    // Loads the starting state without checks, which is how an end of 0 gets in; the setters would
    // refuse it.
    f.slider.ReadProperties(bag);
    if (c.setter == 'N') f.slider.SetPositions(c.value);
    if (c.setter == 'S') f.slider.SetStartPosition(c.value);
    if (c.setter == 'E') f.slider.SetEndPosition(c.value);
    EXPECT_EQ(f.slider.Positions(), c.wantPositions) << c.what;
    EXPECT_EQ(f.slider.StartPosition(), c.wantStart) << c.what;
    EXPECT_EQ(f.slider.EndPosition(), c.wantEnd) << c.what;
    // An accepted value redraws and marks; a refused one leaves both alone.
    EXPECT_EQ(f.drawn, c.accepted ? 1 : 0) << c.what;
    EXPECT_EQ(f.slider.Marks().Keys().empty(), !c.accepted) << c.what;
  }
}

TEST(DragPosSetters, ClampMarksEveryChangedKey) {
  SliderFixture f;
  f.slider.SetStartPosition(60);
  f.slider.ClearMarks();
  // Pulls the end from 80 down to 70 but leaves the start at 60, so the start must not be marked.
  // The marks of the earlier setter call were cleared for this reason.
  f.slider.SetPositions(70);
  EXPECT_TRUE(f.slider.Marks().IsMarked(drag_pos_key::kPositions));
  EXPECT_TRUE(f.slider.Marks().IsMarked(drag_pos_key::kEndPosition));
  EXPECT_FALSE(f.slider.Marks().IsMarked(drag_pos_key::kStartPosition));
}

TEST(DragPosPersistence, ReadTakesValuesWithoutRulesAndWriteGivesThemBack) {
  SliderFixture f(false);
  EXPECT_FALSE(f.slider.PropertiesRead());
  DragPosProperties bag;  // defaults 2, 1, 2, no picture, black
  EXPECT_EQ(bag.Positions, 2);
  EXPECT_EQ(bag.EndPosition, 2);
  bag.Positions = 1;      // below the setter's limit
  bag.StartPosition = 9;  // beyond the end
  bag.EndPosition = 3;
  f.slider.ReadProperties(bag);
  EXPECT_TRUE(f.slider.PropertiesRead());
  const DragPosProperties out = f.slider.WriteProperties();
  EXPECT_EQ(out.Positions, 1);
  EXPECT_EQ(out.StartPosition, 9);
  EXPECT_EQ(out.EndPosition, 3);
  EXPECT_FALSE(out.Picture.has_value());
  // Loading is not an edit, so nothing is marked as changed.
  EXPECT_TRUE(f.slider.Marks().Keys().empty());
}

TEST(DragPosDrag, StartCursorFollowsThePointerOnTimerTicks) {
  SliderFixture f;
  f.slider.MouseOp(1);
  EXPECT_EQ(f.slider.DragMode(), drag_mode::kStart);
  ASSERT_EQ(f.platform.TimerInterval(kDragTimerId), kDragTimerIntervalMs);

  f.PointAt(10);  // position 2
  f.Tick();
  EXPECT_EQ(f.slider.StartPosition(), 2);
  EXPECT_EQ(f.positionEvents, 1);
  f.Tick();  // unchanged: no event
  EXPECT_EQ(f.positionEvents, 1);

  // Offset -10 gives (-13) / 7 + 1 = 0. The event goes with a pointer position that differs from
  // the cursor's, whether or not the setter accepts it.
  f.PointAt(-10);  // position 0: refused, the event still raised
  f.Tick();
  EXPECT_EQ(f.slider.StartPosition(), 2);
  EXPECT_EQ(f.positionEvents, 2);

  // Offset 66 gives 63 / 7 + 1 = 10.
  f.PointAt(556 - 7 * 70);  // position 10
  f.Tick();
  EXPECT_EQ(f.slider.StartPosition(), 10);
  EXPECT_EQ(f.Host(7 * 10 - 3 - 2 + 3 + 4, 16), kRed);  // tip drawn at the new place

  f.slider.MouseOp(0);
  EXPECT_EQ(f.slider.DragMode(), drag_mode::kNone);
  EXPECT_FALSE(f.platform.TimerRunning(kDragTimerId));
  f.PointAt(100);
  // Called directly because the timer has stopped and would no longer deliver a tick.
  f.slider.DragTick();  // a tick with no cursor held does nothing
  EXPECT_EQ(f.slider.StartPosition(), 10);
}

TEST(DragPosDrag, EndCursorRefusesPositionEightyOne) {
  SliderFixture f;
  f.slider.MouseOp(2);
  EXPECT_EQ(f.slider.DragMode(), drag_mode::kEnd);
  // The first offset of position 81: (563 - 3) / 7 + 1. The end stays at 80, but the event is
  // raised.
  f.PointAt(563);
  f.Tick();
  EXPECT_EQ(f.slider.EndPosition(), 80);
  EXPECT_EQ(f.positionEvents, 1);
  f.PointAt(556 - 7);  // position 79
  f.Tick();
  EXPECT_EQ(f.slider.EndPosition(), 79);
}

TEST(DragPosDrag, StackedCursorsSeparateByTheStartCursor) {
  SliderFixture f;
  // The end goes first: both cursors reach 20 in this order without either call breaking the rule
  // that the start is not beyond the end.
  f.slider.SetEndPosition(20);
  f.slider.SetStartPosition(20);
  // Asks for the end cursor but gets the start cursor, because both stand on 20. That one can then
  // be pulled away to the left.
  f.slider.MouseOp(2);
  EXPECT_EQ(f.slider.DragMode(), drag_mode::kStart);
  f.PointAt(7 * 21);  // position 21: beyond the end, refused, event raised every tick
  f.Tick();
  f.Tick();
  EXPECT_EQ(f.slider.StartPosition(), 20);
  EXPECT_EQ(f.slider.EndPosition(), 20);
  EXPECT_EQ(f.positionEvents, 2);
  f.PointAt(7 * 15);  // position 15
  f.Tick();
  EXPECT_EQ(f.slider.StartPosition(), 15);
  EXPECT_EQ(f.slider.EndPosition(), 20);
}

TEST(DragPosDrag, HoldingDoesNothingBeforePropertiesAreRead) {
  SliderFixture f(false);
  f.slider.MouseOp(1);
  f.slider.MouseOp(2);
  // An operation other than 0, 1 or 2 must not start a drag either.
  f.slider.MouseOp(7);
  EXPECT_EQ(f.slider.DragMode(), drag_mode::kNone);
  EXPECT_FALSE(f.platform.TimerRunning(kDragTimerId));
}

}  // namespace
}  // namespace sx::controls
