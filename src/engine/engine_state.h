#pragma once
// State the engine keeps beyond the shared state: the display it draws through, whether the
// sector map's FAT entries came from a FAT that could not be read, the EDIT requests held while
// another request is in progress, and the sides a load could not write.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "disk/geometry.h"
#include "engine/display.h"
#include "engine/edit.h"
#include "engine/good_reads.h"
#include "engine/outcome.h"
#include "engine/rescue_plan.h"
#include "engine/salvaged_reads.h"

namespace sx::engine {

// An EDIT action (FORMAT TRACK, OVERWRITE, SET AS BAD, SET AS GOOD) pressed while another
// request was in progress, with the cursor and transfer length it was pressed at.
struct HeldEditAction {
  EditRequest code = EditRequest::kFormatTrack;
  disk::DiskPosition pos;
  int count = 0;
};

// What ended a save early, for the warning that says where its work is.
enum class SaveProblem {
  kNone,
  kDiskChanged,  // "The disk was changed during the save." (what was read is kept)
  kFileFailed,   // "Can't write the file provided." (what was saved is kept)
};

struct EngineState {
  // The window's display; nullptr until the main window sets it (then nothing is drawn).
  Display* display = nullptr;
  Display& Draw() { return display ? *display : nullDisplay; }

  // The map's FAT entries were built from a FAT that could not be read: marks are not written
  // back while this is set.
  bool FatUnreadable = false;
  // The clusters whose entries the disk's FAT copies hold otherwise (but for bad marks), as the
  // last FAT load compared them: while any, no FAT is written over the disk. Cleared when the
  // map becomes an empty disk's.
  std::vector<int> FatCopiesDifferAt;
  // "The disk's FAT copies differ." was shown since the FAT was loaded.
  bool FatCopiesNoticeShown = false;
  // FAT sectors the last save could not read whose twin stood in: the image holds the twin's
  // bytes, the map file calls them unreadable.
  std::vector<int> FatStandIns;

  // A request answered 6 (disk changed) since the map's FAT entries were read from the disk:
  // the disk in the drive may not be the one they describe. Set by SectorIo and the track
  // format, cleared when the FAT is loaded or the map becomes an empty disk's.
  bool ChangeSinceFatLoad = false;
  // A request answered 6 since the memory copy was last checked against a disk change: the
  // held sectors may be another disk's. Set by SectorIo and the track format, cleared when the
  // memory copy is forgotten (ForgetHeldAfterDiskChange, ReloadDisk).
  bool ChangeSinceHeldChecked = false;
  // How many requests have answered 6 in this session, for a ChangeWatch to tell whether one
  // did while it watched.
  int DiskChangesSeen = 0;
  // How many writes (and track formats) the drive has refused with 3 (write protected) in this
  // session, for a ProtectWatch to tell whether one did while it watched; the terminal commands
  // tell a refused write from any other failure by it too.
  int WriteProtectsSeen = 0;
  // Every sector a request read good since the last disk check (CheckDisk), with its bytes:
  // the boot sector of the check, the FAT load's sectors, the operation's own reads. Forgotten
  // at the next check and at a disk change.
  GoodReads ReadSinceCheck;
  // How often each sector read alone failed on the medium since the last disk check (the FAT
  // load's sector-by-sector reads among them): a save in passes does not read such a sector in
  // its read pass again, only in its retry passes. Forgotten as ReadSinceCheck is.
  disk::PerSector<int> FailedAloneSinceCheck{};
  // The sectors the disk's directory entries reach, for the marks of SCAN and EDIT: found at
  // the first mark of an operation, forgotten when the next begins and at a disk change.
  std::optional<disk::PerSector<bool>> EntriesReach;

  // What the last readability check (CheckDiskReadable) learnt of the boot sector, for the FAT
  // load that follows it to take the disk's layout from: nothing yet (the map keeps its layout),
  // read (its bytes in BootSectorRead), unreadable (also after Ignore), or a disk change.
  enum class BootCheck { kNone, kRead, kUnreadable, kChanged };
  BootCheck LastBootCheck = BootCheck::kNone;
  std::array<std::uint8_t, disk::kBootSectorBytes> BootSectorRead{};
  // The notice that the disk has no FAT12 file system the program knows was shown for this
  // disk; cleared by a disk change, the disk button and a disk with a known layout.
  bool NoFatNoticeShown = false;

  // How the last operation ended (an EDIT run: when its stop request was carried out).
  std::optional<Outcome> LastOutcome;
  // Hears that an EDIT run has ended, with its outcome, once its stop request has been carried
  // out, no request is in progress and its end has been handled (EndOperation): what the front
  // end does then (the window: GO's caption, a close that waited). A session without a front
  // end sets none.
  std::function<void(const Outcome&)> EditRunEnded;

  // EDIT: true from the start request (1) to the stop request (9).
  bool EditRunning = false;
  // EDIT: WriteProtectsSeen when the run started; a run that met one since ends failed.
  int EditRunProtectsAtStart = 0;
  // EDIT: a stop (request 9) or a realignment (request 8) that arrived while a request was in
  // progress, carried out when that request ends.
  bool EditStopHeld = false;
  bool EditAlignHeld = false;
  // EDIT: actions pressed while a request was in progress, in the order pressed; each is
  // carried out once when the requests before it have ended.
  std::deque<HeldEditAction> EditActionsHeld;

  // The lock file (disk::WorkLockPath) of an image whose work the front end holds locked for
  // its whole command (the terminal's save and load): a save or load of that image takes no
  // lock of its own.
  std::string WorkLockHeld;
  // Set by a front end that takes a save's files over when the save ends (the terminal merges
  // them into its rescue): a finished save then leaves its image in NAME.partial too, and the
  // warnings that name where its work is are not shown but left in LastSaveProblem, for the
  // front end to name the file that holds the work once it has taken it in.
  bool SaveFilesTakenOver = false;
  SaveProblem LastSaveProblem = SaveProblem::kNone;
  // A front end's request that the save work in passes, and what its passes did.
  RescuePlan Rescue;
  // The last save's failed reads that handed a sector's bytes over, by sector.
  SalvagedReads Salvaged;

  // Track sides (track, head) the last LOAD could not write: the reload after it keeps them
  // recorded bad.
  std::vector<std::pair<int, int>> SidesNotWritten;

 private:
  NullDisplay nullDisplay;
};

}  // namespace sx::engine
