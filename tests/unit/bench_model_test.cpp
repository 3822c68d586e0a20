// The benchmark's models: the read faults the shim under ddrescue applies against the simulated
// drive's own, the floor's request sequence, and the replay's check of a read log's outcomes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "bench/floor.h"
#include "bench/read_faults.h"
#include "bench/replay.h"
#include "disk/backends/sim_drive.h"
#include "support/fake_platform.h"

namespace sx::bench {
namespace {

disk::FaultPlan Plan(const std::string& text) {
  return std::get<disk::FaultPlan>(disk::ParseFaultPlan(text));
}

// The same reads through the shim's model and through the simulated drive fail at the same
// sectors, weak sectors counting only the reads that reach them.
// Reads of (first sector, count) through the shim's model and through the simulated drive:
// where each fails (0 where it comes through), the same for both.
void ExpectFailuresAlike(const std::string& planText, const std::vector<std::pair<int, int>>& reads,
                         const std::vector<int>& expected) {
  const disk::FaultPlan plan = Plan(planText);
  ReadFaults faults = ReadFaultsOf(plan);
  testing::FakePlatform platform;
  auto drive = disk::SimulatedDrive::Blank(platform);
  drive->SetFaultPlan(plan);
  ASSERT_TRUE(drive->Open());
  std::vector<std::uint8_t> buffer(128 * disk::kGeometry1440.sectorBytes);
  for (std::size_t i = 0; i < reads.size(); ++i) {
    const auto [first, count] = reads[i];
    const disk::DiskPosition at = disk::kGeometry1440.PositionOfSector(first);
    disk::BiosRequest request;
    request.function = disk::bios::kRead;
    request.count = count;
    request.track = at.track;
    request.head = at.head;
    request.sector = at.sector;
    const disk::Status status = drive->Request(request, buffer);
    const int drive_fails_at = status == disk::Status::kOk ? 0 : first + drive->LastTransferred();
    const int model_fails_at = faults.Read(first, count);
    EXPECT_EQ(model_fails_at, expected[i]) << planText << ", read " << i;
    EXPECT_EQ(drive_fails_at, expected[i]) << planText << ", read " << i;
  }
}

// The same reads through the shim's model and through the simulated drive fail at the same
// sectors, weak sectors counting only the reads that reach them.
TEST(BenchReadFaults, FailWhereTheSimulatedDriveFails) {
  ExpectFailuresAlike("bad 20\nweak 25 2\nweak 30 1\nbad 100-101\nbad 12 write\n",
                      {
                          {1, 18},   // the write-only fault at 12 lets reads through
                          {19, 18},  // stops at the dead 20: weak 25 and 30 are not reached
                          {21, 18},  // weak 25, first failure
                          {21, 18},  // weak 25, second failure
                          {21, 18},  // 25 gives in, weak 30 fails once
                          {21, 18},  // everything comes through
                          {25, 1},
                          {90, 36},
                          {101, 1},
                          {102, 128},
                          {1, 128},
                      },
                      {0, 20, 25, 25, 30, 0, 0, 100, 101, 0, 20});
}

// Off-track sectors give in once the head has come back to their track often enough since
// their first failure, in the model as on the drive: a seek to the track, and a run that steps
// onto it, count; reads on the track itself do not.
TEST(BenchReadFaults, OffTrackSectorsCountTheHeadsReturnsAsTheSimulatedDriveDoes) {
  ExpectFailuresAlike("offtrack 40 2\nofftrack 100 1\n",
                      {
                          {1, 18},    // track 0 first: no failure yet, nothing counts
                          {37, 18},   // 40's first failure
                          {37, 18},   // on its track still: no return
                          {1, 18},    // away
                          {37, 18},   // back: one return of two
                          {200, 1},   // away
                          {37, 18},   // back: the second
                          {90, 36},   // 100's first failure (track 2)
                          {109, 18},  // track 3
                          {55, 40},   // a run from track 1 onto track 2: a return for 100
                      },
                      {0, 40, 40, 0, 40, 0, 0, 100, 0, 0});
}

TEST(BenchReadFaults, ListFormReadsBackAndRefusesOtherLines) {
  ReadFaults faults =
      ReadFaultsOf(Plan("weak 7 3\nbad 9-10\nbad 11 write\nofftrack 12 2\nbad 13 flips 4\n"));
  EXPECT_EQ(faults.Format(), "7 3\n9 dead\n10 dead\n12 offtrack 2\n13 dead\n");
  const auto back = ReadFaults::Parse(faults.Format());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Format(), faults.Format());
  for (const char* text :
       {"0 dead\n", "5\n", "5 x\n", "5 0\n", "5 3 4\n", "dead 5\n", "5 offtrack\n",
        "5 offtrack 0\n", "5 offtrack dead\n", "5 offtrack 2 3\n"})
    EXPECT_FALSE(ReadFaults::Parse(text)) << text;
  EXPECT_TRUE(ReadFaults::Parse("\n  \n"));
}

using Runs = std::vector<std::pair<int, int>>;  // first sector number, count

Runs RunsOf(const std::vector<ReplayRequest>& requests) {
  Runs runs;
  for (const ReplayRequest& r : requests)
    runs.emplace_back(disk::kGeometry1440.SectorNumberAt(r.track, r.head, r.sector), r.count);
  return runs;
}

// Good runs whole within a cylinder; a dead sector alone N + 1 times; a weak one until it gives
// in, or N + 1 times when it needs more.
TEST(BenchFloor, ReadsGoodRunsWholeAndFaultySectorsAlone) {
  const disk::FaultPlan plan = Plan("bad 40\nweak 50 2\nweak 60 5\nbad 72-73\n");
  Runs inPlace = {{1, 36}, {37, 3}};
  Runs cylinderOne = {{41, 9}, {50, 1}, {50, 1},  {50, 1}, {51, 9}, {60, 1}, {60, 1},
                      {60, 1}, {60, 1}, {61, 11}, {72, 1}, {72, 1}, {72, 1}, {72, 1},
                      {73, 1}, {73, 1}, {73, 1},  {73, 1}, {74, 35}};
  for (int i = 0; i < 4; ++i)
    inPlace.emplace_back(40, 1);
  inPlace.insert(inPlace.end(), cylinderOne.begin(), cylinderOne.end());
  for (int cylinder = 3; cylinder < disk::kGeometry1440.tracks; ++cylinder)
    inPlace.emplace_back(cylinder * disk::kGeometry1440.SectorsPerTrack() + 1,
                         disk::kGeometry1440.SectorsPerTrack());
  EXPECT_EQ(RunsOf(FloorRequests(plan, 3, FloorOrder::kInPlace)), inPlace);

  const Runs retryAfter = RunsOf(FloorRequests(plan, 3, FloorOrder::kRetryAfter));
  ASSERT_GE(retryAfter.size(), 13u);
  const Runs pass1Start = {{1, 36}, {37, 3},  {40, 1}, {41, 9}, {50, 1}, {51, 9},
                           {60, 1}, {61, 11}, {72, 1}, {73, 1}, {74, 35}};
  EXPECT_EQ(Runs(retryAfter.begin(), retryAfter.begin() + 11), pass1Start);
  const Runs later = {{40, 1}, {40, 1}, {40, 1}, {50, 1}, {50, 1}, {60, 1}, {60, 1},
                      {60, 1}, {72, 1}, {72, 1}, {72, 1}, {73, 1}, {73, 1}, {73, 1}};
  EXPECT_EQ(Runs(retryAfter.end() - 14, retryAfter.end()), later);
  EXPECT_EQ(retryAfter.size(), 11u + 77u + 14u);

  // No retries: every faulty sector once, a weak one too.
  const Runs none = RunsOf(FloorRequests(plan, 0, FloorOrder::kInPlace));
  EXPECT_EQ(Runs(none.begin() + 1, none.begin() + 8),
            (Runs{{37, 3}, {40, 1}, {41, 9}, {50, 1}, {51, 9}, {60, 1}, {61, 11}}));
}

// A read log's outcome that the model does not give back counts as a mismatch: the check that
// the shim under ddrescue and the replay model agree.
TEST(BenchReplay, CountsReadLogOutcomesTheModelDoesNotGive) {
  const auto log = std::filesystem::temp_directory_path() / "bench_model_reads.log";
  std::ofstream(log) << "# Reads Logfile\n"
                     << "0x00000000\t9216\t0\t9216\n"  // sectors 1-18: fails at 12
                     << "0x00002400\t9216\t9216\t0\n"  // sectors 19-36: fine
                     << "0x00001600\t512\t512\t0\n"    // sector 12 logged read: it fails
                     << "0x00001800\t512\t0\t512\n";   // sector 13 logged failed: it reads
  std::vector<ReplayRequest> requests;
  ASSERT_TRUE(ReadDdrescueLog(log.string(), requests));
  std::filesystem::remove(log);
  ASSERT_EQ(requests.size(), 4u);
  std::vector<ReplayedRequest> each;
  const ReplayResult result = Replay(requests, Plan("bad 12\n"), &each);
  EXPECT_EQ(result.failed, 2);
  EXPECT_EQ(result.statusMismatches, 2);
  ASSERT_EQ(each.size(), 4u);
  EXPECT_EQ(each[0].first, 1);
  EXPECT_EQ(each[0].transferred, 11);
  EXPECT_TRUE(each[0].failed);
  EXPECT_EQ(each[1].transferred, 18);
  EXPECT_FALSE(each[1].failed);
}

}  // namespace
}  // namespace sx::bench
