/*
 * Translates a Qt key into a small integer code, by offset for the contiguous ranges and by table
 * lookup for the rest.
 */
#include "platform/qt/qt_keys.h"

#include <QKeyEvent>

#include "platform/platform.h"

namespace sx::platform::qt {

namespace {

struct KeyPair {
  int qtKey;
  int code;
};

// Keys with a classic virtual-key number besides letters and digits.
constexpr KeyPair kKeys[] = {
    {Qt::Key_Return, key::kReturn},
    {Qt::Key_Enter, key::kReturn},
    {Qt::Key_Escape, key::kEscape},
    {Qt::Key_Space, key::kSpace},
    {Qt::Key_Left, key::kLeft},
    {Qt::Key_Up, key::kUp},
    {Qt::Key_Right, key::kRight},
    {Qt::Key_Down, key::kDown},
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
};

constexpr int kF1Code = 112;

}  // namespace

// Letters and digits give their ASCII code, letters as capitals whether or not Shift is held; F5
// gives 112 + 4 = 116. A shifted digit that Qt reports as a symbol, such as Key_Exclam, matches
// nothing and gives 0.
int KeyCodeOf(const QKeyEvent& event) {
  int k = event.key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F12) return kF1Code + (k - Qt::Key_F1);
  for (const KeyPair& p : kKeys)
    if (p.qtKey == k) return p.code;
  return 0;
}

}  // namespace sx::platform::qt
