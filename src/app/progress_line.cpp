/*
 * Formats a command's progress and decides when to print it. Show either redraws one line or
 * prints a new one for each group of ten tracks or retry passes. The remembered width tells Clear
 * and Finish whether a redrawn line is standing, and the last printed track and pass tell Show
 * which group is done.
 */
#include "app/progress_line.h"

#include <unistd.h>

#include <cstdio>

namespace sx::batch {

namespace {

constexpr int kTracksBetweenLines = 10;

std::string Hms(long long seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // 3725 seconds give 01:02:05; hours are not cut at 24.
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

}  // namespace

// The percentage is cut, not rounded, so 99.9 shows as 99. The times are added outside the fixed
// buffer, so a long operation name cannot push them out.
std::string ProgressText(const Progress& p) {
  char text[200];
  if (p.pass.empty())
    std::snprintf(text, sizeof text, "%-6s track %2d head %d  %3d%%  bad %d  retries %d",
                  p.operation.c_str(), p.track, p.head, static_cast<int>(p.percent), p.failedSoFar,
                  p.retries);
  else
    std::snprintf(text, sizeof text,
                  "%-6s %-16s track %2d head %d  %3d%%  bad %d  to retry %d  retries %d",
                  p.operation.c_str(), p.pass.c_str(), p.track, p.head, static_cast<int>(p.percent),
                  p.failedSoFar, p.leftToRetry, p.retries);
  return std::string(text) + "  elapsed " + Hms(p.elapsedSeconds) + "  left " + Hms(p.leftSeconds);
}

ProgressLine::Mode ProgressLine::ModeFor(std::FILE* out, bool quiet) {
  if (quiet) return Mode::Quiet;
  return isatty(fileno(out)) ? Mode::Redraw : Mode::EveryTenTracks;
}

void ProgressLine::Show(const Progress& p) {
  if (mode_ == Mode::Quiet) return;
  const std::string text = ProgressText(p);
  if (mode_ == Mode::Redraw) {
    // Blanks over the rest of a longer earlier line, then back to the start of the line.
    const std::size_t pad = lastWidth_ > text.size() ? lastWidth_ - text.size() : 0;
    // If the last text had 95 characters and this one has 91, four blanks cover the remainder.
    std::fprintf(out_, "\r%s%*s", text.c_str(), static_cast<int>(pad), "");
    lastWidth_ = text.size();
  } else if (p.retryPass > 0) {
    // The retry passes go to and fro: one line at the first of every ten of them.
    if (lastRetryPassPrinted_ > 0 && (p.retryPass == lastRetryPassPrinted_ ||
                                      (p.retryPass - 1) / kTracksBetweenLines ==
                                          (lastRetryPassPrinted_ - 1) / kTracksBetweenLines))
      return;
    // Passes 1 to 10 form one group, so after pass 1 the next line comes at pass 11.
    lastRetryPassPrinted_ = p.retryPass;
    std::fprintf(out_, "%s\n", text.c_str());
  } else {
    // Division cuts towards zero, so the starting value -1 falls in the same group as tracks 0 to
    // 9; without the second test their line would be missing.
    if (p.track / kTracksBetweenLines == lastTrackPrinted_ / kTracksBetweenLines &&
        lastTrackPrinted_ >= 0)
      return;
    lastTrackPrinted_ = p.track;
    std::fprintf(out_, "%s\n", text.c_str());
  }
  std::fflush(out_);
}

void ProgressLine::ShowLast(const Progress& p) {
  if (mode_ == Mode::EveryTenTracks) {
    lastTrackPrinted_ = -1;  // printed whatever its track or pass
    lastRetryPassPrinted_ = 0;
  }
  Show(p);
}

void ProgressLine::Clear() {
  if (mode_ != Mode::Redraw || lastWidth_ == 0) return;
  std::fprintf(out_, "\r%*s\r", static_cast<int>(lastWidth_), "");
  std::fflush(out_);
  lastWidth_ = 0;
}

void ProgressLine::Finish() {
  if (mode_ == Mode::Redraw && lastWidth_ > 0) {
    std::fputc('\n', out_);
    std::fflush(out_);
    lastWidth_ = 0;
  }
}

}  // namespace sx::batch
