/*
 * Checks the engine's sector map and memory copy through free functions that take the shared state
 * and a track, head and sector. Most tests start from a fresh state or a formatted map, change a
 * few sectors, and ask again, so the order of the steps within a test matters. The step in
 * SectorsPerRead sets how many sectors such a call covers. Held flags and memory bytes are checked
 * together, since one can change without the other.
 */
#include "engine/shared_state.h"

#include <gtest/gtest.h>

#include "render/view_state.h"

namespace sx::engine {
namespace {

TEST(SharedState, SectorNumbersOfKnownPositions) {
  struct Case {
    int track, head, sector, number;
  };
  // The number is (track * 2 + head) * 18 + sector, counted from 1: track 79, head 1, sector 18
  // gives 159 * 18 + 18 = 2880.
  for (Case c : {Case{0, 0, 1, 1}, Case{0, 0, 18, 18}, Case{0, 1, 1, 19}, Case{1, 0, 1, 37},
                 Case{79, 1, 18, 2880}})
    EXPECT_EQ(disk::kGeometry1440.SectorNumberAt(c.track, c.head, c.sector), c.number);
}

TEST(SharedState, TransferLengthPerStep) {
  // Indexed by the step, not by a sector count. The values 0 and 5 lie outside the usable steps
  // and give a length of 0.
  const int expected[] = {0, 18, 9, 3, 1, 0};
  for (int step = 0; step <= 5; ++step) {
    SharedState s;
    s.SectorsPerRead = step;
    EXPECT_EQ(SectorsPerTransfer(s), expected[step]) << "step " << step;
  }
}

TEST(SharedState, StartValues) {
  render::WindowState s;  // the engine's state and the window's
  EXPECT_EQ(engine::ToNumber(s.ActiveOperation), 0);
  EXPECT_EQ(engine::ToNumber(s.SelectedMode), 1);
  EXPECT_EQ(render::ToNumber(s.CurrentView), 3);
  EXPECT_EQ(s.SectorsPerRead, 1);
  EXPECT_EQ(s.RetryCounter, 200);
  EXPECT_EQ(s.RetryLimit, 0);
  EXPECT_EQ(s.SavedFileName, "SCTRX.SAV");
  EXPECT_TRUE(s.MainWindowActive);
  for (int n : {1, 1000, 2880}) {
    EXPECT_EQ(s.SectorArea[n], SectorAreaCode::kFree);
    EXPECT_EQ(s.SectorTest[n], SectorTestCode::kNotTested);
    EXPECT_FALSE(s.SectorHeld[n]);
  }
  // Option rows count from 1 and these tables from 0, hence the row - 1 in the comparisons.
  const bool scan[] = {false, false, true, true, false, false, false, true, false, false};
  for (int row = 1; row <= 10; ++row) {
    EXPECT_EQ(s.ScanOptions[row], scan[row - 1]) << "scan row " << row;
    EXPECT_EQ(s.ScanUserOptions[row], scan[row - 1]);
  }
  const bool format[] = {true, false, true, true, false, false};
  for (int row = 1; row <= 6; ++row)
    EXPECT_EQ(s.FormatOptions[row], format[row - 1]);
  const bool recover[] = {true, false, false, true, true};
  for (int row = 1; row <= 5; ++row)
    EXPECT_EQ(s.RecoverOptions[row], recover[row - 1]);
  for (int row = 1; row <= 9; ++row)
    EXPECT_EQ(s.EditOptions[row], row == 3);
}

// A map laid out as a freshly formatted disk: boot, FAT1, FAT2, root, free data.
SharedState FormattedMap() {
  // Sectors after the root directory are not set here; they keep the start value kFree.
  SharedState s;
  s.SectorArea[1] = SectorAreaCode::kBoot;
  for (int n = kFirstFat1; n <= kLastFat1; ++n)
    s.SectorArea[n] = SectorAreaCode::kFat1;
  for (int n = kFirstFat2; n <= kLastFat2; ++n)
    s.SectorArea[n] = SectorAreaCode::kFat2;
  for (int n = kFirstRoot; n <= kLastRoot; ++n)
    s.SectorArea[n] = SectorAreaCode::kRoot;
  return s;
}

TEST(SharedState, HighestAreaCodeOverSidesAndTransfers) {
  SharedState s = FormattedMap();
  // The start step 1 makes a transfer 18 sectors long, so each of these calls looks at a whole
  // side.
  EXPECT_EQ(HighestAreaCode(s, 0, 0, 1), SectorAreaCode::kFat1);
  EXPECT_EQ(HighestAreaCode(s, 0, 1, 1), SectorAreaCode::kRoot);
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 1), SectorAreaCode::kFree);
  s.SectorArea[disk::kGeometry1440.SectorNumberAt(5, 0, 7)] = SectorAreaCode::kUsed;
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 0), SectorAreaCode::kUsed);
  s.SectorArea[disk::kGeometry1440.SectorNumberAt(5, 0, 9)] = SectorAreaCode::kMarkedBad;
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 1), SectorAreaCode::kMarkedBad);
  // Sector 35 is track 0, head 1, sector 17: a marked sector outranks the root directory's code on
  // the same side.
  s.SectorArea[35] = SectorAreaCode::kMarkedBad;
  EXPECT_EQ(HighestAreaCode(s, 0, 1, 1), SectorAreaCode::kMarkedBad);
  // Smaller transfers look only at their own sectors.
  s.SectorsPerRead = 3;
  // Step 3 covers three sectors. Sectors 1 to 3 are still free, while the transfer from 7 reaches
  // the marked sector 9.
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 1), SectorAreaCode::kFree);
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 7), SectorAreaCode::kMarkedBad);
  // A transfer of length 0 looks at no sector, so the answer is the zero code.
  s.SectorsPerRead = 0;
  EXPECT_EQ(HighestAreaCode(s, 5, 0, 1), SectorAreaCode{});
}

TEST(SharedState, TransferSummaries) {
  SharedState s = FormattedMap();
  for (int i = 1; i <= 18; ++i)
    s.SectorArea[disk::kGeometry1440.SectorNumberAt(9, 1, i)] = SectorAreaCode::kMarkedBad;
  EXPECT_TRUE(TransferAllMarkedBad(s, 9, 1, 1, true));
  // All 18 sectors are marked bad, yet a false last argument makes the answer false.
  EXPECT_FALSE(TransferAllMarkedBad(s, 9, 1, 1, false));
  s.SectorArea[disk::kGeometry1440.SectorNumberAt(9, 1, 18)] = SectorAreaCode::kFree;
  EXPECT_FALSE(TransferAllMarkedBad(s, 9, 1, 1, true));
  // Seventeen marked sectors and one free one count as no data only while the last argument is
  // true.
  EXPECT_TRUE(TransferHoldsNoData(s, 9, 1, 1, true));
  EXPECT_FALSE(TransferHoldsNoData(s, 9, 1, 1, false));
  s.SectorArea[disk::kGeometry1440.SectorNumberAt(9, 1, 3)] = SectorAreaCode::kUsed;
  EXPECT_FALSE(TransferHoldsNoData(s, 9, 1, 1, true));
  s.SectorTest[disk::kGeometry1440.SectorNumberAt(9, 1, 4)] = SectorTestCode::kGood;
  EXPECT_EQ(HighestTestState(s, 9, 1), SectorTestCode::kGood);
  s.SectorTest[disk::kGeometry1440.SectorNumberAt(9, 1, 5)] = SectorTestCode::kFailed;
  EXPECT_EQ(HighestTestState(s, 9, 1), SectorTestCode::kFailed);
}

TEST(SharedState, HeldDataKeepsEarlierContents) {
  SharedState s;
  s.SectorBuffer.fill(0xAA);
  HoldTransferData(s, 2, 0, 1, 2);
  s.SectorBuffer.fill(0xBB);
  // Sectors 1 and 2 are already held and keep 0xAA; only the third is new and takes 0xBB from its
  // own place in the buffer.
  HoldTransferData(s, 2, 0, 1, 3);
  int first = disk::kGeometry1440.SectorNumberAt(2, 0, 1);
  EXPECT_EQ(s.MemoryImage(first)[0], 0xAA);
  EXPECT_EQ(s.MemoryImage(first + 1)[511], 0xAA);
  EXPECT_EQ(s.MemoryImage(first + 2)[0], 0xBB);
  EXPECT_TRUE(TransferAllHeld(s, 2, 0, 1, 3));
  EXPECT_FALSE(TransferAllHeld(s, 2, 0, 1, 4));
  EXPECT_EQ(CountSectorsNotHeld(s), 2880 - 3);
  s.SectorBuffer.fill(0);
  // The fetch starts at sector 2 but fills the buffer from its beginning, so sector 3 lands at
  // byte 512.
  FetchHeldData(s, 2, 0, 2, 2);
  EXPECT_EQ(s.SectorBuffer[0], 0xAA);
  EXPECT_EQ(s.SectorBuffer[512], 0xBB);
}

TEST(SharedState, FatCopySubstitution) {
  SharedState s;
  // The two FAT copies lie nine sectors apart, so sector 10 pairs with 19 and sector 2 with 11.
  s.MemoryImage(19)[0] = 0x19;
  s.SectorHeld[19] = true;
  s.MemoryImage(2)[0] = 0x02;
  s.SectorHeld[2] = true;
  EXPECT_EQ(SubstituteFatCopy(s, 10), 0);
  EXPECT_EQ(s.MemoryImage(10)[0], 0x19);
  EXPECT_FALSE(s.SectorHeld[10]) << "a sector its twin stands in for was not read";
  EXPECT_EQ(SubstituteFatCopy(s, 11), 0);
  EXPECT_EQ(s.MemoryImage(11)[0], 0x02);
  // Sectors 1 and 20 lie just outside the two FAT copies and have no twin, so the call answers 1.
  EXPECT_EQ(SubstituteFatCopy(s, 1), 1);
  EXPECT_EQ(SubstituteFatCopy(s, 20), 1);
  EXPECT_EQ(SubstituteFatCopy(s, 5), 1);  // twin 14 not held
  EXPECT_FALSE(s.SectorHeld[5]);
}

}  // namespace
}  // namespace sx::engine
