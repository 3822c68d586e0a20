/*
 * Opens the about box and checks its modal life, closing, dragging, painting and restart. The
 * fixture's Open installs a step that the fake platform's modal loop calls before each frame tick,
 * and the tests send mouse and key events to the window's handler from there. The window is gone
 * once ShowModal returns, so whatever a test needs from it must be read inside the step. The last
 * test uses the headless platform instead, where a timer clicks OK while the modal loop runs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "about/about_box.h"
#include "about/about_pictures.h"
#include "platform/headless/headless_platform.h"
#include "support/about_fake_platform.h"

namespace sx::about {
namespace {

using platform::MouseButton;
using testing::AboutFakePlatform;
using testing::AboutFakeWindow;

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kWhite = Rgb(255, 255, 255);
// Points on the box.
constexpr Point kOkPoint{270, 218};
constexpr Point kLowerPanelPoint{100, 220};
constexpr Point kFieldPoint{164, 95};
// On the row of kOkPoint, 70 columns to its left.
constexpr Point kOutsideOk{200, 218};

// One box serves a whole test and can be opened several times; its owner is a 572 x 405 window
// placed at (100, 50).
class AboutBoxTest : public ::testing::Test {
 protected:
  AboutBoxTest() : owner_(platform_.CreateWindow(ownerHandler_, 572, 405)) {
    owner_->Move(100, 50);
  }
  // Opens the box; `act` runs before each frame tick with the number of frames shown so far
  // and returns false to stop the loop (a safety net: every test closes the box itself).
  void Open(std::function<void(AboutFakeWindow&, int frames)> act) {
    // The step holds `act` by reference, which works because ShowModal returns before Open does.
    platform_.OnModalStep([&](AboutFakeWindow& w) {
      if (box_.FramesShown() > kMostFrames) return false;
      act(w, box_.FramesShown());
      return true;
    });
    box_.ShowModal();
  }

  static constexpr int kMostFrames = 400;
  // The order of these members matters: owner_ is created from platform_ and ownerHandler_, and
  // box_ takes platform_, state_ and owner_, so it is built last and destroyed first.
  AboutFakePlatform platform_;
  platform::WindowHandler ownerHandler_;
  std::unique_ptr<platform::Window> owner_;
  render::WindowState state_;
  AboutBox box_{platform_, state_, owner_.get()};
};

TEST_F(AboutBoxTest, ModalWhileOpenAndMainWindowInactive) {
  std::vector<bool> activeWhileOpen;
  std::uint64_t closedAt = 0;
  // The main window's pending events run once, already without the hint line.
  platform_.OnYield([&] { activeWhileOpen.push_back(state_.MainWindowActive); });
  Open([&](AboutFakeWindow& w, int frames) {
    activeWhileOpen.push_back(state_.MainWindowActive);
    EXPECT_TRUE(w.Visible());
    EXPECT_EQ(box_.Window(), &w);
    if (frames == 10) {
      // The first frame comes at 0, so the tenth is at 9 x 16 = 144 ms.
      closedAt = platform_.Now();
      w.Handler().OnKeyUp(platform::key::kEscape);
    }
  });
  EXPECT_EQ(platform_.Yields(), 1);
  // One entry from the yield and ten from the steps with 1 to 10 frames shown.
  ASSERT_EQ(activeWhileOpen.size(), 11u);
  EXPECT_EQ(std::count(activeWhileOpen.begin(), activeWhileOpen.end(), true), 0);
  EXPECT_TRUE(state_.MainWindowActive);
  EXPECT_FALSE(box_.IsOpen());
  EXPECT_EQ(box_.Window(), nullptr);
  EXPECT_FALSE(platform_.TimerRunning(kFrameTimerId));
  EXPECT_EQ(box_.FramesShown(), 10);
  // The first frame at once, then one every 16 ms.
  EXPECT_EQ(closedAt, 9u * kFrameIntervalMs);
  EXPECT_EQ(platform_.Windows().size(), 1u);  // the box's window is gone
}

TEST_F(AboutBoxTest, OpensCentredAndShaped) {
  Open([&](AboutFakeWindow& w, int) {
    // Centred on the owner: 100 + 122 = 222 across and 50 + 85 = 135 down, the odd difference of
    // 171 losing its half.
    EXPECT_EQ(w.Position(), (Point{100 + (572 - 328) / 2, 50 + (405 - 234) / 2}));
    EXPECT_TRUE(w.Shape().Contains(164, 120));
    EXPECT_FALSE(w.Shape().Contains(0, 0));
    w.Handler().OnKeyUp(platform::key::kEscape);
  });
}

TEST_F(AboutBoxTest, CloseByOkOnlyOnAClickInside) {
  struct Case {
    Point press, release;
    bool closes;
  };
  const Case cases[] = {
      {kOkPoint, kOkPoint, true},
      {kOkPoint, kOutsideOk, false},
      {kOutsideOk, kOkPoint, false},
      {kFieldPoint, kFieldPoint, false},
  };
  for (const Case& c : cases) {
    // Stays true when the click closes the box, because the step for frame 3 then never runs.
    bool closed = true;
    Open([&](AboutFakeWindow& w, int frames) {
      // Relies on the frame count starting again with each opening; otherwise the later cases
      // would never send their click.
      if (frames == 2) {
        w.Handler().OnMouseDown(MouseButton::Left, c.press.x, c.press.y);
        w.Handler().OnMouseUp(MouseButton::Left, c.release.x, c.release.y);
      } else if (frames == 3) {
        closed = false;  // still open a frame later
        w.Handler().OnKeyUp(platform::key::kEscape);
      }
    });
    EXPECT_EQ(closed, c.closes) << c.press.x << "," << c.press.y;
  }
}

TEST_F(AboutBoxTest, EscAfterClosingDoesNothing) {
  int framesAtClose = 0;
  Open([&](AboutFakeWindow& w, int frames) {
    if (frames == 5) {
      w.Handler().OnMouseDown(MouseButton::Left, kOkPoint.x, kOkPoint.y);
      w.Handler().OnMouseUp(MouseButton::Left, kOkPoint.x, kOkPoint.y);
      // This key arrives in the same step as the closing click, before ShowModal has returned; the
      // calls on box_ further down come after it has.
      w.Handler().OnKeyUp(platform::key::kEscape);
      framesAtClose = frames;
    }
  });
  // No frame may be added once the box has closed at frame 5.
  EXPECT_EQ(box_.FramesShown(), framesAtClose);
  box_.OnKeyUp(platform::key::kEscape);
  box_.Close();
  EXPECT_TRUE(state_.MainWindowActive);
  EXPECT_FALSE(box_.IsOpen());
}

TEST_F(AboutBoxTest, LowerPanelDragsTheBoxButTheFieldDoesNot) {
  // Stays at -1, and fails the test, if the step for frame 1 never runs.
  int moves = -1;
  Open([&](AboutFakeWindow& w, int frames) {
    if (frames != 1) return;
    w.Handler().OnMouseDown(MouseButton::Left, kFieldPoint.x, kFieldPoint.y);
    w.Handler().OnMouseUp(MouseButton::Left, kFieldPoint.x, kFieldPoint.y);
    w.Handler().OnMouseDown(MouseButton::Left, kLowerPanelPoint.x, kLowerPanelPoint.y);
    w.Handler().OnMouseUp(MouseButton::Left, kLowerPanelPoint.x, kLowerPanelPoint.y);
    // Covers both presses, so a total of 1 means that only one of them started a move.
    moves = w.SystemMoves();
    w.Handler().OnKeyUp(platform::key::kEscape);
  });
  EXPECT_EQ(moves, 1);
}

TEST_F(AboutBoxTest, FrameShowsStarsInsideTheFieldAndTheSkinAround) {
  // Drawn separately from the box's own pictures, so the comparison needs every call to give the
  // same result.
  const AboutPictures pictures = DrawAboutPictures();
  int starsShown = 0;
  Open([&](AboutFakeWindow& w, int frames) {
    if (frames != 3) return;
    // No credit line yet: the field shows the star layer, everything else the skin.
    const Surface& stars = box_.Animation().StarLayer();
    for (int y = 0; y < kFieldHeight; ++y)
      for (int x = 0; x < kAboutWidth; ++x) {
        bool field = pictures.fieldMask.GetPixel(x, y) == kWhite;
        Color expected = field ? stars.GetPixel(x, y) : pictures.skin.GetPixel(x, y);
        // A failed ASSERT leaves only this lambda and skips the escape below; kMostFrames then
        // ends the loop.
        ASSERT_EQ(w.Canvas().GetPixel(x, y), expected) << x << "," << y;
        if (field && expected != kBlack) ++starsShown;
      }
    // The lower panel is the skin as painted at opening.
    EXPECT_EQ(w.Canvas().GetPixel(kOkPoint.x, kOkPoint.y),
              pictures.skin.GetPixel(kOkPoint.x, kOkPoint.y));
    w.Handler().OnKeyUp(platform::key::kEscape);
  });
  // A black field over an empty star layer would also pass the pixel comparison, so some stars
  // must be seen.
  EXPECT_GT(starsShown, 20);
}

TEST_F(AboutBoxTest, EveryOpeningStartsTheCreditsAgain) {
  auto closeAt = [&](int at) {
    // `at` is copied because closeAt has returned, and its parameter is gone, by the time the step
    // runs.
    return [&, at](AboutFakeWindow& w, int frames) {
      if (frames == at) w.Handler().OnKeyUp(platform::key::kEscape);
    };
  };
  Open(closeAt(80));
  EXPECT_EQ(box_.Animation().CreditLines().State(), kHold);
  // A copy, since the next opening writes over the star field.
  Star firstOpening = box_.Animation().Stars().At(0);
  Open(closeAt(1));
  EXPECT_EQ(box_.Animation().CreditLines().Line(), 1);
  EXPECT_EQ(box_.Animation().CreditLines().State(), kPause);
  // The stars are seeded again further on in the random sequence.
  Star second = box_.Animation().Stars().At(0);
  EXPECT_FALSE(second.x == firstOpening.x && second.y == firstOpening.y &&
               second.z == firstOpening.z);
}

}  // namespace
}  // namespace sx::about

namespace sx::about {
namespace {

// The headless platform sends input to the modal window: a click on OK closes the box, and
// the main window gets nothing while it is open.
TEST(AboutBoxHeadlessTest, ClickOnOkReachesTheModalBox) {
  // kOkPoint also lies within the 572 x 405 main window, so a press sent to the wrong window would
  // be counted here.
  struct CountingHandler : platform::WindowHandler {
    void OnMouseDown(platform::MouseButton, int, int) override { ++presses; }
    int presses = 0;
  } mainHandler;
  platform::HeadlessPlatform headless(0, {});
  std::unique_ptr<platform::Window> mainWindow = headless.CreateWindow(mainHandler, 572, 405);
  mainWindow->Show();
  render::WindowState state;
  AboutBox box(headless, state, mainWindow.get());
  constexpr int kClickAtMs = 500;
  constexpr int kClickTimerId = 1;
  headless.StartTimer(kClickTimerId, kClickAtMs, [&] {
    // Stopped in its first tick so that the click is sent once.
    headless.StopTimer(kClickTimerId);
    EXPECT_EQ(headless.ModalWindow(), box.Window());
    headless.PressButton(MouseButton::Left, kOkPoint.x, kOkPoint.y);
    headless.ReleaseButton(MouseButton::Left, kOkPoint.x, kOkPoint.y);
  });
  box.ShowModal();
  // The click closes the box within the tick at 500 ms, and the clock must not move on before
  // ShowModal returns.
  EXPECT_EQ(headless.Now(), static_cast<std::uint64_t>(kClickAtMs));
  // In whole numbers 500 / 16 = 31, and the frame at 0 makes 32.
  EXPECT_EQ(box.FramesShown(), kClickAtMs / kFrameIntervalMs + 1);  // frames at 0, 16 .. 496
  EXPECT_EQ(mainHandler.presses, 0);
  EXPECT_TRUE(state.MainWindowActive);
  EXPECT_EQ(headless.ModalWindow(), nullptr);
}

}  // namespace
}  // namespace sx::about
