// Where a failed read stopped, carried from the backend through disk::Device to SectorIo's
// caller: the simulated drive as itself and as a USB drive, over small fault plans.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "disk/backends/fault_plan.h"
#include "disk/backends/sim_drive.h"
#include "disk/backends/sim_usb_drive.h"
#include "disk/sector_io.h"
#include "support/disk_bench.h"
#include "support/fake_platform.h"

namespace sx::disk {
namespace {

// A disk whose sector n holds the byte n mod 251.
std::vector<std::uint8_t> PatternDisk() {
  std::vector<std::uint8_t> bytes(disk::kGeometry1440.Bytes());
  for (int n = 1; n <= disk::kGeometry1440.Sectors(); ++n)
    std::fill_n(bytes.begin() + (n - 1) * disk::kGeometry1440.sectorBytes,
                disk::kGeometry1440.sectorBytes, static_cast<std::uint8_t>(n % 251));
  return bytes;
}

class ReadStopThroughTheDevice : public ::testing::TestWithParam<bool> {
 protected:
  // The simulated drive with `plan`, played as a USB drive when the parameter says so.
  void Insert(const std::string& plan) {
    auto drive = SimulatedDrive::FromImageBytes(platform, PatternDisk());
    ASSERT_TRUE(drive);
    drive->SetFaultPlan(std::get<FaultPlan>(ParseFaultPlan(plan)));
    if (GetParam()) {
      bench.disk.Attach(MakeSimulatedUsbFloppy(std::move(drive)));
    } else {
      bench.disk.Attach(std::move(drive));
    }
    OpenDevice(bench.io);
  }
  bool Usb() const { return GetParam(); }

  testing::FakePlatform platform;
  testing::DiskBench bench{platform};
};

TEST_P(ReadStopThroughTheDevice, FailedReadsSayWhereTheyStopped) {
  // Track 12 head 0 is sectors 433..450, track 12 head 1 451..468.
  struct Case {
    const char* plan;
    Op op;
    int count, track, head, sector;
    Status status;
    ReadStop sim;  // the simulated drive itself
    ReadStop usb;  // the same drive through UsbFloppy
  };
  const ReadStop unknown = ReadStop::NotKnown();
  const Case cases[] = {
      {"bad 442", Op::kRead, 18, 12, 0, 1, Status::kCrcError, ReadStop::At(9), ReadStop::At(9)},
      {"bad 433", Op::kRead, 18, 12, 0, 1, Status::kCrcError, ReadStop::At(0), ReadStop::At(0)},
      // A run over two sides fails on the second one.
      {"bad 455", Op::kRead, 36, 12, 0, 1, Status::kCrcError, ReadStop::At(22), ReadStop::At(22)},
      {"bad 442 status 02", Op::kRead, 18, 12, 0, 1, Status::kAddressMarkNotFound, ReadStop::At(9),
       ReadStop::At(9)},
      {"weak 446 1", Op::kRead, 18, 12, 0, 1, Status::kCrcError, ReadStop::At(13),
       ReadStop::At(13)},
      {"unformatted 12 1", Op::kRead, 18, 12, 0, 10, Status::kSectorNotFound, ReadStop::At(9),
       ReadStop::At(9)},
      // A status with no sense of its own reaches the USB backend as a hardware error without
      // the failing block: it cannot tell.
      {"bad 442 status 08", Op::kRead, 18, 12, 0, 1, Status::kDmaOverrun, ReadStop::At(9), unknown},
      // Refused before any sector: nothing failed in the transfer.
      {"nodisk", Op::kRead, 18, 12, 0, 1, Status::kTimeout, unknown, unknown},
      // Only reads report it.
      {"bad 442", Op::kVerify, 18, 12, 0, 1, Status::kCrcError, unknown, unknown},
      {"bad 442 write", Op::kWrite, 18, 12, 0, 1, Status::kCrcError, unknown, unknown},
      {"", Op::kRead, 18, 12, 0, 1, Status::kOk, unknown, unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.plan) + ", operation " + std::to_string(BiosFunction(c.op)));
    Insert(c.plan);
    const Status status = SectorIo(bench.io, c.op, {c.track, c.head, c.sector}, c.count);
    // The USB backend maps a status without sense back to 0x20.
    const Status expected =
        Usb() && c.status == Status::kDmaOverrun ? Status::kControllerFailure : c.status;
    EXPECT_EQ(status, expected);
    EXPECT_EQ(LastReadStop(bench.io), Usb() ? c.usb : c.sim);
    EXPECT_EQ(bench.disk.LastReadStop(), LastReadStop(bench.io));
  }
}

TEST_P(ReadStopThroughTheDevice, KeptOnlyUntilTheNextRequestAndTheSectorsBeforeAreInTheBuffer) {
  Insert("bad 442");
  std::fill(bench.state.SectorBuffer.begin(), bench.state.SectorBuffer.end(), 0xAA);
  ASSERT_EQ(SectorIo(bench.io, disk::Op::kRead, {12, 0, 1}, 18), Status::kCrcError);
  ASSERT_EQ(LastReadStop(bench.io), ReadStop::At(9));
  const auto buffer = std::span<const std::uint8_t>(bench.state.SectorBuffer);
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(buffer[static_cast<std::size_t>(i) * disk::kGeometry1440.sectorBytes],
              (433 + i) % 251)
        << i;
  EXPECT_EQ(buffer[9 * disk::kGeometry1440.sectorBytes], 0xAA)
      << "the failing sector keeps its bytes";

  // Each of these requests forgets the stop of the read before it.
  const std::vector<std::pair<Op, int>> next = {
      {Op::kRead, 1}, {Op::kVerify, 18}, {Op::kReset, 0}, {Op::kWrite, 1}};
  for (const auto& [operation, sector] : next) {
    ASSERT_EQ(SectorIo(bench.io, disk::Op::kRead, {12, 0, 1}, 18), Status::kCrcError);
    ASSERT_TRUE(LastReadStop(bench.io).Known());
    SectorIo(bench.io, operation, {12, 0, sector}, 1);
    EXPECT_EQ(LastReadStop(bench.io), ReadStop::NotKnown())
        << "operation " << BiosFunction(operation);
  }
  ASSERT_EQ(SectorIo(bench.io, disk::Op::kRead, {12, 0, 1}, 18), Status::kCrcError);
  FormatRequest(bench.io, 20, 0);
  EXPECT_EQ(LastReadStop(bench.io), ReadStop::NotKnown()) << "a track format";
  // A closed device takes no request at all.
  ASSERT_EQ(SectorIo(bench.io, disk::Op::kRead, {12, 0, 1}, 18), Status::kCrcError);
  CloseDevice(bench.io);
  EXPECT_NE(SectorIo(bench.io, disk::Op::kRead, {12, 0, 1}, 18), Status::kOk);
  EXPECT_EQ(LastReadStop(bench.io), ReadStop::NotKnown());
}

INSTANTIATE_TEST_SUITE_P(SimulatedDrive, ReadStopThroughTheDevice, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AsUsbDrive" : "Plain"; });

}  // namespace
}  // namespace sx::disk
