#pragma once
// The rows of each mode's option panel, named once: SharedState's option sets are indexed by
// these (from 1), and the engine, the panels, the panel input and the terminal commands all use
// the names. The texts are the rows' hints.
namespace sx::engine {

namespace scan_row {
constexpr int kFixPreset = 1;      // "SIMPLE ATTEMPT TO REPAIR FLOPPY DISK"
constexpr int kTestPreset = 2;     // "CHECK FOR POSSIBLE BAD SECTORS"
constexpr int kUserPreset = 3;     // "SCAN DISK WITH USER DEFINED OPTIONS "
constexpr int kRead = 4;           // "PERFORM READ OPERATION"
constexpr int kWriteAndRead = 5;   // "PERFORM WRITE AND READ OPERATION"
constexpr int kVerify = 6;         // "PERFORM DISK VERIFY OPERATION"
constexpr int kMarkBad = 7;        // "MARK BAD SECTORS WHEN BAD SECTOR FOUND"
constexpr int kJumpBad = 8;        // "JUMP BAD SECTORS (DO NOT TEST)"
constexpr int kSearch = 9;         // "SEARCH BAD SECTOR POSITION"
constexpr int kKeepInMemory = 10;  // "COPY GOOD SECTOR TO MEMORY FOR LATER USE"
}  // namespace scan_row

namespace format_row {
constexpr int kFull = 1;     // "FULL FORMAT - DISK INITIALIZATION"
constexpr int kQuick = 2;    // "QUICK FORMAT - ERASE ALL INFORMATION"
constexpr int kKeepBad = 3;  // "MARK BAD TRACK WHEN BAD TRACK FOUND"
constexpr int kJumpBad = 4;  // "JUMP BAD SECTORS (DO NOT FORMAT)"
constexpr int kRead = 5;     // "PERFORM READ OPERATION" (a lamp)
constexpr int kVerify = 6;   // "PERFORM DISK VERIFY OPERATION" (a lamp)
}  // namespace format_row

namespace recover_row {
constexpr int kSave = 1;     // "SAVE DISK IMAGE TO DISK"
constexpr int kLoad = 2;     // "LOAD SAVED FILE TO DISK"
constexpr int kMarkBad = 3;  // "MARK BAD SECTORS AS IN ORIGINAL"
constexpr int kJumpBad = 4;  // "JUMP BAD SECTORS (DO NOT READ)"
constexpr int kSearch = 5;   // "SEARCH BAD SECTOR POSITION"
}  // namespace recover_row

namespace edit_row {
constexpr int kMarkBad = 1;       // "MARK BAD SECTORS WHEN FOUND"
constexpr int kKeepInMemory = 2;  // "COPY GOOD SECTOR TO MEMORY FOR LATER USE"
constexpr int kRead = 3;          // "PERFORM READ OPERATION"
constexpr int kWrite = 4;         // "PERFORM WRITE AND READ OPERATION"
constexpr int kVerify = 5;        // "PERFORM VERIFY DISK OPERATION"
constexpr int kFormatTrack = 6;   // "FORMAT TRACK - ERASE DATA" (a lamp)
constexpr int kOverwrite = 7;     // "OVERWRITE SECTORS - ERASE DATA" (a lamp)
constexpr int kSetBad = 8;        // "SET SECTORS AS BAD" (a lamp)
constexpr int kSetGood = 9;       // "SET SECTORS AS GOOD" (a lamp)
}  // namespace edit_row

}  // namespace sx::engine
