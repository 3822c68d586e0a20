#pragma once
// One frame of the About box's animation: the star field and the credit line composed
// off-screen, cut to the field by its mask, framed by the skin, then copied to the window.
#include "about/about_pictures.h"
#include "about/credits.h"
#include "about/star_field.h"
#include "render/surface.h"

namespace sx::about {

class AboutAnimation {
 public:
  // `pictures` must outlive the animation.
  AboutAnimation(const AboutPictures& pictures, RandomSource random, CreditWriter writer);

  // A fresh start: a black star layer, every star seeded, the credits before line 1.
  void Restart();
  // Steps the stars and the credits once and copies the composed frame to the top rows of
  // `window`.
  void Frame(Surface& window);

  StarField& Stars() { return stars_; }
  const StarField& Stars() const { return stars_; }
  const Credits& CreditLines() const { return credits_; }
  const Surface& StarLayer() const { return starLayer_; }

 private:
  const AboutPictures& pictures_;
  StarField stars_;
  Credits credits_;
  Surface starLayer_;  // persistent between frames
  Surface screen_;     // composition buffer
};

}  // namespace sx::about
