#pragma once
// The progress of a terminal command: one line redrawn in place on a terminal; on anything else
// a plain line every ten tracks, and in a save's retry passes one at the first of every ten
// passes (or nothing when quiet). A message printed meanwhile takes the
// line's place (Clear first), and the next Show draws it again below. Writes that fail (a
// terminal that went away, a closed pipe) are ignored: they never end the run.
#include <cstdio>
#include <string>

namespace sx::batch {

struct Progress {
  std::string operation;  // "scan", "save", …
  int track = 0;          // 0..79
  int head = 0;           // 0..1
  double percent = 0;     // of the range done
  int failedSoFar = 0;    // sectors whose transfer failed so far
  int retries = 0;        // reads spent again on failing transfers so far
  long long elapsedSeconds = 0;
  long long leftSeconds = 0;
  std::string pass;     // a save in passes: "read", "retry 2 of 3"; empty otherwise
  int leftToRetry = 0;  // a save in passes: the sectors still unreadable a retry pass would read
  int retryPass = 0;    // a save in passes: 0 in the read pass, else the retry pass's number
};

// "scan   track 12 head 1   31%  bad 2  retries 14  elapsed 00:01:05  left 00:02:20"; a save in
// passes names the pass and the sectors left to retry:
// "save   read         track 12 head 1   31%  bad 2  to retry 2  retries 0  elapsed …  left …"
std::string ProgressText(const Progress& p);

class ProgressLine {
 public:
  enum class Mode { Redraw, EveryTenTracks, Quiet };
  ProgressLine(std::FILE* out, Mode mode) : out_(out), mode_(mode) {}
  // Redraw on a terminal, every ten tracks otherwise; quiet prints nothing.
  static Mode ModeFor(std::FILE* out, bool quiet);

  void Show(const Progress& p);
  // The last line of a walk that ran through its range: 100 %, printed in every mode but quiet.
  void ShowLast(const Progress& p);
  // Blanks the redrawn line and returns to its start, so a message printed next stands alone.
  void Clear();
  // Ends the redrawn line so the summary starts on a line of its own.
  void Finish();

 private:
  std::FILE* out_;
  Mode mode_;
  int lastTrackPrinted_ = -1;
  int lastRetryPassPrinted_ = 0;
  std::size_t lastWidth_ = 0;
};

}  // namespace sx::batch
