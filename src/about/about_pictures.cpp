#include "about/about_pictures.h"

#include <array>
#include <string_view>

#include "render/color.h"

namespace sx::about {
namespace {

// The skin's colours: dark teal ground, teal metal, green lettering.
constexpr Color kBlack = Rgb(0x00, 0x00, 0x00);
constexpr Color kWhite = Rgb(0xFF, 0xFF, 0xFF);
constexpr Color kGround = Rgb(0x08, 0x21, 0x21);
constexpr Color kBody = Rgb(0x10, 0x36, 0x36);
constexpr Color kEdgeLight = Rgb(0x3C, 0x7E, 0x76);
constexpr Color kEdgeShadow = Rgb(0x03, 0x10, 0x10);
constexpr Color kFieldRim = Rgb(0x21, 0xA5, 0x8C);
constexpr Color kFieldRimDark = Rgb(0x0C, 0x2E, 0x2E);
constexpr Color kTitleInk = Rgb(0x53, 0xD5, 0xBB);
constexpr Color kMakerInk = Rgb(0x21, 0xA5, 0x8C);
constexpr Color kButtonFace = Rgb(0x1E, 0x52, 0x4E);
constexpr Color kButtonInk = Rgb(0x8F, 0xFA, 0xCF);

// Outline: the top corners are rounded, and each side has a shallow notch.
constexpr int kCornerRadius = 22;
constexpr int kNotchTop = 36;
constexpr int kNotchBottom = 61;  // exclusive
constexpr int kNotchDepth = 5;

// The animation field inside its rim, rounded at the top like the outline.
constexpr Rect kField{9, 9, 319, 176};
constexpr int kFieldTopRadius = 14;
constexpr int kFieldBottomRadius = 4;

// The lower panel: a sunken well with the title, the maker and the OK button.
constexpr Rect kWell{8, 186, 320, 230};
constexpr int kTitleX = 18, kTitleY = 193, kTitleScale = 2;
constexpr int kMakerX = 18, kMakerY = 215, kMakerScale = 1;
constexpr int kOkLabelScale = 2;

// Outside a rounded corner of radius `r` whose square spans [0, r) from the corner.
bool OutsideCorner(int dx, int dy, int r) {
  if (dx >= r || dy >= r) return false;
  int cx = r - dx, cy = r - dy;  // distance from the circle's centre, in half-open pixels
  return (2 * cx - 1) * (2 * cx - 1) + (2 * cy - 1) * (2 * cy - 1) > 4 * r * r;
}

bool InsideOutline(int x, int y) {
  if (x < 0 || y < 0 || x >= kAboutWidth || y >= kAboutHeight) return false;
  if (OutsideCorner(x, y, kCornerRadius)) return false;
  if (OutsideCorner(kAboutWidth - 1 - x, y, kCornerRadius)) return false;
  bool notchRow = y >= kNotchTop && y < kNotchBottom;
  if (notchRow && (x < kNotchDepth || x >= kAboutWidth - kNotchDepth)) return false;
  return true;
}

bool InsideField(int x, int y) {
  if (!kField.Contains(x, y)) return false;
  int left = x - kField.left, right = kField.right - 1 - x;
  int top = y - kField.top, bottom = kField.bottom - 1 - y;
  if (OutsideCorner(left, top, kFieldTopRadius) || OutsideCorner(right, top, kFieldTopRadius))
    return false;
  if (OutsideCorner(left, bottom, kFieldBottomRadius) ||
      OutsideCorner(right, bottom, kFieldBottomRadius))
    return false;
  return true;
}

// Distance in whole pixels (8-neighbourhood) from the field, up to `most`; 0 inside.
int FieldDistance(int x, int y, int most) {
  if (InsideField(x, y)) return 0;
  for (int d = 1; d <= most; ++d)
    for (int dy = -d; dy <= d; ++dy)
      for (int dx = -d; dx <= d; ++dx)
        if (InsideField(x + dx, y + dy)) return d;
  return most + 1;
}

// A 5 × 7 capital for the skin's few words.
struct Glyph {
  char letter;
  std::array<std::string_view, 7> rows;
};

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
constexpr std::array<Glyph, 12> kGlyphs = {{
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".###.", "#...#", "#....", ".###.", "....#", "#...#", ".###."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
}};

int WordWidth(std::string_view word, int scale) {
  return word.empty() ? 0 : static_cast<int>(word.size()) * (kGlyphWidth + 1) * scale - scale;
}

void DrawWord(Surface& s, int x, int y, std::string_view word, int scale, Color ink) {
  for (char letter : word) {
    for (const Glyph& g : kGlyphs) {
      if (g.letter != letter) continue;
      for (int row = 0; row < kGlyphHeight; ++row)
        for (int col = 0; col < kGlyphWidth; ++col)
          if (g.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] == '#')
            s.FillRect(Rect::FromSize(x + col * scale, y + row * scale, scale, scale), ink);
    }
    x += (kGlyphWidth + 1) * scale;
  }
}

// Light top and left edges, dark bottom and right edges around `r` (drawn on its border).
void Bevel(Surface& s, const Rect& r, Color light, Color dark) {
  s.FillRect(Rect{r.left, r.top, r.right, r.top + 1}, light);
  s.FillRect(Rect{r.left, r.top, r.left + 1, r.bottom}, light);
  s.FillRect(Rect{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  s.FillRect(Rect{r.right - 1, r.top, r.right, r.bottom}, dark);
}

// The window's body with a light rim along its outline and a dark line just inside it.
void DrawBody(Surface& s) {
  for (int y = 0; y < kAboutHeight; ++y)
    for (int x = 0; x < kAboutWidth; ++x) {
      if (!InsideOutline(x, y)) continue;
      bool rim = !InsideOutline(x - 1, y) || !InsideOutline(x + 1, y) || !InsideOutline(x, y - 1) ||
                 !InsideOutline(x, y + 1);
      bool inner = !InsideOutline(x - 2, y) || !InsideOutline(x + 2, y) ||
                   !InsideOutline(x, y - 2) || !InsideOutline(x, y + 2);
      s.SetPixel(x, y, rim ? kEdgeLight : inner ? kEdgeShadow : kBody);
    }
}

// Black inside the field, a teal rim and a dark rim around it.
void DrawFieldWindow(Surface& s) {
  for (int y = 0; y < kFieldHeight; ++y)
    for (int x = 0; x < kAboutWidth; ++x) {
      switch (FieldDistance(x, y, 2)) {
        case 0:
          s.SetPixel(x, y, kBlack);
          break;
        case 1:
          s.SetPixel(x, y, kFieldRim);
          break;
        case 2:
          s.SetPixel(x, y, kFieldRimDark);
          break;
        default:
          break;
      }
    }
}

void DrawLowerPanel(Surface& s) {
  s.FillRect(kWell, kGround);
  Bevel(s, kWell, kEdgeShadow, kEdgeLight);
  DrawWord(s, kTitleX, kTitleY, "SECTORIX", kTitleScale, kTitleInk);
  DrawWord(s, kMakerX, kMakerY, "QUENTRIX", kMakerScale, kMakerInk);

  s.FillRect(kOkArea, kButtonFace);
  Bevel(s, kOkArea, kEdgeLight, kEdgeShadow);
  int labelX = kOkArea.left + (kOkArea.Width() - WordWidth("OK", kOkLabelScale)) / 2;
  int labelY = kOkArea.top + (kOkArea.Height() - kGlyphHeight * kOkLabelScale) / 2;
  DrawWord(s, labelX, labelY, "OK", kOkLabelScale, kButtonInk);
}

}  // namespace

Surface DrawAboutSkin() {
  Surface s(kAboutWidth, kAboutHeight, kBlack);
  DrawBody(s);
  DrawFieldWindow(s);
  DrawLowerPanel(s);
  return s;
}

Surface DrawAboutOutlineMask() {
  Surface s(kAboutWidth, kAboutHeight, kBlack);
  for (int y = 0; y < kAboutHeight; ++y)
    for (int x = 0; x < kAboutWidth; ++x)
      if (!InsideOutline(x, y)) s.SetPixel(x, y, kWhite);
  return s;
}

Surface DrawAboutFieldMask() {
  Surface s(kAboutWidth, kAboutHeight, kBlack);
  for (int y = 0; y < kFieldHeight; ++y)
    for (int x = 0; x < kAboutWidth; ++x)
      if (InsideField(x, y)) s.SetPixel(x, y, kWhite);
  return s;
}

AboutPictures DrawAboutPictures() {
  return AboutPictures{DrawAboutSkin(), DrawAboutOutlineMask(), DrawAboutFieldMask()};
}

}  // namespace sx::about
