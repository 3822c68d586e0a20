/*
 * Checks the two mouse pointer pictures that a Skin supplies: their sizes, two see-through
 * corners, and ink under and around the hot spots. A hot spot on a see-through pixel would make
 * the pointer appear to miss what it points at.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "resources/skin.h"

namespace sx::resources {
namespace {

TEST(ResourcesPointers, HandAndArrowsHaveTheirHotSpotsOnInkAndSeeThroughCorners) {
  Skin skin;
  const Surface& hand = skin.LinkPointer();
  const Surface& arrows = skin.TrackPointer();
  // The sizes are asserted because the pixel reads below use fixed coordinates that rely on them;
  // column 16, for one, is the last of the arrows' 17.
  ASSERT_EQ(hand.Width(), 16);
  ASSERT_EQ(hand.Height(), 20);
  ASSERT_EQ(arrows.Width(), 17);
  ASSERT_EQ(arrows.Height(), 9);
  for (const Surface* s : {&hand, &arrows}) {
    EXPECT_EQ(s->GetPixel(0, 0), platform::kPointerTransparent);
    EXPECT_EQ(s->GetPixel(s->Width() - 1, s->Height() - 1), platform::kPointerTransparent);
  }
  // The fingertip: outline above the hot spot, body at it; the arrows' shaft through the middle.
  EXPECT_NE(hand.GetPixel(Skin::kLinkPointerHotspot.x, 0), platform::kPointerTransparent);
  EXPECT_NE(hand.GetPixel(Skin::kLinkPointerHotspot.x, Skin::kLinkPointerHotspot.y),
            platform::kPointerTransparent);
  EXPECT_NE(arrows.GetPixel(0, Skin::kTrackPointerHotspot.y), platform::kPointerTransparent);
  EXPECT_NE(arrows.GetPixel(16, Skin::kTrackPointerHotspot.y), platform::kPointerTransparent);
  EXPECT_NE(arrows.GetPixel(Skin::kTrackPointerHotspot.x, Skin::kTrackPointerHotspot.y),
            arrows.GetPixel(Skin::kTrackPointerHotspot.x, 2));  // body inside, outline above
}

}  // namespace
}  // namespace sx::resources
