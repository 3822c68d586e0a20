// What a full format writes once its walk is over, decided from what the walk did.
#include <gtest/gtest.h>

#include "engine/format_end.h"

namespace sx::engine {
namespace {

// Each row hands DecideFormatFatEnd one set of facts and names the end it must choose.
// Neighbouring rows differ in few facts, so a changed rule shows in the row that isolates it: with
// track 0 covered and a readable FAT, root cleared set to true gives kWriteNewFat, and the same
// facts with root cleared set to false give kWriteNewFatAndRoot.
TEST(FormatFatEnd, DecidedFromHowTheWalkEndedAndWhatItFormatted) {
  using W = FormatWalkEnd;
  using E = FormatFatEnd;
  // facts is filled by position, a walk end and then six flags. The flags are all bool, so
  // reordering the fields of FormatEndFacts would still compile here and quietly change what the
  // rows mean.
  struct Case {
    const char* what;
    FormatEndFacts facts;
    FormatFatEnd expected;
  };
  // Facts: walk, covers track 0, empty FAT written, root cleared, FAT unreadable, change since
  // the FAT load, layout loaded.
  const Case cases[] = {
      {"track format refused",
       {W::kTrackFormatRefused, true, true, true, false, false, true},
       E::kCannotFormatTracks},
      {"disk changed", {W::kDiskChanged, true, true, false, false, true, true}, E::kEndedByChange},
      {"write-protected",
       {W::kWriteProtected, true, false, false, false, false, true},
       E::kEndedByProtect},
      {"from track 0, both sides formatted",
       {W::kWalked, true, true, true, false, false, true},
       E::kWriteNewFat},
      {"from track 0, stopped between its sides",
       {W::kWalked, true, true, false, false, false, true},
       E::kWriteNewFatAndRoot},
      {"from track 0, stopped before its first side",
       {W::kWalked, true, false, false, false, false, true},
       E::kWriteNothing},
      {"from track 0, head 0 jumped as all bad",
       {W::kWalked, true, false, true, false, false, true},
       E::kWriteNothing},
      {"from track 0 over an unreadable FAT",
       {W::kWalked, true, true, true, true, false, true},
       E::kWriteNothing},
      {"unreadable FAT, stopped between the sides of track 0",
       {W::kWalked, true, true, false, true, false, true},
       E::kClearRootOnly},
      {"without track 0", {W::kWalked, false, false, false, false, false, true}, E::kWriteKeptFat},
      {"without track 0, changed since the FAT load",
       {W::kWalked, false, false, false, false, true, true},
       E::kWriteKeptFatIfSameDisk},
      {"without track 0, changed, no layout loaded",
       {W::kWalked, false, false, false, false, true, false},
       E::kWriteKeptFat},
      {"without track 0 over an unreadable FAT",
       {W::kWalked, false, false, false, true, true, true},
       E::kWriteNothing},
  };
  // EXPECT lets the loop go on after a mismatch, so one run names all the rows a rule change
  // touches.
  for (const Case& c : cases)
    EXPECT_EQ(DecideFormatFatEnd(c.facts), c.expected) << c.what;
}

}  // namespace
}  // namespace sx::engine
