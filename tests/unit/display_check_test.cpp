/*
 * Feeds combinations of display settings to MissingDisplayText and checks when it refuses to open
 * a window.
 */
#include "app/display_check.h"

#include <gtest/gtest.h>

namespace sx {
namespace {

TEST(DisplayCheck, AWindowNeedsAnXOrWaylandDisplayOrAPluginWithItsOwn) {
  struct Case {
    DisplayEnvironment environment;
    bool refused;
  };
  // Either display setting alone is enough. Naming the xcb or wayland plugin does not help, since
  // both draw on a display that has to exist already, while offscreen needs none.
  for (const Case& c : {
           Case{{std::nullopt, std::nullopt, std::nullopt}, true},
           Case{{"", "", ""}, true},
           Case{{":0", std::nullopt, std::nullopt}, false},
           Case{{std::nullopt, "wayland-0", std::nullopt}, false},
           Case{{std::nullopt, std::nullopt, "offscreen"}, false},
           Case{{std::nullopt, std::nullopt, "xcb"}, true},
           Case{{std::nullopt, std::nullopt, "wayland"}, true},
       }) {
    // No text means that a window can be opened; otherwise the text is the same in each refused
    // case.
    const std::optional<std::string> text = MissingDisplayText(c.environment);
    EXPECT_EQ(text.has_value(), c.refused)
        << c.environment.display.value_or("-") << " " << c.environment.waylandDisplay.value_or("-")
        << " " << c.environment.qtPlatform.value_or("-");
    if (text) {
      EXPECT_EQ(*text,
                "sectorix: no display found (DISPLAY is not set).\n"
                "Run it on a desktop, or use --script FILE for a headless session.\n");
    }
  }
}

}  // namespace
}  // namespace sx
