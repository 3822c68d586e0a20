#pragma once
// Surface: a persistent 32-bit pixel image with the drawing primitives the program relies on.
// Every pixel the program shows is drawn here; the window system only displays it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "render/color.h"
#include "render/geometry.h"

namespace sx {

enum class FillStyle { Solid, Transparent };
enum class CopyMode { Source, Or, And };

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Color background = 0);

  int Width() const { return width_; }
  int Height() const { return height_; }
  Rect Bounds() const { return Rect{0, 0, width_, height_}; }
  // Changes the size; the pixels that stay inside keep their colour, new ones get `background`.
  void Resize(int width, int height, Color background = 0);

  // Pixel access, checked at the boundary: writes outside are ignored, reads answer kInvalidColor.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  const std::uint32_t* Pixels() const { return pixels_.data(); }
  std::uint32_t* MutablePixels() { return pixels_.data(); }

  // Drawing state, kept until changed.
  void SetDrawColor(Color c) { drawColor_ = c; }
  void SetFillColor(Color c) { fillColor_ = c; }
  void SetFillStyle(FillStyle s) { fillStyle_ = s; }
  void SetLineWidth(int w) { lineWidth_ = w < 1 ? 1 : w; }
  Color DrawColor() const { return drawColor_; }
  Color FillColor() const { return fillColor_; }

  // Box covering both corners: outline in the drawing colour, inside in the fill colour when
  // the fill style is solid. A box from (x, y) to (x, y) sets one pixel.
  void Box(int x1, int y1, int x2, int y2);
  // Box covering both corners, entirely in `c` (outline and inside).
  void FilledBox(int x1, int y1, int x2, int y2, Color c);
  // Fills a half-open rectangle.
  void FillRect(const Rect& r, Color c);
  void Clear(Color c) { FillRect(Bounds(), c); }
  // Line in the drawing colour and width: start point drawn, end point not.
  void Line(int x1, int y1, int x2, int y2);
  // Filled polygon: inside in `fill`, outline in the drawing colour.
  void Polygon(std::span<const Point> points, Color fill);

  // Copies `src` rectangle of `source` with its top-left at (dx, dy).
  void Copy(const Surface& source, const Rect& src, int dx, int dy,
            CopyMode mode = CopyMode::Source);
  // Copies the whole of `source` with its top-left at (dx, dy).
  void Copy(const Surface& source, int dx, int dy, CopyMode mode = CopyMode::Source) {
    Copy(source, source.Bounds(), dx, dy, mode);
  }
  // Scales the `src` rectangle of `source` into `dst` (nearest pixel).
  void StretchCopy(const Surface& source, const Rect& src, const Rect& dst,
                   CopyMode mode = CopyMode::Source);

  // Writes the surface as an RGBA PNG; pixels outside a non-empty `shape` get alpha 0.
  // Returns false when the file cannot be written.
  bool WritePng(const std::string& path, const Region& shape = Region()) const;

 private:
  void Plot(int x, int y, Color c);
  void PlotPen(int x, int y);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
  Color drawColor_ = 0;
  Color fillColor_ = 0;
  FillStyle fillStyle_ = FillStyle::Transparent;
  int lineWidth_ = 1;
};

}  // namespace sx
