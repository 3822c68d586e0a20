#pragma once
// The families of the window's named items: the (family, item) identity the press and hover
// classifiers give, the pressed looks are drawn on and the hint line names; and the mode each
// mode tab selects, the one mapping between the tabs' items and the modes.
#include <array>

#include "engine/shared_state.h"

namespace sx::render {

// The numbers are the ones a drawing log prints.
enum class ItemFamily {
  kNone = 0,
  kScan = 1,      // SCAN option panel, items 1..10
  kFormat = 2,    // FORMAT option panel, items 1..10
  kRecover = 3,   // RECOVER option panel, items 1..10
  kEdit = 4,      // EDIT option panel, items 1..14
  kSelector = 5,  // transfer-size selector, items 1..4 (18, 9, 3, 1 sectors)
  kTabs = 6,      // mode tabs, items 1..4 (kModeTabs)
  kWindow = 7,    // window areas (hover only), items 1..8
  kViews = 8,     // view buttons (hover only), items 1..4
  kClocks = 9,    // clocks (hover only), items 1..5
};
constexpr int ToNumber(ItemFamily family) {
  return static_cast<int>(family);
}

// The mode tabs, top to bottom: each tab's item and the mode it selects.
struct ModeTab {
  int item;
  engine::Mode mode;
};
inline constexpr std::array<ModeTab, 4> kModeTabs = {{
    {1, engine::Mode::kScan},
    {2, engine::Mode::kFormat},
    {3, engine::Mode::kRecover},
    {4, engine::Mode::kEdit},
}};

// The mode tab `item` selects; kNone for an item that is no tab.
constexpr engine::Mode ModeOfTab(int item) {
  for (const ModeTab& tab : kModeTabs)
    if (tab.item == item) return tab.mode;
  return engine::Mode::kNone;
}
// The tab item of a mode; 0 for one without a tab.
constexpr int TabOfMode(engine::Mode mode) {
  for (const ModeTab& tab : kModeTabs)
    if (tab.mode == mode) return tab.item;
  return 0;
}

}  // namespace sx::render
