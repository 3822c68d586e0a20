#pragma once
// Environment the Qt application needs before it is created.
namespace sx::platform::qt {

// One surface pixel is one screen pixel: Qt's own scaling is switched off whatever the desktop
// asks for (an Xft.dpi of 192 would double every pixel otherwise). The skin needs window moves
// and global pointer positions, so Wayland desktops run us through XWayland unless the user
// chose a platform.
void PrepareQtEnvironment();

}  // namespace sx::platform::qt
