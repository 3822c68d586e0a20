/*
 * Turns the read log of ddrescue, a device trace or a dd block size into one common list of
 * requests, then runs that list on a simulated drive and reads the time off its clock. The
 * builders address the disk by track, head and sector, mostly through ReadAt, and leave the traced
 * fields at -1 where the outcome is unknown. Replay compares its own outcome with those fields, so
 * a mismatch shows where the model and the recorded run disagree.
 */
#include "bench/replay.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "disk/backends/sim_drive.h"
#include "disk/bios.h"
#include "platform/headless/headless_platform.h"

namespace sx::bench {

namespace bios = disk::bios;

namespace {
constexpr int kSectorsPerTrack = 36;  // both sides of one cylinder
}  // namespace

// Sectors run through head 0, then head 1, then the next track: lba 58 becomes track 1, head 1,
// sector 5.
ReplayRequest ReadAt(long lba, int count) {
  ReplayRequest r;
  r.function = bios::kRead;
  r.count = count;
  r.track = static_cast<int>(lba / kSectorsPerTrack);
  r.head = static_cast<int>(lba / disk::kGeometry1440.sectorsPerSide % 2);
  r.sector = static_cast<int>(lba % disk::kGeometry1440.sectorsPerSide) + 1;
  return r;
}

bool ReadDdrescueLog(const std::string& path, std::vector<ReplayRequest>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    // Read lines start with the position in hex; phase headers and time marks are comments.
    if (line.rfind("0x", 0) != 0) continue;
    std::istringstream fields(line);
    std::string pos;
    long long size = 0, copied = 0, errors = 0;
    if (!(fields >> pos >> size) || size <= 0) continue;
    // A line without the copied and error sizes still counts as a read, but its tracedFailed stays
    // -1 and is not compared.
    const bool outcome = static_cast<bool>(fields >> copied >> errors);
    const long long offset = std::stoll(pos, nullptr, 16);
    const long long first = offset / disk::kGeometry1440.sectorBytes;
    // The byte range is widened to whole sectors: 1024 bytes at 0x200 end at byte 1535, so sectors
    // 1 to 2 (0-based) are read, a count of 2.
    const long long last = (offset + size - 1) / disk::kGeometry1440.sectorBytes;
    out.push_back(ReadAt(static_cast<long>(first), static_cast<int>(last - first + 1)));
    if (outcome) out.back().tracedFailed = errors > 0 ? 1 : 0;
  }
  return true;
}

bool ReadTrace(const std::string& path, std::vector<ReplayRequest>& out) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long long tick = 0;
    std::string function, status;
    ReplayRequest r;
    // Lines that lack one of the seven fields are skipped; function and status are taken as text
    // because they are hexadecimal.
    if (!(fields >> tick >> function >> r.count >> r.track >> r.head >> r.sector >> status))
      continue;
    r.function = std::stoi(function, nullptr, 16);
    r.tracedStatus = std::stoi(status, nullptr, 16);
    out.push_back(r);
  }
  return true;
}

std::vector<ReplayRequest> DdReads(int blockBytes) {
  std::vector<ReplayRequest> out;
  const int perRead = blockBytes / disk::kGeometry1440.sectorBytes;
  // The last read is cut at the disk's end: 65536-byte blocks make 22 reads of 128 sectors and one
  // of 64.
  for (long lba = 0; lba < disk::kGeometry1440.Sectors(); lba += perRead)
    out.push_back(ReadAt(
        lba, static_cast<int>(std::min<long>(perRead, disk::kGeometry1440.Sectors() - lba))));
  return out;
}

ReplayResult Replay(const std::vector<ReplayRequest>& requests, const disk::FaultPlan& plan,
                    std::vector<ReplayedRequest>* each) {
  // The drive charges its time to the headless clock; nothing else moves that clock here, so
  // the head sees no idle time between requests (as in the program's own headless runs).
  platform::HeadlessPlatform clock(0, platform::LocalTime{});
  // One drive serves the whole sequence, so the head position and the failures a weak sector has
  // used up carry over from request to request; the order of requests matters.
  auto drive = disk::SimulatedDrive::Blank(clock);
  drive->SetFaultPlan(plan);
  drive->Open();
  ReplayResult result;
  std::vector<std::uint8_t> buffer;
  for (const ReplayRequest& r : requests) {
    const std::uint64_t before = clock.Now();
    disk::Status status;
    if (r.function == bios::kFormat) {
      // A format takes four bytes for each sector of the side: track, head, sector number and size
      // code.
      std::vector<std::uint8_t> fields;
      for (int s = 1; s <= disk::kGeometry1440.sectorsPerSide; ++s)
        fields.insert(fields.end(),
                      {static_cast<std::uint8_t>(r.track), static_cast<std::uint8_t>(r.head),
                       static_cast<std::uint8_t>(s), disk::SizeCode(disk::kGeometry1440)});
      status = drive->FormatSide(0, r.track, r.head, fields);
    } else {
      // At least one sector of room is kept even for a count of 0, and the zero fill clears what
      // an earlier request left.
      buffer.assign(
          static_cast<std::size_t>(std::max(r.count, 1)) * disk::kGeometry1440.sectorBytes, 0);
      disk::BiosRequest request;
      request.function = r.function;
      request.count = r.count;
      request.track = r.track;
      request.head = r.head;
      request.sector = r.sector;
      status = drive->Request(request, buffer);
    }
    ++result.requests;
    if (r.function == bios::kRead || r.function == bios::kVerify) {
      ++result.reads;
      result.sectorsRequested += r.count;
    }
    if (status != disk::Status::kOk) ++result.failed;
    if (r.tracedStatus >= 0 && disk::ToNumber(status) != r.tracedStatus) ++result.statusMismatches;
    if (r.tracedFailed >= 0 && (status != disk::Status::kOk) != (r.tracedFailed == 1))
      ++result.statusMismatches;
    if (each)
      each->push_back(ReplayedRequest{
          // A format has sector 0, which is raised to 1 so that the entry names the first sector
          // of its side.
          r.function, disk::kGeometry1440.SectorNumberAt(r.track, r.head, std::max(r.sector, 1)),
          r.count, r.function == bios::kFormat ? 0 : drive->LastTransferred(),
          status != disk::Status::kOk, static_cast<double>(clock.Now() - before)});
  }
  result.driveMs = static_cast<double>(clock.Now());
  return result;
}

}  // namespace sx::bench
