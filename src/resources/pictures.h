#pragma once
// The makers of the skin pictures, one per picture; Skin calls each once at start-up.
#include "render/surface.h"
#include "render/views.h"

namespace sx::resources {

// Glyph strips.
Surface MakeTallLetters();   // Letters(0): 59 cells of 5 × 8, the built-in tall face
Surface MakeSmallLetters();  // Letters(1): 59 cells of 5 × 5, the small face
Surface MakeNumbers();       // Numbers: 10 cells of 4 × 5

// Maps and slider.
Surface MakeSurfaceMap();   // CentralPics(2)
Surface MakeStripMap();     // CentralPics(3)
Surface MakeSliderStrip();  // the slider's 565 × 9 strip

// Window shape.
Surface MakeWindowMask();  // CentralPics(1)

// Bar, panel and mode pictures.
Surface MakeBarAndPanel();                         // CentralPics(0)
Surface MakeBarAlone(const Surface& barAndPanel);  // picture 114
Surface MakeScanPicture();                         // CentralPics(4)
Surface MakeFormatPicture();                       // CentralPics(5)
Surface MakeRecoverPicture();                      // CentralPics(6)
Surface MakeEditPicture();                         // CentralPics(7)

// Small program pictures.
Surface MakeCloseButton(bool lit);                    // 101, 102
Surface MakeViewButton(render::View view, bool lit);  // 103..110
Surface MakeSelectorBar();                            // 111
Surface MakeDiskButton(bool lit);                     // 112, 113
Surface MakeLampPicture(bool lit);                    // 115, 116
Surface MakeGoFrame(int frame);                       // 201 + frame, frame 0 closed .. 5 open

// The program icon.
Surface MakeIcon();

// Pointers (kPointerTransparent where see-through).
Surface MakeLinkPointer();   // 16 x 20, hot spot at the fingertip (5, 1)
Surface MakeTrackPointer();  // 17 x 9, hot spot in the middle (8, 4)

}  // namespace sx::resources
