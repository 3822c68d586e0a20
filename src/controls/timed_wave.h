#pragma once
// TimedWave: a chart of the intervals between successive Add calls. Each Add stores the
// milliseconds since the previous Add (or Clear) and draws the stored intervals as a line, one
// pixel column per interval, oldest at the left, scaled so the longest reaches the top row.
// Once the chart is as wide as the control, each new interval pushes the oldest out.
//
// Host wiring: construct with the platform (clock and yield), ReadProperties(bag) at load;
// the engine calls Clear and Add; in OnAdded the host copies Image() (Width() × Height()) into
// its own surface.
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/ole_color.h"
#include "controls/property_marks.h"
#include "platform/platform.h"
#include "render/surface.h"

namespace sx::controls {

// Persistence keys, in the order they are read and written.
namespace timed_wave_key {
constexpr const char* kBackColor = "BackColor";
constexpr const char* kDrawWidth = "DrawWidth";
constexpr const char* kForeColor = "ForeColor";
constexpr const char* kFromZero = "FromZero";
}  // namespace timed_wave_key

struct TimedWaveProperties {
  OleColor BackColor = SystemColor(system_color::kAppWorkspace);
  int DrawWidth = 1;
  OleColor ForeColor = SystemColor(system_color::kButtonText);
  bool FromZero = false;
};

class TimedWave {
 public:
  TimedWave(platform::Platform& platform, int width, int height);

  // Properties: the setters store and mark; they do not redraw.
  OleColor BackColor() const { return backColor_; }
  void SetBackColor(OleColor c);
  OleColor ForeColor() const { return foreColor_; }
  void SetForeColor(OleColor c);
  int DrawWidth() const { return drawWidth_; }
  void SetDrawWidth(int w);
  bool FromZero() const { return fromZero_; }
  void SetFromZero(bool v);

  void ReadProperties(const TimedWaveProperties& bag);
  TimedWaveProperties WriteProperties() const;
  const PropertyMarks& Marks() const { return marks_; }
  void ClearMarks() { marks_.Clear(); }

  // Clears the image and the intervals and restarts the interval clock; raises nothing.
  void Clear();
  // Records the interval since the last Clear or Add, redraws, yields once, raises Added.
  void Add();
  // New inner size: the oldest intervals beyond the new width are dropped; then a redraw.
  void Resize(int width, int height);

  // The control's surface (what the host copies) and its size.
  const Surface& Image() const { return image_; }
  int Width() const { return image_.Width(); }
  int Height() const { return image_.Height(); }

  // Added: a new frame is on the image.
  void SetOnAdded(std::function<void()> handler) { onAdded_ = std::move(handler); }

  // The stored intervals, oldest first, and the extremes' 1-based places (0: none).
  const std::vector<std::uint32_t>& Samples() const { return samples_; }
  std::uint32_t MinValue() const { return minValue_; }
  int MinIndex() const { return minIndex_; }
  std::uint32_t MaxValue() const { return maxValue_; }
  int MaxIndex() const { return maxIndex_; }

  // The row the i-th sample (1-based) is drawn at; `previous` for a zero maximum.
  int RowOf(std::size_t i, int previous) const;

 private:
  void DropOldest();
  void RecomputeExtremes();
  void Redraw();

  platform::Platform& platform_;
  Surface image_;  // the control's surface
  Surface frame_;  // off-screen picture each frame is drawn in

  OleColor backColor_ = SystemColor(system_color::kAppWorkspace);
  OleColor foreColor_ = SystemColor(system_color::kButtonText);
  int drawWidth_ = 1;
  bool fromZero_ = false;
  PropertyMarks marks_;

  std::vector<std::uint32_t> samples_;
  std::uint32_t minValue_ = 0;
  int minIndex_ = 0;
  std::uint32_t maxValue_ = 0;
  int maxIndex_ = 0;
  std::uint32_t lastTick_ = 0;

  std::function<void()> onAdded_;
};

// The main window's chart `TimedWave1`: 80 × 25, off-screen, copied to (484, bar top + 80).
namespace timed_wave1 {
constexpr int kWidth = 80;
constexpr int kHeight = 25;
constexpr int kCopyLeft = 484;
constexpr int kCopyBelowBarTop = 80;
TimedWaveProperties Design();
}  // namespace timed_wave1

}  // namespace sx::controls
