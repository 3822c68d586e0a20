/*
 * Clears inherited Qt scaling variables and sets the replacements; it must run before QApplication
 * is constructed, since Qt reads them during startup.
 */
#include "platform/qt/qt_environment.h"

#include <cstdlib>
#include <initializer_list>

namespace sx::platform::qt {

void PrepareQtEnvironment() {
  for (const char* name : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_FONT_DPI",
                           "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_USE_PHYSICAL_DPI"})
    unsetenv(name);
  setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
  setenv("QT_QPA_PLATFORM", "xcb", 0);  // keeps a value the user set
}

}  // namespace sx::platform::qt
