/*
 * Finds a font file through fontconfig, opens it with FreeType and plots its glyphs as
 * single-colour pixels. Loading runs from a pattern to a matched file to a face with its line
 * metrics, and failures come back as an empty result plus a notice for the user. Measuring and
 * drawing decode the text the same way and load glyphs with the same flags, so their widths agree.
 * Each load overwrites the face's one glyph slot, so a font must not be used by two threads at
 * once, even through its const methods.
 */
#include "render/font_text.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace sx::render {

namespace {

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The value belongs to the pattern, so it is returned as a copy that outlives it. A missing
// property gives an empty string.
std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, 0, &value) != FcResultMatch || !value) return {};
  return reinterpret_cast<const char*>(value);
}

// UTF-8 to code points; a byte that does not start a valid sequence stands for itself (Latin-1).
std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    // C0, C1 and F5 upward cannot start a valid sequence, so they count as single bytes, as do
    // stray continuation bytes.
    std::size_t extra = lead >= 0xC2 && lead < 0xE0   ? 1
                        : lead >= 0xE0 && lead < 0xF0 ? 2
                        : lead >= 0xF0 && lead < 0xF5 ? 3
                                                      : 0;
    char32_t cp = lead;
    bool valid = extra > 0;
    if (valid) {
      // Keeps the payload bits of the lead byte. For C3 A9 the mask is 1F, leaving 3, and (3 << 6)
      // | 29 hex gives E9, the letter é.
      cp = lead & (0x3F >> extra);
      for (std::size_t k = 1; k <= extra; ++k) {
        if (i + k >= text.size()) {
          valid = false;
          break;
        }
        auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        cp = (cp << 6) | (next & 0x3F);
      }
    }
    if (valid) {
      out.push_back(cp);
      i += extra + 1;
    } else {
      // Only the lead byte is used up, so the bytes after it are looked at afresh: E2 41 gives â
      // and then A.
      out.push_back(lead);
      ++i;
    }
  }
  return out;
}

}  // namespace

std::optional<FontMatch> FindFont(const std::string& pattern) {
  PatternPtr wanted(FcNameParse(reinterpret_cast<const FcChar8*>(pattern.c_str())));
  if (!wanted) return std::nullopt;
  // Both substitutions must run before the match; they fill in what the pattern leaves open from
  // the configuration and the defaults.
  FcConfigSubstitute(nullptr, wanted.get(), FcMatchPattern);
  FcDefaultSubstitute(wanted.get());
  FcResult result = FcResultNoMatch;
  PatternPtr found(FcFontMatch(nullptr, wanted.get(), &result));
  // A match is the nearest font, not necessarily the family asked for; LoadFont compares the
  // names.
  if (!found || result != FcResultMatch) return std::nullopt;
  FontMatch match;
  match.file = PatternString(found.get(), FC_FILE);
  if (match.file.empty()) return std::nullopt;
  match.family = PatternString(found.get(), FC_FAMILY);
  match.style = PatternString(found.get(), FC_STYLE);
  int index = 0;
  if (FcPatternGetInteger(found.get(), FC_INDEX, 0, &index) == FcResultMatch)
    match.faceIndex = index;
  return match;
}

// FreeType library and face, released in reverse order.
struct MonoFont::Handles {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The null checks matter because Load can give up before the library or the face exists.
  ~Handles() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

MonoFont::MonoFont(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
// Defined here because deleting the Handles needs its complete type, which the header does not
// have.
MonoFont::~MonoFont() = default;

std::unique_ptr<MonoFont> MonoFont::Load(const std::string& file, int faceIndex, int pixelSize) {
  auto handles = std::make_unique<Handles>();
  if (FT_Init_FreeType(&handles->library) != 0) return nullptr;
  if (FT_New_Face(handles->library, file.c_str(), faceIndex, &handles->face) != 0) return nullptr;
  // A width of 0 means the same as the height.
  if (FT_Set_Pixel_Sizes(handles->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return nullptr;
  // Taken before the handles move into the font; it stays valid because the Handles object itself
  // does not move.
  FT_Face face = handles->face;
  std::unique_ptr<MonoFont> font(new MonoFont(std::move(handles)));
  // The line box of the window system's text: the OS/2 table's Windows ascent and descent, scaled
  // to the pixel size; the face's own ascender and descender when there is no such table.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  // Font units become pixels: 1000 units of 2000 per em at 19 pixels are 9.5, rounded to 10. The
  // check on the em size also prevents a division by zero.
  if (os2 && face->units_per_EM > 0) {
    double scale = static_cast<double>(pixelSize) / face->units_per_EM;
    font->ascent_ = static_cast<int>(std::lround(os2->usWinAscent * scale));
    font->descent_ = static_cast<int>(std::lround(os2->usWinDescent * scale));
  } else {
    // FreeType gives these in 64ths of a pixel, so adding 32 before the shift rounds: 1100 becomes
    // 17. The descender is negative below the baseline, hence the sign change.
    font->ascent_ = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
    font->descent_ = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
  }
  return font;
}

namespace {

// Loads and renders one glyph in monochrome; false when the face cannot.
bool RenderMono(FT_Face face, char32_t cp) {
  if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) return false;
  if (face->glyph->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) != 0)
    return false;
  // An empty bitmap, such as a space, counts as success so that Draw still moves the pen.
  return face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_MONO || face->glyph->bitmap.width == 0 ||
         face->glyph->bitmap.rows == 0;
}

int AdvanceOf(FT_GlyphSlot slot) {
  return static_cast<int>((slot->advance.x + 32) >> 6);
}

}  // namespace

int MonoFont::TextWidth(std::string_view text) const {
  FT_Face face = handles_->face;
  int width = 0;
  for (char32_t cp : CodePoints(text)) {
    // A glyph that fails to load adds no width, just as Draw skips it without moving the pen.
    if (FT_Load_Char(face, cp, FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) != 0) continue;
    width += AdvanceOf(face->glyph);
  }
  return width;
}

void MonoFont::Draw(Surface& surface, int x, int top, std::string_view text, Color color) const {
  FT_Face face = handles_->face;
  int baseline = top + ascent_;
  int penX = x;
  for (char32_t cp : CodePoints(text)) {
    if (!RenderMono(face, cp)) continue;
    FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    int left = penX + slot->bitmap_left;
    // bitmap_top counts upward from the baseline while y grows downward, so it is subtracted.
    int rowTop = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
      // Rows are pitch bytes apart, which can be more than the pixels need.
      const unsigned char* bits = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
      for (unsigned col = 0; col < bitmap.width; ++col) {
        // Eight pixels to a byte, leftmost in the highest bit: column 10 is byte 1, mask 20 hex.
        if (bits[col >> 3] & (0x80 >> (col & 7)))
          surface.SetPixel(left + static_cast<int>(col), rowTop + static_cast<int>(row), color);
      }
    }
    penX += AdvanceOf(slot);
  }
}

void MonoFont::DrawCentered(Surface& surface, const Rect& box, std::string_view text,
                            Color color) const {
  int width = TextWidth(text);
  // Text wider than the box gives a negative offset and sticks out on both sides.
  int x = box.left + (box.Width() - width) / 2;
  Draw(surface, x, box.top, text, color);
}

// Three outcomes: no match or an unloadable file leaves the font null with a notice, another
// family gives a usable font with a notice, and the wanted family gives a font alone.
LoadedFont LoadFont(const std::string& pattern, const std::string& family, int pixelSize) {
  const std::string install = " (install the " + family + " font)";
  LoadedFont loaded;
  std::optional<FontMatch> match = FindFont(pattern);
  if (!match) {
    loaded.notice = "sectorix: no font found through fontconfig for " + pattern +
                    "; text in that font is not drawn" + install;
    return loaded;
  }
  loaded.font = MonoFont::Load(match->file, match->faceIndex, pixelSize);
  if (!loaded.font) {
    loaded.notice = "sectorix: cannot load the font " + match->file +
                    "; text in that font is not drawn" + install;
    return loaded;
  }
  // Family names are compared without regard to case, so a difference in capitals raises no
  // notice.
  if (strcasecmp(match->family.c_str(), family.c_str()) != 0)
    loaded.notice = "sectorix: " + family + " not found; using " + match->family + " " +
                    match->style + " (" + match->file + ") instead" + install;
  return loaded;
}

LoadedFont LoadCreditFont() {
  return LoadFont(kCreditFontPattern, kCreditFontFamily, kCreditFontPixels);
}

}  // namespace sx::render
