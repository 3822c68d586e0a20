// The floppy guest's test program: LinuxFloppy against the floppy driver of a real Linux kernel
// and the floppy controller QEMU emulates. Runs the cases of the groups named on its command
// line and reports on the results channel (the guest's second serial port):
//   case NAME ok | case NAME FAIL reason
//   sync ACTION        then waits for the host's "go" (the host changes the disk meanwhile)
//   done
// The disk images are made by the host with DiskPattern's bytes (see run_guest.py).
#include <fcntl.h>
#include <linux/fd.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "disk/backends/floppy_driver.h"
#include "disk/backends/linux_floppy.h"
#include "disk/bios.h"
#include "disk/disk_format.h"
#include "guest_support.h"
#include "program_cases.h"

namespace sx::guest {
namespace {

using disk::LinuxFloppy;
using disk::Status;
namespace bios = disk::bios;
constexpr int kSectorBytes = disk::kGeometry1440.sectorBytes;
constexpr int kSideBytes = disk::kGeometry1440.SideBytes();

// The sector blkdebug fails every write of in the write_errors group (track 12, head 0,
// sector 10, index 441); the host's drive configuration names it.
constexpr int kFailTrack = 12;
constexpr int kFailSector = 10;

// The sector blkdebug fails every read of in the write_errors group (track 14, head 0,
// sector 10, index 513).
constexpr int kReadFailTrack = 14;

// The driver's messages since the last call: its error lines name the controller's reply
// ("...: track T, head H, sector R, size N").
std::string DriverMessages() {
  constexpr int kReadAll = 3, kClear = 5, kBufferSize = 10;
  const int size = ::klogctl(kBufferSize, nullptr, 0);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 1 << 16), '\0');
  const int got = ::klogctl(kReadAll, text.data(), static_cast<int>(text.size()));
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  ::klogctl(kClear, nullptr, 0);
  return text;
}

// The driver prints every error it meets, not only from its second one on.
std::string ReportEveryError(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDWR | O_NDELAY);
  if (fd < 0) return std::string("second handle: ") + std::strerror(errno);
  floppy_max_errors limits{};
  bool set = ::ioctl(fd, FDGETMAXERRS, &limits) == 0;
  limits.reporting = 0;
  set = set && ::ioctl(fd, FDSETMAXERRS, &limits) == 0;
  ::close(fd);
  return set ? std::string() : "FDGETMAXERRS / FDSETMAXERRS failed";
}

std::string Says(const std::string& text, const std::string& part, const std::string& what) {
  if (text.find(part) != std::string::npos) return {};
  return what + " does not say \"" + part + "\": " + text;
}

// The lines of `text` that hold `part`.
std::string LinesWith(const std::string& text, const std::string& part) {
  std::string lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    if (line.find(part) != std::string::npos) lines += (lines.empty() ? "" : " | ") + line;
    at = end + 1;
  }
  return lines;
}

// What the cases share: the device, the channel and one transfer buffer.
struct Bench {
  std::string device;
  Channel& channel;
  std::unique_ptr<LinuxFloppy> floppy;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(2 * kSideBytes);

  Status Io(int function, int track, int head, int sector, int count) {
    return floppy->Request(Request(function, track, head, sector, count), buffer);
  }
  bool Reopen() {
    floppy = std::make_unique<LinuxFloppy>(device, disk::MakeKernelFloppyDriver());
    return floppy->Open();
  }
};

std::vector<std::uint8_t> AddressFields(int track, int head) {
  std::vector<std::uint8_t> fields(disk::AddressFieldBytes(disk::kGeometry1440));
  for (int r = 1; r <= disk::kGeometry1440.sectorsPerSide; ++r) {
    fields[4 * (r - 1)] = static_cast<std::uint8_t>(track);
    fields[4 * (r - 1) + 1] = static_cast<std::uint8_t>(head);
    fields[4 * (r - 1) + 2] = static_cast<std::uint8_t>(r);
    fields[4 * (r - 1) + 3] = disk::SizeCode(disk::kGeometry1440);
  }
  return fields;
}

// ---- io: an ordinary disk, then ejected, inserted and swapped on the monitor.

std::string StartUp(Bench& b) {
  b.floppy = std::make_unique<LinuxFloppy>(b.device, disk::MakeKernelFloppyDriver());
  if (std::string problem = b.floppy->CheckUsable(); !problem.empty()) return problem;
  if (!disk::IsFloppyControllerDevice(b.device)) return "not seen as a floppy controller device";
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  b.channel.Say(std::string("info raw commands ") +
                (b.floppy->UsesRawCommands() ? "available" : "refused"));
  // What the open told the driver, asked back through a second, shared handle.
  const int fd = ::open(b.device.c_str(), O_RDONLY | O_NDELAY);
  if (fd < 0) return std::string("second handle: ") + std::strerror(errno);
  floppy_struct geometry{};
  floppy_max_errors limits{};
  const bool asked =
      ::ioctl(fd, FDGETPRM, &geometry) == 0 && ::ioctl(fd, FDGETMAXERRS, &limits) == 0;
  ::close(fd);
  if (!asked) return "FDGETPRM / FDGETMAXERRS failed";
  if (geometry.size != 2880 || geometry.sect != 18 || geometry.head != 2 || geometry.track != 80) {
    return "geometry " + std::to_string(geometry.size) + " sectors, " +
           std::to_string(geometry.sect) + " a side";
  }
  if (limits.abort != 0)
    return "the driver still retries " + std::to_string(limits.abort) + " times";
  // The driver starts with the change line of a freshly found drive: the first request may
  // answer 6, the next one reads.
  const Status first = b.Io(bios::kRead, 0, 0, 1, 1);
  if (first != Status::kOk && first != Status::kDiskChanged) {
    return Expect(first, Status::kOk, "first read");
  }
  b.channel.Say("info first request answered " + Hex(first));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kOk, "second read"));
  return Holds(b.buffer, 0, 1, kFirstDisk, 0, 0, 1);
}

// Opens the drive for a group of its own; the first request after the boot may answer 6.
std::string OpenFresh(Bench& b) {
  if (!b.Reopen()) return "open failed: " + b.floppy->LastError();
  const Status first = b.Io(bios::kVerify, 0, 0, 1, 1);
  if (first != Status::kOk && first != Status::kDiskChanged) {
    return Expect(first, Status::kOk, "first verify");
  }
  return Expect(b.Io(bios::kVerify, 0, 0, 1, 1), Status::kOk, "second verify");
}

std::string OpenIsExclusive(Bench& b) {
  LinuxFloppy second(b.device, disk::MakeKernelFloppyDriver());
  if (second.Open()) return "a second open succeeded while the first holds the drive";
  if (second.LastError().find("in use") == std::string::npos) {
    return "unexpected message: " + second.LastError();
  }
  return {};
}

std::string ReadSides(Bench& b) {
  SX_CHECK(Expect(b.Io(bios::kRead, 5, 1, 1, 18), Status::kOk, "read 5/1"));
  SX_CHECK(Holds(b.buffer, 0, 18, kFirstDisk, 5, 1, 1));
  SX_CHECK(Expect(b.Io(bios::kRead, 79, 1, 18, 1), Status::kOk, "read the last sector"));
  SX_CHECK(Holds(b.buffer, 0, 1, kFirstDisk, 79, 1, 18));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kOk, "read the boot sector"));
  SX_CHECK(Holds(b.buffer, 0, 1, kFirstDisk, 0, 0, 1));
  // A run over the end of a side continues on the next one.
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 1, 17, 4), Status::kOk, "read across sides"));
  return Holds(b.buffer, 0, 4, kFirstDisk, 0, 1, 17);
}

std::string OutsideTheDisk(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  SX_CHECK(Expect(b.Io(bios::kRead, 79, 1, 18, 2), Status::kSectorNotFound, "read past the end"));
  return AllBytes(b.buffer, 0, 2, 0xAA);
}

std::string FormatSide(Bench& b) {
  SX_CHECK(
      Expect(b.floppy->FormatSide(0, 20, 1, AddressFields(20, 1)), Status::kOk, "format 20/1"));
  return Expect(b.Io(bios::kRead, 20, 1, 1, 18), Status::kOk, "read the formatted side");
}

std::string Eject(Bench& b) {
  b.channel.Sync("eject");
  if (!b.floppy->DiskChangeLine()) return "no change line after the eject";
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged, "first read"));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kTimeout, "second read"));
  SX_CHECK(Expect(b.Io(bios::kWrite, 0, 0, 1, 1), Status::kTimeout, "write"));
  SX_CHECK(Expect(b.Io(bios::kVerify, 0, 0, 1, 1), Status::kTimeout, "verify"));
  return Expect(b.floppy->FormatSide(0, 3, 0, AddressFields(3, 0)), Status::kTimeout, "format");
}

std::string SwapWithoutEject(Bench& b) {
  b.channel.Sync("insert first");
  SX_CHECK(Expect(b.Io(bios::kVerify, 5, 1, 1, 18), Status::kDiskChanged, "first verify"));
  SX_CHECK(Expect(b.Io(bios::kRead, 5, 1, 1, 18), Status::kOk, "read"));
  SX_CHECK(Holds(b.buffer, 0, 18, kFirstDisk, 5, 1, 1));
  // The same medium as before: what was written on it is still there.
  SX_CHECK(Expect(b.Io(bios::kRead, kFillTrack, 0, 1, 18), Status::kOk, "read the filled side"));
  return AllBytes(b.buffer, 0, 18, kWriteFill);
}

std::string ChangeWhileClosed(Bench& b) {
  b.floppy->Close();
  b.channel.Sync("insert second");
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged, "first read"));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kOk, "second read"));
  return Holds(b.buffer, 0, 1, kSecondDisk, 0, 0, 1);
}

std::string ProtectedDiskSwappedIn(Bench& b) {
  b.channel.Sync("insert-protected first");
  SX_CHECK(Expect(b.Io(bios::kRead, 2, 0, 1, 18), Status::kDiskChanged, "first read"));
  std::fill(b.buffer.begin(), b.buffer.end(), 0x99);
  SX_CHECK(Expect(b.Io(bios::kWrite, 2, 0, 1, 18), Status::kWriteProtected, "write"));
  SX_CHECK(Expect(b.floppy->FormatSide(0, 2, 0, AddressFields(2, 0)), Status::kWriteProtected,
                  "format"));
  if (!b.floppy->WriteProtected()) return "write protection not reported";
  SX_CHECK(Expect(b.Io(bios::kRead, 2, 0, 1, 18), Status::kOk, "read"));
  SX_CHECK(Holds(b.buffer, 0, 18, kFirstDisk, 2, 0, 1));
  // And a writable disk again.
  b.channel.Sync("insert second");
  SX_CHECK(Expect(b.Io(bios::kWrite, 2, 0, 1, 1), Status::kDiskChanged, "first write"));
  std::fill(b.buffer.begin(), b.buffer.end(), 0x98);
  SX_CHECK(Expect(b.Io(bios::kWrite, 2, 0, 1, 1), Status::kOk, "write"));
  if (b.floppy->WriteProtected()) return "write protection still reported";
  return {};
}

// ---- readonly: the disk is write protected.

std::string Protected(Bench& b) {
  if (!b.floppy->WriteProtected()) return "write protection not seen";
  std::fill(b.buffer.begin(), b.buffer.end(), 0x99);
  SX_CHECK(Expect(b.Io(bios::kWrite, 2, 0, 1, 18), Status::kWriteProtected, "write"));
  SX_CHECK(Expect(b.floppy->FormatSide(0, 2, 0, AddressFields(2, 0)), Status::kWriteProtected,
                  "format"));
  SX_CHECK(Expect(b.Io(bios::kRead, 2, 0, 1, 18), Status::kOk, "read"));
  SX_CHECK(Holds(b.buffer, 0, 18, kFirstDisk, 2, 0, 1));
  return Expect(b.Io(bios::kVerify, 2, 0, 1, 18), Status::kOk, "verify");
}

// ---- write_errors: every write of one sector fails on the medium.

std::string FailedWrite(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0x3C);
  SX_CHECK(Expect(b.Io(bios::kWrite, kFailTrack, 0, 1, 18), Status::kCrcError, "failed write"));
  // Whatever the driver kept of the refused data is gone: the failing sector reads as the disk
  // holds it. (The driver goes on with the rest of the request after a failed part, so
  // sectors after the failing one may have been written.)
  SX_CHECK(Expect(b.Io(bios::kRead, kFailTrack, 0, 1, 18), Status::kOk, "read after it"));
  std::string written;
  for (int r = 1; r <= disk::kGeometry1440.sectorsPerSide; ++r) {
    written += b.buffer[static_cast<std::size_t>(r - 1) * kSectorBytes] == 0x3C ? 'w' : '-';
  }
  b.channel.Say("info sectors written by the failed write: " + written);
  return Holds(b.buffer, kFailSector - 1, 1, kFirstDisk, kFailTrack, 0, kFailSector);
}

// The controller's reply names the sector a transfer failed at: QEMU fails a write in the middle
// of a side (the image's write error), and the driver prints C, H, R of that reply. Its block
// interface gives us only EIO, so where our backend cannot see the reply it says it cannot tell.
std::string ReplyNamesTheFailingSector(Bench& b) {
  SX_CHECK(ReportEveryError(b.device));
  DriverMessages();
  std::fill(b.buffer.begin(), b.buffer.end(), 0x3C);
  SX_CHECK(Expect(b.Io(bios::kWrite, kFailTrack, 0, 1, 18), Status::kCrcError, "failed write"));
  const std::string said = LinesWith(DriverMessages(), "floppy0");
  b.channel.Say("info the driver said: " + said);
  return Says(said,
              "track " + std::to_string(kFailTrack) + ", head 0, sector " +
                  std::to_string(kFailSector) + ",",
              "the driver");
}

// QEMU's controller cannot fail a read: a sector its image cannot give reads as zeros and the
// command ends normally, so a read that fails in the middle of a transfer cannot be made here.
std::string ImageReadErrorIsNoFailedRead(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  SX_CHECK(Expect(b.Io(bios::kRead, kReadFailTrack, 0, 1, 18), Status::kOk, "read the side"));
  SX_CHECK(Holds(b.buffer, 0, kFailSector - 1, kFirstDisk, kReadFailTrack, 0, 1));
  SX_CHECK(AllBytes(b.buffer, kFailSector - 1, 1, 0x00));
  return Holds(b.buffer, kFailSector, 18 - kFailSector, kFirstDisk, kReadFailTrack, 0,
               kFailSector + 1);
}

// Why the flush matters: the kernel's track buffer keeps the data of a refused write and hands
// it to the next read that is not preceded by FDFLUSH.
std::string DriverKeepsRefusedData(Bench& b) {
  b.floppy->Close();
  const int fd = ::open(b.device.c_str(), O_RDWR | O_NDELAY | O_DIRECT);
  if (fd < 0) return std::string("open: ") + std::strerror(errno);
  void* raw = nullptr;
  if (posix_memalign(&raw, 4096, kSideBytes) != 0) return "no memory";
  std::unique_ptr<std::uint8_t, decltype(&std::free)> side(static_cast<std::uint8_t*>(raw),
                                                           &std::free);
  const off_t offset = static_cast<off_t>(SectorIndex(kFailTrack, 0, 1)) * kSectorBytes;
  std::string why;
  std::memset(side.get(), 0x3D, kSideBytes);
  if (::pwrite(fd, side.get(), kSideBytes, offset) == kSideBytes) why = "the write succeeded";
  const std::size_t failing = static_cast<std::size_t>(kFailSector - 1) * kSectorBytes;
  if (why.empty()) {
    std::memset(side.get(), 0, kSideBytes);
    if (::pread(fd, side.get(), kSideBytes, offset) != kSideBytes)
      why = "unflushed read failed";
    else if (side.get()[failing] != 0x3D)
      why = "no refused data in an unflushed read";
  }
  if (why.empty()) {
    ::ioctl(fd, FDFLUSH, 0);
    if (::pread(fd, side.get(), kSideBytes, offset) != kSideBytes)
      why = "flushed read failed";
    else if (side.get()[failing] !=
             DiskPattern(kFirstDisk, SectorIndex(kFailTrack, 0, kFailSector), 0)) {
      why = "the flushed read still shows refused data";
    }
  }
  ::close(fd);
  return why;
}

std::string WriteElsewhere(Bench& b) {
  if (!b.Reopen()) return "open failed: " + b.floppy->LastError();
  std::fill(b.buffer.begin(), b.buffer.end(), 0x4B);
  SX_CHECK(Expect(b.Io(bios::kWrite, kFailTrack + 1, 0, 1, 18), Status::kOk, "write"));
  std::fill(b.buffer.begin(), b.buffer.end(), 0);
  SX_CHECK(Expect(b.Io(bios::kRead, kFailTrack + 1, 0, 1, 18), Status::kOk, "read back"));
  return AllBytes(b.buffer, 0, 18, 0x4B);
}

// ---- read_stop: a 720 kB disk, which QEMU's controller holds at 250 kbit/s. The open finds
// it there; held to the 1.44 MB format's 500 kbit/s instead, every read command ends at its
// first sector with a missing address mark, before any data moves.

std::string OpenSlowDisk(Bench& b) {
  SX_CHECK(ReportEveryError(b.device));
  if (!b.Reopen()) return "open failed: " + b.floppy->LastError();
  if (b.floppy->DiskGeometry() != disk::FactsOf(disk::DiskFormat::k720).geometry)
    return "the open took " + std::to_string(b.floppy->DiskGeometry().sectorsPerSide) +
           " sectors a side";
  if (b.floppy->DiskGeometrySource() != disk::Backend::GeometrySource::kFound)
    return "the format was not found on the disk";
  // The first request after the boot may answer 6.
  Status status = b.Io(bios::kRead, 0, 0, 1, 9);
  if (status == Status::kDiskChanged) status = b.Io(bios::kRead, 0, 0, 1, 9);
  SX_CHECK(Expect(status, Status::kOk, "read track 0, head 0"));
  SX_CHECK(Holds(b.buffer, 0, 9, kFirstDisk, 0, 0, 1));
  // Track 1, head 1, sector 9: index (1 * 2 + 1) * 9 + 8 of the 720 kB disk.
  SX_CHECK(Expect(b.Io(bios::kRead, 1, 1, 9, 1), Status::kOk, "read track 1, head 1, sector 9"));
  for (int j = 0; j < kSectorBytes; ++j) {
    if (b.buffer[static_cast<std::size_t>(j)] != DiskPattern(kFirstDisk, 35, j))
      return "track 1, head 1, sector 9 is not the disk's sector index 35";
  }
  SX_CHECK(Expect(b.Io(bios::kRead, 1, 1, 10, 1), Status::kBadCommand, "sector 10"));
  return {};
}

std::string HighDensityFormatFails(Bench& b) {
  if (!b.floppy->UseGeometry(disk::kGeometry1440)) return "the 1.44 MB format was refused";
  const Status status = b.Io(bios::kRead, 0, 0, 1, 1);
  if (status == Status::kOk) return "a read of the 720 kB disk at 500 kbit/s succeeded";
  return {};
}

std::string FailedReadNotKnown(Bench& b) {
  DriverMessages();
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  const Status status = b.Io(bios::kRead, kFailTrack, 0, 5, 14);
  if (status == Status::kOk) return "the read succeeded";
  b.channel.Say("info the failed read answered " + Hex(status));
  SX_CHECK(AllBytes(b.buffer, 0, 14, 0xAA));
  // The block interface failed the read as a whole: where is not known to us.
  if (b.floppy->LastReadStop() != disk::ReadStop::NotKnown()) return "a stop was guessed";
  const std::string said = LinesWith(DriverMessages(), "floppy0");
  b.channel.Say("info the driver said: " + said);
  // The controller's reply names the sector it stopped at: the first one asked.
  return Says(said, "sector not found: track " + std::to_string(kFailTrack) + ", head 0, sector 5,",
              "the driver");
}

// ---- mounted: the disk (quick-formatted by our FORMAT code) is mounted in the guest.

constexpr const char* kMountPoint = "/mnt";

std::string Contains(const std::string& text, const std::string& part) {
  if (text.find(part) != std::string::npos) return {};
  return "\"" + text + "\" does not say \"" + part + "\"";
}

std::string MountedDrive(Bench& b) {
  if (::mount(b.device.c_str(), kMountPoint, "msdos", MS_RDONLY, nullptr) != 0) {
    return std::string("mounting our quick-formatted disk failed: ") + std::strerror(errno);
  }
  LinuxFloppy floppy(b.device, disk::MakeKernelFloppyDriver());
  const std::string check = floppy.CheckUsable();
  const bool opened = floppy.Open();
  const std::string openError = floppy.LastError();
  ::umount(kMountPoint);
  SX_CHECK(Contains(check, "is mounted on /mnt"));
  SX_CHECK(Contains(check, "umount /mnt"));
  if (opened) return "opened while mounted";
  return Contains(openError, "is mounted on /mnt");
}

std::string UnmountedDrive(Bench& b) {
  LinuxFloppy floppy(b.device, disk::MakeKernelFloppyDriver());
  if (std::string problem = floppy.CheckUsable(); !problem.empty()) return problem;
  if (!b.Reopen()) return "open failed: " + b.floppy->LastError();
  Status status = b.Io(bios::kRead, 0, 0, 1, 1);
  if (status == Status::kDiskChanged) status = b.Io(bios::kRead, 0, 0, 1, 1);
  SX_CHECK(Expect(status, Status::kOk, "read the boot sector"));
  if (b.buffer[510] != 0x55 || b.buffer[511] != 0xAA) return "no boot signature";
  if (std::string(b.buffer.begin() + 54, b.buffer.begin() + 62) != "FAT12   ") {
    return "no FAT12 type in the boot sector";
  }
  return {};
}

// ---- seek: a seek request between two reads of one cylinder. The block interface has no seek:
// the controller is reset, and the driver recalibrates the drive before its next read, whose
// own seek brings the head back (the host finds the RECALIBRATE among the controller's
// commands between the two reads).
std::string SeekRecalibrates(Bench& b) {
  SX_CHECK(Expect(b.Io(bios::kRead, 40, 0, 1, 18), Status::kOk, "read before the seek"));
  SX_CHECK(Expect(b.Io(bios::kSeek, 40, 0, 1, 0), Status::kOk, "seek"));
  std::fill(b.buffer.begin(), b.buffer.end(), 0x11);
  SX_CHECK(Expect(b.Io(bios::kRead, 40, 0, 1, 18), Status::kOk, "read after the seek"));
  return Holds(b.buffer, 0, 18, kFirstDisk, 40, 0, 1);
}

std::vector<Group<Bench>> Groups() {
  return {
      {"io",
       {{"startup", StartUp},
        {"open_is_exclusive", OpenIsExclusive},
        {"read", ReadSides},
        {"outside_the_disk", OutsideTheDisk},
        {"write", WriteAndReadBack<Bench>},
        {"verify", VerifyMovesNoData<Bench>},
        {"reset", ResetThenRead<Bench>},
        {"format", FormatSide},
        {"drive_state", DriveState<Bench>},
        {"eject", Eject},
        {"insert", Insert<Bench>},
        {"swap", SwapWithoutEject},
        {"change_while_closed", ChangeWhileClosed},
        {"protected_disk_swapped_in", ProtectedDiskSwappedIn}}},
      {"readonly", {{"open", OpenFresh}, {"write_protected", Protected}}},
      {"write_errors",
       {{"open", OpenFresh},
        {"failed_write", FailedWrite},
        {"reply_names_the_failing_sector", ReplyNamesTheFailingSector},
        {"image_read_error_is_no_failed_read", ImageReadErrorIsNoFailedRead},
        {"driver_keeps_refused_data", DriverKeepsRefusedData},
        {"write_elsewhere", WriteElsewhere}}},
      {"read_stop",
       {{"open_finds_720_kb", OpenSlowDisk},
        {"high_density_format_fails", HighDensityFormatFails},
        {"failed_read_not_known", FailedReadNotKnown}}},
      {"mounted", {{"mounted", MountedDrive}, {"unmounted", UnmountedDrive}}},
      {"engine_720",
       {{"scan", [](Bench& b) { return ScanOf720(b, "dd"); }},
        {"save", SaveOf720<Bench>},
        {"load", [](Bench& b) { return LoadOf720(b, "dd"); }}}},
      {"seek", {{"open", OpenFresh}, {"seek_recalibrates", SeekRecalibrates}}},
  };
}

int Run(int argc, char** argv) {
  std::string channelPath = "/dev/ttyS1";
  std::string device = "/dev/fd0";
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--channel" && i + 1 < argc) {
      channelPath = argv[++i];
    } else if (arg == "--device" && i + 1 < argc) {
      device = argv[++i];
    } else {
      wanted.push_back(arg);
    }
  }
  Channel channel(channelPath.c_str());
  if (!channel.Ok()) {
    std::perror(channelPath.c_str());
    return 2;
  }
  Bench bench{device, channel,
              std::make_unique<LinuxFloppy>(device, disk::MakeKernelFloppyDriver())};
  const int failed = RunGroups(channel, Groups(), wanted, bench);
  bench.floppy.reset();
  channel.Say("done");
  return failed == 0 ? 0 : 1;
}

}  // namespace
}  // namespace sx::guest

int main(int argc, char** argv) {
  return sx::guest::Run(argc, argv);
}
