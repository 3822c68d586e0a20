/*
 * Implements a pixel image stored row by row in one vector, where (x, y) is at y * width_ + x.
 * Shapes end in Plot or FillRect, which clip to the bounds and keep the low 24 bits, while the
 * copies clip for themselves and blend through Combine. Lines and outlines use the drawing colour
 * and width last set on the surface, so callers set these first. WritePng reads the finished
 * pixels and takes transparency from a separate region.
 */
#include "render/surface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <png.h>

namespace sx {

// pixels_ is sized from the clamped width_ and height_, so both must stay declared before it in
// the class.
Surface::Surface(int width, int height, Color background)
    : width_(std::max(0, width)),
      height_(std::max(0, height)),
      pixels_(static_cast<std::size_t>(width_) * height_, background) {}

void Surface::Resize(int width, int height, Color background) {
  width = std::max(0, width);
  height = std::max(0, height);
  // A new width moves the start of every row, so the overlap is copied pixel by pixel into a fresh
  // buffer before the swap.
  std::vector<std::uint32_t> next(static_cast<std::size_t>(width) * height, background);
  for (int y = 0; y < std::min(height, height_); ++y)
    for (int x = 0; x < std::min(width, width_); ++x)
      next[static_cast<std::size_t>(y) * width + x] =
          pixels_[static_cast<std::size_t>(y) * width_ + x];
  pixels_.swap(next);
  width_ = width;
  height_ = height;
}

Color Surface::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kInvalidColor;
  return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Surface::SetPixel(int x, int y, Color c) {
  Plot(x, y, c);
}

void Surface::Plot(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = c & 0xFFFFFF;
}

void Surface::FillRect(const Rect& r, Color c) {
  Rect clip = r.Intersect(Bounds());
  for (int y = clip.top; y < clip.bottom; ++y)
    std::fill_n(pixels_.begin() + static_cast<std::ptrdiff_t>(y) * width_ + clip.left, clip.Width(),
                c & 0xFFFFFF);
}

void Surface::FilledBox(int x1, int y1, int x2, int y2, Color c) {
  // Corners may come in any order and are both covered, hence the + 1 for the half-open Rect: x
  // from 2 to 5 fills four columns.
  FillRect(Rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + 1, std::max(y1, y2) + 1}, c);
}

void Surface::Box(int x1, int y1, int x2, int y2) {
  int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
  // The inside goes first because it covers the border pixels too; the four sides are then drawn
  // over it.
  if (fillStyle_ == FillStyle::Solid) FillRect(Rect{l, t, r + 1, b + 1}, fillColor_);
  FillRect(Rect{l, t, r + 1, t + 1}, drawColor_);
  FillRect(Rect{l, b, r + 1, b + 1}, drawColor_);
  FillRect(Rect{l, t, l + 1, b + 1}, drawColor_);
  FillRect(Rect{r, t, r + 1, b + 1}, drawColor_);
}

void Surface::PlotPen(int x, int y) {
  if (lineWidth_ == 1) {
    Plot(x, y, drawColor_);
    return;
  }
  // An odd width is centred on the point, an even one reaches one pixel further left and up: at x
  // = 10, width 3 covers 9..11 and width 2 covers 9..10.
  int half = lineWidth_ / 2;
  FillRect(Rect{x - half, y - half, x - half + lineWidth_, y - half + lineWidth_}, drawColor_);
}

// Bresenham's algorithm for all directions: dy is held negative and err decides whether x, y or
// both step. From (0, 0) to (3, 1) it draws (0, 0), (1, 0) and (2, 1). Equal end points draw
// nothing.
void Surface::Line(int x1, int y1, int x2, int y2) {
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
  int err = dx + dy;
  int x = x1, y = y1;
  while (!(x == x2 && y == y2)) {
    PlotPen(x, y);
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void Surface::Polygon(std::span<const Point> points, Color fill) {
  if (points.empty()) return;
  int top = points[0].y, bottom = points[0].y;
  for (const Point& p : points) {
    top = std::min(top, p.y);
    bottom = std::max(bottom, p.y);
  }
  // Scanline fill, even-odd rule. Vertices are pixel centres, as they are for the outline's
  // lines: a pixel whose centre lies inside or on an edge is filled, so the fill meets the
  // outline on every row and leaves no background pixel between them.
  std::vector<double> crossings;
  for (int y = top; y <= bottom; ++y) {
    crossings.clear();
    for (std::size_t i = 0; i < points.size(); ++i) {
      Point a = points[i], b = points[(i + 1) % points.size()];
      if (a.y == b.y) continue;
      // An edge includes its upper end but not its lower one, so a vertex where two edges continue
      // downwards counts once and the crossings stay paired. The bottom row gets no crossings and
      // is left to the outline.
      if ((y >= a.y && y < b.y) || (y >= b.y && y < a.y))
        crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y));
    }
    std::sort(crossings.begin(), crossings.end());
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      // Rounding inwards keeps pixels whose centres lie within the span: crossings 1.5 and 4.0
      // fill columns 2..4.
      int from = static_cast<int>(std::ceil(crossings[i]));
      int to = static_cast<int>(std::floor(crossings[i + 1])) + 1;
      FillRect(Rect{from, y, to, y + 1}, fill);
    }
  }
  // Closed outline through every vertex.
  for (std::size_t i = 0; i < points.size(); ++i) {
    Point a = points[i], b = points[(i + 1) % points.size()];
    Line(a.x, a.y, b.x, b.y);
    // Line leaves out its end point, so a polygon of a single point would otherwise draw nothing.
    PlotPen(b.x, b.y);
  }
}

// Or leaves the destination unchanged where the source is black, And where it is white (0xFFFFFF).
static std::uint32_t Combine(std::uint32_t dst, std::uint32_t src, CopyMode mode) {
  switch (mode) {
    case CopyMode::Or:
      return dst | src;
    case CopyMode::And:
      return dst & src;
    case CopyMode::Source:
      break;
  }
  return src;
}

void Surface::Copy(const Surface& source, const Rect& src, int dx, int dy, CopyMode mode) {
  Rect s = src.Intersect(source.Bounds());
  // When clipping cuts off the left or top of src, the target moves by the same amount, so the
  // remaining pixels land where they would have without clipping.
  dx += s.left - src.left;
  dy += s.top - src.top;
  for (int y = 0; y < s.Height(); ++y) {
    int ty = dy + y;
    if (ty < 0 || ty >= height_) continue;
    for (int x = 0; x < s.Width(); ++x) {
      int tx = dx + x;
      if (tx < 0 || tx >= width_) continue;
      std::uint32_t& d = pixels_[static_cast<std::size_t>(ty) * width_ + tx];
      d = Combine(d,
                  source.pixels_[static_cast<std::size_t>(s.top + y) * source.width_ + s.left + x],
                  mode);
    }
  }
}

void Surface::StretchCopy(const Surface& source, const Rect& src, const Rect& dst, CopyMode mode) {
  if (dst.Empty() || src.Empty()) return;
  for (int y = dst.top; y < dst.bottom; ++y) {
    if (y < 0 || y >= height_) continue;
    // The offset is scaled against the full dst, even if part of it is off the surface: from 4
    // rows to 8, offset 5 reads row 5 * 4 / 8 = 2. The long long keeps the product from
    // overflowing.
    int sy = src.top +
             static_cast<int>(static_cast<long long>(y - dst.top) * src.Height() / dst.Height());
    for (int x = dst.left; x < dst.right; ++x) {
      if (x < 0 || x >= width_) continue;
      int sx = src.left +
               static_cast<int>(static_cast<long long>(x - dst.left) * src.Width() / dst.Width());
      Color c = source.GetPixel(sx, sy);
      // Positions outside the source leave the target pixel as it was.
      if (c == kInvalidColor) continue;
      std::uint32_t& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
      d = Combine(d, c, mode);
    }
  }
}

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

bool Surface::WritePng(const std::string& path, const Region& shape) const {
  // Opening with "wb" creates or empties the file at once, so a later failure can leave an
  // incomplete file behind.
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // The buffer is built before setjmp, so a jump back from libpng does not bypass its construction
  // and the return destroys it normally.
  std::vector<png_byte> row(static_cast<std::size_t>(width_) * 4);
  // libpng reports errors by jumping back here, which makes the condition true and ends in the
  // cleanup.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width_, height_, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      Color c = pixels_[static_cast<std::size_t>(y) * width_ + x];
      png_byte* p = &row[static_cast<std::size_t>(x) * 4];
      p[0] = static_cast<png_byte>(RedOf(c));
      p[1] = static_cast<png_byte>(GreenOf(c));
      p[2] = static_cast<png_byte>(BlueOf(c));
      p[3] = (shape.Empty() || shape.Contains(x, y)) ? 255 : 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Flushing brings out write errors still hidden by buffering, before the file is closed.
  return std::fflush(file.get()) == 0;
}

}  // namespace sx
