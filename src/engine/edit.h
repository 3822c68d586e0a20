#pragma once
// EDIT: the state machine of the edit run. Each request does one short piece of work on the
// sectors under the edit cursor and returns; the run lasts from the start request to the stop
// request, driven by the 50 ms EditTimer, key releases, the panel and the GO button.

namespace sx::engine {

struct Session;

// The requests of the edit run. The numbers are the ones a drawing log prints.
enum class EditRequest {
  kStart = 1,
  kFormatTrack = 2,  // the actions, pressed on the EDIT panel
  kOverwrite = 3,
  kSetBad = 4,
  kSetGood = 5,
  kTick = 6,
  kShowCursor = 7,
  kAlignCursor = 8,
  kStop = 9,
};
constexpr int ToNumber(EditRequest request) {
  return static_cast<int>(request);
}

// The host timer of the edit run and its interval.
constexpr int kEditTimerId = 46;
constexpr int kEditTimerIntervalMs = 50;

// One request. While another request is in progress (EditBusy) a tick or a redraw is dropped;
// a stop, a realignment and every action (FORMAT TRACK, OVERWRITE, SET AS BAD, SET AS GOOD) are
// held and carried out when that request ends: the realignment first, then the actions once each in
// the order pressed, then the stop. A request works on the cursor position and transfer length it
// finds when it starts; a held action on those it was pressed at. A write the drive refuses as
// write-protected (a tick's write, FORMAT TRACK, OVERWRITE, the FAT of the marks at the stop) ends
// the run at once with "The disk is write-protected.": nothing is recorded or marked for it,
// nothing held is carried out, nothing more is written. When the stop request has been carried out,
// the run's outcome (done, or failed after such a refusal, with the test states of the whole disk)
// goes to EngineState::EditRunEnded.
void EditAction(Session& session, EditRequest code);

}  // namespace sx::engine
