#pragma once
// Font-drawn text on a Surface: one TrueType face found through fontconfig, rasterised by
// FreeType in monochrome (every pixel is ink or untouched, never blended), so the windowed and
// the headless program draw the same pixels. The About box's credit lines use it.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "render/color.h"
#include "render/geometry.h"
#include "render/surface.h"

namespace sx::render {

// The credit font: "Arial" bold 14.25 point at 96 dpi, which is 19 pixels to the em. Liberation
// Sans has Arial's metrics.
inline constexpr const char* kCreditFontPattern = "Liberation Sans:bold";
inline constexpr const char* kCreditFontFamily = "Liberation Sans";
inline constexpr int kCreditFontPixels = 19;

// What fontconfig answered for a pattern.
struct FontMatch {
  std::string file;
  int faceIndex = 0;
  std::string family;  // the family of the face found (first name fontconfig gives)
  std::string style;
};

// Asks fontconfig for the best face for `pattern` (fontconfig syntax, "Family:bold").
// nullopt when fontconfig has no font file at all.
std::optional<FontMatch> FindFont(const std::string& pattern);

// One face at one pixel size. Text is UTF-8; a byte that is not valid UTF-8 is taken as
// Latin-1. No kerning: each glyph advances by its hinted advance width.
class MonoFont {
 public:
  // nullptr when FreeType cannot open the file or set the size.
  static std::unique_ptr<MonoFont> Load(const std::string& file, int faceIndex, int pixelSize);
  ~MonoFont();
  MonoFont(const MonoFont&) = delete;
  MonoFont& operator=(const MonoFont&) = delete;

  // Height of the line box: ascent above the baseline, descent below it.
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int LineHeight() const { return ascent_ + descent_; }
  // Sum of the advance widths.
  int TextWidth(std::string_view text) const;

  // Draws `text` in `color` with its origin at `x` and the top of its line box at `top`.
  void Draw(Surface& surface, int x, int top, std::string_view text, Color color) const;
  // Draws one line centred horizontally in `box`, with the top of its line box at the box's top
  // (the placement of the window system's centred text call). Nothing is clipped to the box.
  void DrawCentered(Surface& surface, const Rect& box, std::string_view text, Color color) const;

 private:
  struct Handles;
  explicit MonoFont(std::unique_ptr<Handles> handles);

  std::unique_ptr<Handles> handles_;
  int ascent_ = 0;
  int descent_ = 0;
};

// A font with a note for the user when fontconfig fell back to another family than the one
// wanted (or found nothing usable); the note is empty when the wanted family was found. `font`
// is null only when no face could be loaded at all.
struct LoadedFont {
  std::unique_ptr<MonoFont> font;
  std::string notice;
};
LoadedFont LoadFont(const std::string& pattern, const std::string& family, int pixelSize);
// Liberation Sans Bold at 19 pixels.
LoadedFont LoadCreditFont();

}  // namespace sx::render
