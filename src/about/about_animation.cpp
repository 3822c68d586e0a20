/*
 * Builds each frame in an off-screen buffer through an ordered series of copies, so the window
 * receives only the finished picture. The star layer is kept apart from that buffer, so text and
 * skin never get into it.
 */
#include "about/about_animation.h"

namespace sx::about {
namespace {

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Rect kFieldRect{0, 0, kAboutWidth, kFieldHeight};

}  // namespace

AboutAnimation::AboutAnimation(const AboutPictures& pictures, RandomSource random,
                               CreditWriter writer)
    : pictures_(pictures),
      stars_(std::move(random)),
      credits_(std::move(writer)),
      starLayer_(kStarLayerWidth, kStarLayerHeight, kBlack),
      screen_(kAboutWidth, kFieldHeight, kBlack) {}

void AboutAnimation::Restart() {
  starLayer_.Clear(kBlack);
  stars_.ResetAll();
  credits_.Restart();
}

void AboutAnimation::Frame(Surface& window) {
  stars_.Step(starLayer_);
  screen_.Copy(starLayer_, kFieldRect, 0, 0);
  credits_.Step();
  screen_.Copy(credits_.Text(), kFieldRect, 0, 0, CopyMode::Or);
  // And blackens whatever the mask has black, so the skin's Or lands there unmixed; in the other
  // order the mask would cut the skin too.
  screen_.Copy(pictures_.fieldMask, kFieldRect, 0, 0, CopyMode::And);
  screen_.Copy(pictures_.skin, kFieldRect, 0, 0, CopyMode::Or);
  window.Copy(screen_, kFieldRect, 0, 0);
}

}  // namespace sx::about
