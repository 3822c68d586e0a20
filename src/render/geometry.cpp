/*
 * Computes rectangle intersections and bounding boxes, and keeps a region as a plain list of
 * rectangles that may overlap. Add(const Rect&) drops empty ones, so an empty list is the sole
 * form of an empty region.
 */
#include "render/geometry.h"

#include <algorithm>

namespace sx {

Rect Rect::Intersect(const Rect& o) const {
  Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
         std::min(bottom, o.bottom)};
  // Disjoint inputs give inverted edges, such as left 6 and right 4; the zero Rect makes all empty
  // results compare equal.
  if (r.Empty()) return Rect{};
  return r;
}

Rect Rect::Union(const Rect& o) const {
  if (Empty()) return o;
  if (o.Empty()) return *this;
  return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
          std::max(bottom, o.bottom)};
}

void Region::Add(const Rect& r) {
  if (!r.Empty()) rects_.push_back(r);
}

void Region::Add(const Region& other) {
  for (const Rect& r : other.rects_)
    Add(r);
}

bool Region::Contains(int x, int y) const {
  return std::any_of(rects_.begin(), rects_.end(),
                     [x, y](const Rect& r) { return r.Contains(x, y); });
}

Rect Region::Bounds() const {
  // Starts empty, so Union returns the first rectangle as it is instead of stretching the box to
  // (0, 0).
  Rect b;
  for (const Rect& r : rects_)
    b = b.Union(r);
  return b;
}

Region Region::Offset(int dx, int dy) const {
  Region out;
  for (const Rect& r : rects_)
    out.Add(Rect{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
  return out;
}

}  // namespace sx
