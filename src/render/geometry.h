#pragma once
// Points, rectangles and regions in surface pixels (origin top-left, y downwards).
#include <vector>

namespace sx {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// Half-open rectangle: left/top inside, right/bottom outside.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  static constexpr Rect FromSize(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }
  constexpr int Width() const { return right - left; }
  constexpr int Height() const { return bottom - top; }
  constexpr bool Empty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(int x, int y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  Rect Intersect(const Rect& o) const;
  Rect Union(const Rect& o) const;  // bounding box of both
  friend bool operator==(const Rect&, const Rect&) = default;
};

// A union of rectangles, as window shapes are built. An empty region means "no shape".
class Region {
 public:
  Region() = default;
  explicit Region(const Rect& r) { Add(r); }
  void Add(const Rect& r);  // union
  void Add(const Region& other);
  bool Contains(int x, int y) const;
  bool Empty() const { return rects_.empty(); }
  Rect Bounds() const;
  const std::vector<Rect>& Rects() const { return rects_; }
  Region Offset(int dx, int dy) const;

 private:
  std::vector<Rect> rects_;
};

}  // namespace sx
