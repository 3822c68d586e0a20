// The fault-plan parser over arbitrary text, and the simulated drive under the parsed plan.
// Input: the plan text, then optionally a NUL byte and device requests of five bytes each
// (function, count, track, head, sector). A plan that parses must print back to a text that
// parses to the same plan; a refused plan must name a line of the text and a reason. The
// requests then run on a drive holding a patterned disk: every status is a byte, and a read
// that succeeds delivers the disk's bytes. The same requests also go to a second drive played as
// a USB drive (UsbFloppy over SimulatedUsbDrive): for a request the USB backend takes as it is
// and a plan whose statuses have a sense of their own, with no flips and no `change after` (which
// counts the USB path's extra commands), it must answer what the simulated drive answers, deliver
// the same bytes and leave the same disk.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "disk/backends/fault_plan.h"
#include "disk/backends/sim_drive.h"
#include "disk/backends/sim_usb_drive.h"
#include "disk/bios.h"
#include "engine/shared_state.h"
#include "platform/headless/headless_platform.h"
#include "support.h"

namespace {

using sx::disk::FaultPlan;
using sx::disk::SectorFault;

constexpr std::size_t kRequestBytes = 5;
constexpr std::size_t kMostRequests = 64;
constexpr std::size_t kSector = 512;

char HexDigit(int v) {
  return "0123456789abcdef"[v & 15];
}

// The plan as rules the parser reads back: one rule per sector, sides, then the flags.
std::string PrintPlan(const FaultPlan& plan) {
  std::string text = "# printed back\n";
  for (const auto& [n, f] : plan.sectors) {
    if (f.weakCount > 0) {
      text += "weak " + std::to_string(n) + " " + std::to_string(f.weakCount) + "\n";
      continue;
    }
    if (f.offtrackReturns > 0) {
      text += "offtrack " + std::to_string(n) + " " + std::to_string(f.offtrackReturns) + "\n";
      continue;
    }
    const char* mode = f.failRead && f.failWrite && f.failVerify ? "all"
                       : f.failRead && f.failVerify              ? nullptr
                       : f.failRead                              ? "read"
                       : f.failWrite                             ? "write"
                                                                 : "verify";
    text += "bad " + std::to_string(n) + (mode ? std::string(" ") + mode : "") + " status " +
            HexDigit(sx::disk::ToNumber(f.status) >> 4) + HexDigit(sx::disk::ToNumber(f.status)) +
            (f.flips > 0 ? " flips " + std::to_string(f.flips) : std::string()) + "\n";
  }
  for (int side : plan.unformattedSides)
    text += "unformatted " + std::to_string(side / 2) + " " + std::to_string(side % 2) + "\n";
  if (plan.protect) text += "protect\n";
  if (plan.nodisk) text += "  nodisk  # no disk\n";
  if (plan.changeAfter) text += "change after " + std::to_string(*plan.changeAfter) + "\n";
  return text;
}

bool SameFault(const SectorFault& a, const SectorFault& b) {
  return a.failRead == b.failRead && a.failWrite == b.failWrite && a.failVerify == b.failVerify &&
         a.status == b.status && a.weakCount == b.weakCount &&
         a.offtrackReturns == b.offtrackReturns && a.flips == b.flips;
}

void CheckPlan(const FaultPlan& plan) {
  for (const auto& [n, f] : plan.sectors) {
    SX_FUZZ_CHECK(n >= 1 && n <= sx::disk::kGeometry1440.Sectors());
    SX_FUZZ_CHECK(f.status != sx::disk::Status::kOk);
    SX_FUZZ_CHECK(f.weakCount >= 0);
    SX_FUZZ_CHECK(f.offtrackReturns >= 0 && f.flips >= 0);
    SX_FUZZ_CHECK(f.weakCount > 0 || f.offtrackReturns > 0 || f.failRead || f.failWrite ||
                  f.failVerify);
    SX_FUZZ_CHECK(f.flips == 0 || (f.status == sx::disk::Status::kCrcError && f.failRead));
  }
  for (int side : plan.unformattedSides)
    SX_FUZZ_CHECK(side >= 0 &&
                  side < sx::disk::kGeometry1440.tracks * sx::disk::kGeometry1440.heads);
  if (plan.changeAfter) SX_FUZZ_CHECK(*plan.changeAfter >= 1);
}

void CheckRoundTrip(const FaultPlan& plan) {
  auto again = sx::disk::ParseFaultPlan(PrintPlan(plan));
  SX_FUZZ_CHECK(std::holds_alternative<FaultPlan>(again));
  const FaultPlan& copy = std::get<FaultPlan>(again);
  SX_FUZZ_CHECK(copy.sectors.size() == plan.sectors.size());
  for (const auto& [n, f] : plan.sectors)
    SX_FUZZ_CHECK(copy.sectors.count(n) && SameFault(copy.sectors.at(n), f));
  SX_FUZZ_CHECK(copy.unformattedSides == plan.unformattedSides);
  SX_FUZZ_CHECK(copy.protect == plan.protect && copy.nodisk == plan.nodisk);
  SX_FUZZ_CHECK(copy.changeAfter == plan.changeAfter);
}

int LineCount(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

std::vector<std::uint8_t> PatternedDisk() {
  std::vector<std::uint8_t> disk(sx::disk::kGeometry1440.Bytes());
  for (std::size_t i = 0; i < disk.size(); ++i)
    disk[i] = static_cast<std::uint8_t>(i / kSector * 7 + i % 251);
  return disk;
}

// Statuses the USB drive reports as themselves (the others come back as 0x20).
bool UsbReportsStatus(sx::disk::Status status) {
  using sx::disk::Status;
  return status == Status::kAddressMarkNotFound || status == Status::kSectorNotFound ||
         status == Status::kCrcError || status == Status::kSeekFailed;
}

// Whether the two drives must answer alike under this plan: a USB drive hands over no bytes of
// a failed sector, so a plan with flips is not compared.
bool Comparable(const FaultPlan& plan) {
  if (plan.changeAfter) return false;
  return std::all_of(plan.sectors.begin(), plan.sectors.end(), [](const auto& entry) {
    return UsbReportsStatus(entry.second.status) && entry.second.flips == 0;
  });
}

// A request UsbFloppy passes to the drive unchanged: a reset, or a read, write or verify within
// the disk and the buffer.
bool UsbTakesAsItIs(const sx::disk::BiosRequest& r, int first) {
  using namespace sx::disk;
  if (r.function == bios::kReset) return true;
  const bool transfer =
      r.function == bios::kRead || r.function == bios::kWrite || r.function == bios::kVerify;
  const bool fits = r.function == bios::kVerify ||
                    static_cast<std::size_t>(r.count) * kSector <= sx::engine::kSectorBufferSize;
  return transfer && fits && r.count >= 1 && r.track >= 0 && r.head >= 0 && r.head <= 1 &&
         r.sector >= 1 && r.sector <= 18 &&
         first + r.count - 1 <= sx::disk::kGeometry1440.Sectors();
}

void RunRequests(const FaultPlan& plan, std::span<const std::uint8_t> requests) {
  static sx::platform::HeadlessPlatform platform{0, sx::platform::LocalTime{}};
  static const std::vector<std::uint8_t> kDisk = PatternedDisk();
  auto drive = sx::disk::SimulatedDrive::FromImageBytes(platform, kDisk);
  SX_FUZZ_CHECK(drive != nullptr);
  drive->SetFaultPlan(plan);
  SX_FUZZ_CHECK(drive->Open());
  auto usbDrive = sx::disk::SimulatedDrive::FromImageBytes(platform, kDisk);
  usbDrive->SetFaultPlan(plan);
  const sx::disk::SimulatedDrive& usbDisk = *usbDrive;
  auto usb = sx::disk::MakeSimulatedUsbFloppy(std::move(usbDrive));
  SX_FUZZ_CHECK(usb->Open());
  // The drives answer alike until a request one of them would take otherwise.
  bool inStep = Comparable(plan);
  static std::array<std::uint8_t, sx::engine::kSectorBufferSize> buffer;
  static std::array<std::uint8_t, sx::engine::kSectorBufferSize> usbBuffer;
  for (std::size_t i = 0; i + kRequestBytes <= requests.size() && i / kRequestBytes < kMostRequests;
       i += kRequestBytes) {
    sx::disk::BiosRequest request;
    // Functions 0..5, and 6 stands for the seek (0Ch).
    request.function = requests[i] % 7 == 6 ? sx::disk::bios::kSeek : requests[i] % 7;
    request.count = requests[i + 1] % 40;
    request.track = static_cast<std::int8_t>(requests[i + 2]);
    request.head = requests[i + 3] % 3;
    request.sector = requests[i + 4] % 20;
    std::fill(buffer.begin(), buffer.end(), 0xA5);
    std::fill(usbBuffer.begin(), usbBuffer.end(), 0xA5);
    // What a successful read must deliver: the disk as it is before the request.
    const int first = request.track * 36 + request.head * 18 + request.sector;
    std::vector<std::uint8_t> expected;
    if (request.function == sx::disk::bios::kRead && request.count >= 1 && first >= 1 &&
        first + request.count - 1 <= sx::disk::kGeometry1440.Sectors()) {
      const auto disk = drive->Disk().subspan((first - 1) * kSector, request.count * kSector);
      expected.assign(disk.begin(), disk.end());
    }
    const sx::disk::Status status = drive->Request(request, buffer);
    if (request.function == sx::disk::bios::kRead && status == sx::disk::Status::kOk) {
      SX_FUZZ_CHECK(!expected.empty());
      SX_FUZZ_CHECK(std::equal(expected.begin(), expected.end(), buffer.begin()));
    }
    inStep = inStep && UsbTakesAsItIs(request, first);
    if (!inStep) continue;
    const sx::disk::Status usbStatus = usb->Request(request, usbBuffer);
    SX_FUZZ_CHECK(usbStatus == status);
    SX_FUZZ_CHECK(buffer == usbBuffer);
    SX_FUZZ_CHECK(std::equal(drive->Disk().begin(), drive->Disk().end(), usbDisk.Disk().begin()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* chars = reinterpret_cast<const char*>(data);
  const std::string_view input(chars, size);
  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);

  auto parsed = sx::disk::ParseFaultPlan(text);
  if (const auto* error = std::get_if<sx::disk::FaultPlanError>(&parsed)) {
    SX_FUZZ_CHECK(error->line >= 1 && error->line <= LineCount(text));
    SX_FUZZ_CHECK(!error->reason.empty());
    SX_FUZZ_CHECK(error->Message().rfind("line " + std::to_string(error->line) + ": ", 0) == 0);
    return 0;
  }
  const FaultPlan& plan = std::get<FaultPlan>(parsed);
  CheckPlan(plan);
  CheckRoundTrip(plan);
  if (nul != std::string_view::npos)
    RunRequests(plan, std::span<const std::uint8_t>(data + nul + 1, size - nul - 1));
  return 0;
}
