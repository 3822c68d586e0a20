/*
 * Draws the whole skin in the constructor and afterwards only hands out const references to the
 * surfaces it owns, so a reference must not outlive the Skin. Picture numbers become array indexes
 * by subtracting the first number of their range. A number or index outside the known ranges
 * yields the shared empty surface instead of an error.
 */
#include "resources/skin.h"

#include "resources/pictures.h"

namespace sx::resources {

Skin::Skin() {
  letters_[0] = MakeTallLetters();
  letters_[1] = MakeSmallLetters();
  numbers_ = MakeNumbers();

  auto slot = [this](int number) -> Surface& {
    // Picture 105 lands in entry 4. There is no range check, so pass only numbers from kFirst to
    // kLast.
    return programPictures_[static_cast<std::size_t>(number - picture::kFirst)];
  };
  slot(picture::kCloseNormal) = MakeCloseButton(false);
  slot(picture::kCloseLit) = MakeCloseButton(true);
  for (const picture::ViewButtonPictures& p : picture::kViewButtons) {
    slot(p.normal) = MakeViewButton(p.view, false);
    slot(p.lit) = MakeViewButton(p.view, true);
  }
  slot(picture::kSelectorBar) = MakeSelectorBar();
  slot(picture::kDiskNormal) = MakeDiskButton(false);
  slot(picture::kDiskLit) = MakeDiskButton(true);
  slot(picture::kLampDark) = MakeLampPicture(false);
  slot(picture::kLampLit) = MakeLampPicture(true);
  for (int f = 0; f < 6; ++f)
    goFrames_[static_cast<std::size_t>(f)] = MakeGoFrame(f);

  centralPics_[central::kBarAndPanel] = MakeBarAndPanel();
  // Built from the finished bar and panel picture, so this must stay after the line that fills it;
  // earlier, it would be handed a surface not yet drawn.
  slot(picture::kBarAlone) = MakeBarAlone(centralPics_[central::kBarAndPanel]);
  centralPics_[central::kMask] = MakeWindowMask();
  centralPics_[central::kSurface] = MakeSurfaceMap();
  centralPics_[central::kStrip] = MakeStripMap();
  centralPics_[central::kScanPanel] = MakeScanPicture();
  centralPics_[central::kFormatPanel] = MakeFormatPicture();
  centralPics_[central::kRecoverPanel] = MakeRecoverPicture();
  centralPics_[central::kEditPanel] = MakeEditPicture();

  sliderStrip_ = MakeSliderStrip();
  icon_ = MakeIcon();
  linkPointer_ = MakeLinkPointer();
  trackPointer_ = MakeTrackPointer();
}

const Surface& Skin::Picture(int number) const {
  if (number >= picture::kFirst && number <= picture::kLast)
    return programPictures_[static_cast<std::size_t>(number - picture::kFirst)];
  // The GO frames have their own range and array: 203 gives goFrames_[2], while 150 falls between
  // the ranges and gets the empty surface.
  if (number >= picture::kGoClosed && number <= picture::kGoOpen)
    return goFrames_[static_cast<std::size_t>(number - picture::kGoClosed)];
  return empty_;
}

const Surface& Skin::CentralPics(int index) const {
  // Negative values are turned away before the cast to size_t, which would wrap them to huge
  // indexes.
  if (index < 0 || index >= static_cast<int>(centralPics_.size())) return empty_;
  return centralPics_[static_cast<std::size_t>(index)];
}

const Surface& Skin::Letters(int index) const {
  if (index < 0 || index > 1) return empty_;
  return letters_[static_cast<std::size_t>(index)];
}

}  // namespace sx::resources
