// The USB floppy guest's test program: UsbFloppy through SG_IO against the SCSI and USB storage
// drivers of a real Linux kernel and the USB mass-storage disk QEMU emulates (removable, over
// blkdebug, so one sector fails every read as a medium error). Runs the cases of the groups
// named on its command line and reports on the results channel (see run_guest.py). The disk
// images are made by the host with DiskPattern's bytes.
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "disk/backends/scsi_commands.h"
#include "disk/backends/scsi_transport.h"
#include "disk/backends/usb_floppy.h"
#include "disk/bios.h"
#include "disk/disk_format.h"
#include "guest_support.h"
#include "program_cases.h"

namespace sx::guest {
namespace {

using disk::Status;
using disk::UsbFloppy;
namespace bios = disk::bios;
constexpr int kSectorBytes = disk::kGeometry1440.sectorBytes;

// The sector whose reads fail (track 12, head 0, sector 10, index 441); the host's blkdebug
// configuration names it.
constexpr int kBadTrack = 12;
constexpr int kBadSector = 10;

struct Bench {
  std::string device;           // the drive with a writable disk
  std::string protectedDevice;  // the drive with a write-protected disk, if any
  Channel& channel;
  std::unique_ptr<UsbFloppy> floppy;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(2 * disk::kGeometry1440.SideBytes());

  Status Io(int function, int track, int head, int sector, int count) {
    return floppy->Request(Request(function, track, head, sector, count), buffer);
  }
  Status Format(int track, int head) {
    return floppy->FormatSide(
        0, track, head, std::vector<std::uint8_t>(disk::AddressFieldBytes(disk::kGeometry1440)));
  }
};

// The first request after the drive appeared may answer 6 (its power-on attention).
std::string FirstRead(Bench& b) {
  const Status first = b.Io(bios::kRead, 0, 0, 1, 1);
  if (first != Status::kOk && first != Status::kDiskChanged) {
    return Expect(first, Status::kOk, "first read");
  }
  b.channel.Say("info first request answered " + Hex(first));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kOk, "second read"));
  return Holds(b.buffer, 0, 1, kFirstDisk, 0, 0, 1);
}

std::string StartUp(Bench& b) {
  auto transport = disk::scsi::MakeKernelScsiTransport();
  if (!disk::IsUsbFloppyDrive(*transport, b.device)) return "not detected as a USB floppy drive";
  if (std::string problem = b.floppy->CheckUsable(); !problem.empty()) return problem;
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  if (b.floppy->HeldReadOnly()) return "held read-only";
  return FirstRead(b);
}

std::string OpenIsExclusive(Bench& b) {
  UsbFloppy second(b.device, disk::scsi::MakeKernelScsiTransport());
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
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  SX_CHECK(Expect(b.Io(bios::kRead, 79, 1, 18, 2), Status::kSectorNotFound, "past the end"));
  return AllBytes(b.buffer, 0, 2, 0xAA);
}

// ---- usb_720: a 720 KB disk (the first 1440 sectors of the pattern) on the USB drive. The
// open finds it from what the drive answers, and its sectors are the disk's own blocks.

std::string OpenFinds720(Bench& b) {
  auto transport = disk::scsi::MakeKernelScsiTransport();
  if (!disk::IsUsbFloppyDrive(*transport, b.device)) return "not detected as a USB floppy drive";
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  if (b.floppy->DiskGeometry() != disk::FactsOf(disk::DiskFormat::k720).geometry)
    return "the open took " + std::to_string(b.floppy->DiskGeometry().sectorsPerSide) +
           " sectors a side";
  if (b.floppy->DiskGeometrySource() != disk::Backend::GeometrySource::kFound)
    return "the format was not found on the disk";
  Status status = b.Io(bios::kRead, 0, 0, 1, 9);
  if (status == Status::kDiskChanged) status = b.Io(bios::kRead, 0, 0, 1, 9);
  SX_CHECK(Expect(status, Status::kOk, "read track 0, head 0"));
  return Holds(b.buffer, 0, 9, kFirstDisk, 0, 0, 1);
}

std::string Read720Sides(Bench& b) {
  // Track 1, head 1, sector 9: block (1 * 2 + 1) * 9 + 8 = 35; the last one, block 1439.
  struct Place {
    int track, head, sector, block;
  };
  for (const Place p : {Place{1, 1, 9, 35}, Place{79, 1, 9, 1439}, Place{40, 0, 1, 720}}) {
    SX_CHECK(Expect(b.Io(bios::kRead, p.track, p.head, p.sector, 1), Status::kOk,
                    "read block " + std::to_string(p.block)));
    for (int j = 0; j < kSectorBytes; ++j) {
      if (b.buffer[static_cast<std::size_t>(j)] != DiskPattern(kFirstDisk, p.block, j))
        return "track " + std::to_string(p.track) + " head " + std::to_string(p.head) + " sector " +
               std::to_string(p.sector) + " is not block " + std::to_string(p.block);
    }
  }
  SX_CHECK(Expect(b.Io(bios::kRead, 1, 1, 10, 1), Status::kBadCommand, "sector 10"));
  return Expect(b.Io(bios::kRead, 79, 1, 9, 2), Status::kSectorNotFound, "past the end");
}

std::string MediumError(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  SX_CHECK(Expect(b.Io(bios::kRead, kBadTrack, 0, 1, 18), Status::kCrcError, "read the side"));
  // QEMU's drive sends its medium error without the failing block: the stop is not known, and
  // never guessed (a drive that names the block would give the nine sectors before it).
  const disk::ReadStop stop = b.floppy->LastReadStop();
  std::ostringstream said;
  said << stop;
  b.channel.Say("info the failed side read stopped: " + said.str());
  if (stop != disk::ReadStop::NotKnown() && stop != disk::ReadStop::At(kBadSector - 1))
    return "the failed side read stopped at " + said.str();
  SX_CHECK(
      Expect(b.Io(bios::kRead, kBadTrack, 0, kBadSector, 1), Status::kCrcError, "read the sector"));
  SX_CHECK(Expect(b.Io(bios::kRead, kBadTrack, 0, kBadSector - 1, 1), Status::kOk,
                  "read the sector before"));
  SX_CHECK(Holds(b.buffer, 0, 1, kFirstDisk, kBadTrack, 0, kBadSector - 1));
  SX_CHECK(Expect(b.Io(bios::kRead, kBadTrack, 0, kBadSector + 1, 8), Status::kOk,
                  "read the sectors after"));
  // The emulator checks only the range of a VERIFY without byte comparison; a real drive
  // reads the medium.
  b.channel.Say("info verify of the failing side answered " +
                Hex(b.Io(bios::kVerify, kBadTrack, 0, 1, 18)));
  return {};
}

std::string FormatSide(Bench& b) {
  SX_CHECK(Expect(b.Format(20, 1), Status::kOk, "format 20/1"));
  if (!b.floppy->CanFormatTracks()) return "the format was taken for refused";
  return Expect(b.Io(bios::kRead, 20, 1, 1, 18), Status::kOk, "read the formatted side");
}

std::string Eject(Bench& b) {
  b.channel.Sync("eject");
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged, "first read"));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kTimeout, "second read"));
  SX_CHECK(Expect(b.Io(bios::kWrite, 0, 0, 1, 1), Status::kTimeout, "write"));
  SX_CHECK(Expect(b.Io(bios::kVerify, 0, 0, 1, 1), Status::kTimeout, "verify"));
  SX_CHECK(Expect(b.Format(3, 0), Status::kTimeout, "format"));
  return Expect(b.Io(bios::kReset, 0, 0, 0, 0), Status::kOk, "reset of the empty drive");
}

// The kernel takes the drive's attention when the device is opened; its disk sequence number
// tells the backend.
std::string ChangeWhileClosed(Bench& b) {
  b.floppy->Close();
  b.channel.Sync("swap first");
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 1), Status::kDiskChanged, "first read"));
  SX_CHECK(Expect(b.Io(bios::kRead, 0, 0, 1, 18), Status::kOk, "second read"));
  SX_CHECK(Holds(b.buffer, 0, 18, kFirstDisk, 0, 0, 1));
  return Expect(b.Io(bios::kRead, kFillTrack, 0, 1, 1), Status::kOk, "third read");
}

// ---- usb_protected: the second drive holds a write-protected disk (QEMU cannot swap one into
// a drive attached read-write).

// The kernel refuses a read-write open of the protected disk: it is held read-only.
std::string ProtectedOpen(Bench& b) {
  b.floppy = std::make_unique<UsbFloppy>(b.protectedDevice, disk::scsi::MakeKernelScsiTransport());
  if (!b.floppy->Open()) return "open failed: " + b.floppy->LastError();
  if (!b.floppy->HeldReadOnly()) return "a read-write open of a protected disk succeeded";
  const Status first = b.Io(bios::kRead, 2, 0, 1, 18);
  if (first != Status::kOk && first != Status::kDiskChanged)
    return Expect(first, Status::kOk, "first read");
  SX_CHECK(Expect(b.Io(bios::kRead, 2, 0, 1, 18), Status::kOk, "read"));
  return Holds(b.buffer, 0, 18, kFirstDisk, 2, 0, 1);
}

std::string ProtectedWrites(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0x99);
  SX_CHECK(Expect(b.Io(bios::kWrite, 2, 0, 1, 18), Status::kWriteProtected, "write"));
  SX_CHECK(Expect(b.Format(2, 0), Status::kWriteProtected, "format"));
  if (!b.floppy->WriteProtected()) return "write protection not reported";
  SX_CHECK(Expect(b.Io(bios::kVerify, 2, 0, 1, 18), Status::kOk, "verify"));
  SX_CHECK(Expect(b.Io(bios::kRead, 2, 0, 1, 18), Status::kOk, "read after them"));
  return Holds(b.buffer, 0, 18, kFirstDisk, 2, 0, 1);
}

// What the drive itself answers to a write of the protected disk (root may send one on a
// read-only handle), mapped by the sense table.
std::string ProtectedSense(Bench& b) {
  b.floppy->Close();
  auto transport = disk::scsi::MakeKernelScsiTransport();
  const int fd = transport->Open(b.protectedDevice, O_RDONLY | O_NONBLOCK);
  if (fd < 0) return "open failed";
  std::vector<std::uint8_t> sector(kSectorBytes, 0x99);
  const auto reply = transport->Execute(fd, disk::scsi::Write10(72, 1, false),
                                        disk::scsi::DataDirection::ToDevice, sector, 10000);
  transport->Close(fd);
  const disk::scsi::Sense sense = disk::scsi::ParseSense(reply.sense);
  b.channel.Say("info the drive answers a write with " + Hex(reply.status) + " sense " +
                Hex(sense.key) + "/" + Hex(sense.asc) + "/" + Hex(sense.ascq));
  if (reply.status != disk::scsi::kCheckCondition) return "the write was not refused";
  return Expect(disk::scsi::StatusFromSense(sense), Status::kWriteProtected, "mapped");
}

// ---- usb_engine: the whole program (a static headless sectorix) on the drives. The first drive
// holds a disk quick-formatted by our FORMAT code whose sector index 441 fails every read; the
// second one the same disk write protected. The cases run in order: EDIT needs the failing
// sector, which the scan's disk swap takes away; LOAD needs the image the save wrote.

constexpr const char* kProgram = "/bin/sectorix_guest";
constexpr const char* kWorkDir = "/tmp";
// Client points of the main window in FULL VIEW (the control panel's bar at y 284).
constexpr int kBarTop = 284;
constexpr int kGoX = 290, kGoY = kBarTop + 16;
constexpr int kTabX = 289;
constexpr int kTabFormatY = kBarTop + 54;
constexpr int kTabRecoverY = kBarTop + 72;
constexpr int kTabEditY = kBarTop + 90;
constexpr int kFormatQuickX = 186, kFormatQuickY = kBarTop + 64;
constexpr int kFormatFullX = 186, kFormatFullY = kBarTop + 47;
constexpr int kRecoverLoadX = 187, kRecoverLoadY = kBarTop + 65;
// A point away from every control: the pointer leaves GO there so that it opens again.
constexpr int kAwayX = 100, kAwayY = 100;
// Where the scan is held while the host swaps the disk: its first read of this track.
constexpr int kChangeTrack = 30;

std::string Click(int x, int y) {
  const std::string at = std::to_string(x) + " " + std::to_string(y) + "\n";
  return "move " + at + "wait 60\nclick " + at;
}

// Rests the pointer on GO until the button has opened, then clicks it.
std::string PressGo() {
  const std::string at = std::to_string(kGoX) + " " + std::to_string(kGoY) + "\n";
  return "move " + at + "wait 700\nclick " + at + "waitidle\n";
}

// GO in EDIT: the run goes on after the click, so no waitidle.
std::string PressGoKeepRunning() {
  const std::string at = std::to_string(kGoX) + " " + std::to_string(kGoY) + "\n";
  return "move " + std::to_string(kAwayX) + " " + std::to_string(kAwayY) + "\nwait 100\nmove " +
         at + "wait 700\nclick " + at + "wait 400\n";
}

struct TraceLine {
  int function = 0, count = 0, track = 0, head = 0, sector = 0;
  Status status = Status::kOk;
};

std::vector<TraceLine> ReadTrace(const std::string& path) {
  std::vector<TraceLine> lines;
  std::ifstream in(path);
  std::string text;
  while (std::getline(in, text)) {
    std::istringstream fields(text);
    long long tick = 0;
    std::string function, status;
    TraceLine line;
    if (fields >> tick >> function >> line.count >> line.track >> line.head >> line.sector >>
        status) {
      line.function = std::stoi(function, nullptr, 16);
      line.status = static_cast<Status>(std::stoi(status, nullptr, 16) & 0xFF);
      lines.push_back(line);
    }
  }
  return lines;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts sectorix on `device` with `script`; its trace, dump and output go to NAME.* in /tmp.
pid_t StartSectorix(const std::string& name, const std::string& device, const std::string& script) {
  const std::string base = std::string(kWorkDir) + "/" + name;
  if (!WriteFile(base + ".script", script)) return -1;
  WriteFile(base + ".trace", "");
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(kWorkDir) != 0) ::_exit(126);
  const int out = ::open((base + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out >= 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
  }
  const std::string scriptArg = base + ".script", traceArg = base + ".trace",
                    dumpArg = base + ".dump";
  const char* argv[] = {kProgram, "--script",      scriptArg.c_str(), "--trace", traceArg.c_str(),
                        "--dump", dumpArg.c_str(), device.c_str(),    nullptr};
  ::execv(kProgram, const_cast<char* const*>(argv));
  ::_exit(127);
}

// The exit status of sectorix, or an error text with its output.
std::string Finish(pid_t pid, const std::string& name) {
  int wstatus = 0;
  if (::waitpid(pid, &wstatus, 0) != pid) return "waitpid failed";
  if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) return {};
  return "sectorix ended with " + std::to_string(wstatus) + ": " +
         ReadAll(std::string(kWorkDir) + "/" + name + ".out");
}

// Blocks until the trace holds a read of `track` (inotify, no polling), with a deadline.
bool WaitForTrack(const std::string& trace, int track, pid_t pid) {
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0) return false;
  ::inotify_add_watch(watch, trace.c_str(), IN_MODIFY);
  bool seen = false;
  for (int rounds = 0; rounds < 100000 && !seen; ++rounds) {
    for (const TraceLine& line : ReadTrace(trace)) {
      if (line.function == bios::kRead && line.track >= track) seen = true;
    }
    if (seen) break;
    if (::waitpid(pid, nullptr, WNOHANG) == pid) break;  // it ended first
    pollfd ready{watch, POLLIN, 0};
    constexpr int kDeadlineMs = 30000;
    if (::poll(&ready, 1, kDeadlineMs) <= 0) break;
    char events[4096];
    if (::read(watch, events, sizeof events) < 0) break;
  }
  ::close(watch);
  return seen;
}

// The disk (quick-formatted by our FORMAT code) mounted in the guest: refused with what to do.
std::string Mounted(Bench& b) {
  if (::mkdir("/mnt", 0755) != 0 && errno != EEXIST) return "no /mnt";
  if (::mount(b.device.c_str(), "/mnt", "msdos", MS_RDONLY, nullptr) != 0) {
    return std::string("mounting our quick-formatted disk failed: ") + std::strerror(errno);
  }
  UsbFloppy floppy(b.device, disk::scsi::MakeKernelScsiTransport());
  const std::string check = floppy.CheckUsable();
  const bool opened = floppy.Open();
  const std::string openError = floppy.LastError();
  ::umount("/mnt");
  for (const std::string& text : {check, openError}) {
    if (text.find("is mounted on /mnt") == std::string::npos ||
        text.find("umount /mnt") == std::string::npos) {
      return "\"" + text + "\" does not say where it is mounted and how to unmount it";
    }
  }
  if (opened) return "opened while mounted";
  return {};
}

std::string Output(const std::string& name) {
  return ReadAll(std::string(kWorkDir) + "/" + name + ".out");
}

constexpr const char* kProtectedWarning = "The disk is write-protected.";

// A run on the protected disk makes one write, refused with 03, and shows one warning after it,
// "The disk is write-protected.", answered OK. Empty when all holds.
std::string OneRefusedWrite(const std::vector<TraceLine>& trace, const std::string& out) {
  int refused = 0;
  for (const TraceLine& t : trace) {
    const bool writes = t.function == bios::kWrite || t.function == bios::kFormat;
    if (writes && t.status == Status::kOk) return "a write succeeded";
    if (writes && t.status == Status::kWriteProtected) ++refused;
  }
  if (refused != 1) return std::to_string(refused) + " writes answered 03, not one";
  const std::size_t at = out.find("message \"Error\" \"" + std::string(kProtectedWarning));
  if (at == std::string::npos) return "no \"" + std::string(kProtectedWarning) + "\": " + out;
  if (out.find("-> OK", at) == std::string::npos) return "the warning was not answered OK";
  if (out.find("message ", at + 1) != std::string::npos) return "another message: " + out;
  return {};
}

// A quick format of the protected disk: its first write answers 0x03 and ends it.
std::string EngineProtected(Bench& b) {
  if (b.protectedDevice.empty()) return "no protected drive";
  const std::string script = "autoanswer on\n" + Click(kTabX, kTabFormatY) +
                             Click(kFormatQuickX, kFormatQuickY) + PressGo();
  const pid_t pid = StartSectorix("format", b.protectedDevice, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "format"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/format.trace");
  int refused = 0;
  for (const TraceLine& line : trace) {
    if (line.function == bios::kWrite && line.status == Status::kWriteProtected) ++refused;
    if (line.function == bios::kWrite && line.status == Status::kOk) return "a write succeeded";
  }
  b.channel.Say("info quick format: " + std::to_string(trace.size()) + " requests, " +
                std::to_string(refused) + " writes answered 03");
  return OneRefusedWrite(trace, Output("format"));
}

// One request as " FN:COUNT@T/H/S=STATUS".
std::string TraceItem(const TraceLine& t) {
  return " " + Hex(t.function) + ":" + std::to_string(t.count) + "@" + std::to_string(t.track) +
         "/" + std::to_string(t.head) + "/" + std::to_string(t.sector) + "=" + Hex(t.status);
}

// The failed requests of a trace.
std::string TraceFailures(const std::vector<TraceLine>& trace) {
  std::string failures;
  for (const TraceLine& t : trace) {
    if (t.status != Status::kOk) failures += TraceItem(t);
  }
  return failures;
}

// The three requests traced before the `at`-th one and three from it on, a "|" between them.
std::string TraceAround(const std::vector<TraceLine>& trace, std::size_t at) {
  std::string items;
  for (std::size_t i = at >= 3 ? at - 3 : 0; i < trace.size() && i < at + 3; ++i) {
    if (i == at) items += " |";
    items += TraceItem(trace[i]);
  }
  return items;
}

// While it lives, this process runs before any normal one as soon as it is woken: woken by a
// trace line, it stops sectorix before sectorix sends its next request.
class RunFirst {
 public:
  RunFirst() {
    sched_param param{};
    param.sched_priority = 1;
    ok_ = ::sched_setscheduler(0, SCHED_FIFO, &param) == 0;
    error_ = ok_ ? 0 : errno;
  }
  ~RunFirst() {
    sched_param param{};
    if (ok_) ::sched_setscheduler(0, SCHED_OTHER, &param);
  }
  RunFirst(const RunFirst&) = delete;
  RunFirst& operator=(const RunFirst&) = delete;
  bool Ok() const { return ok_; }
  int Error() const { return error_; }

 private:
  bool ok_ = false;
  int error_ = 0;
};

// Stops sectorix and waits until it has stopped. kill alone returns while sectorix may still be
// inside a command or about to send one, so a disk change made then could fall anywhere; a
// stopped process has no command in flight. False when it ended first (wait status in `ended`).
bool HoldProgram(pid_t pid, int& ended) {
  if (::kill(pid, SIGSTOP) != 0) return false;
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, WUNTRACED) != pid) {
    if (errno != EINTR) return false;
  }
  if (WIFSTOPPED(wstatus)) return true;
  ended = wstatus;
  return false;
}

// SCAN (read) of the whole disk, held at track 30 while the host swaps the disk for the same
// one without the failing sector, then RECOVER: save the disk image.
std::string EngineScanAndSave(Bench& b) {
  const std::string script = "autoanswer on\n" + PressGo() + "dump /tmp/scanned.dump\n" +
                             Click(kTabX, kTabRecoverY) + PressGo();
  const pid_t pid = StartSectorix("scan", b.device, script);
  if (pid < 0) return "cannot start sectorix";
  bool reached = false, held = false;
  int ended = 0;
  std::size_t heldAt = 0;  // the number of requests traced when the disk is swapped
  {
    const RunFirst first;
    if (!first.Ok()) {
      ::kill(pid, SIGKILL);
      Finish(pid, "scan");
      return std::string("cannot run before sectorix: ") + std::strerror(first.Error());
    }
    reached = WaitForTrack("/tmp/scan.trace", kChangeTrack, pid);
    held = reached && HoldProgram(pid, ended);
    if (held) heldAt = ReadTrace("/tmp/scan.trace").size();
  }
  b.channel.Sync("swap quick");
  if (held) {
    ::kill(pid, SIGCONT);
    SX_CHECK(Finish(pid, "scan"));
  } else if (reached) {
    return "sectorix ended before it was held (wait status " + std::to_string(ended) + ")";
  } else {
    SX_CHECK(Finish(pid, "scan"));
    return "the scan never reached track " + std::to_string(kChangeTrack);
  }

  const std::vector<TraceLine> trace = ReadTrace("/tmp/scan.trace");
  const int bad = SectorIndex(kBadTrack, 0, kBadSector);
  bool failedAtBad = false, failedElsewhere = false;
  for (const TraceLine& t : trace) {
    if (t.function != bios::kRead && t.function != bios::kVerify) continue;
    const int first = SectorIndex(t.track, t.head, std::max(t.sector, 1));
    const bool coversBad = first <= bad && bad < first + t.count;
    if (t.status == Status::kCrcError) (coversBad ? failedAtBad : failedElsewhere) = true;
  }
  b.channel.Say("info scan and save: " + std::to_string(trace.size()) +
                " requests, failed:" + TraceFailures(trace));
  // BIOS status bytes, not the volume path's ff: the program chose UsbFloppy for the drive.
  for (const TraceLine& t : trace) {
    if (t.status == Status::kVolumeFailure) return "a request answered ff (the volume path)";
  }
  if (!failedAtBad) return "no read of sector index 441 answered 10";
  if (failedElsewhere) return "a read elsewhere answered 10";
  b.channel.Say("info scan held after " + std::to_string(heldAt) +
                " requests:" + TraceAround(trace, heldAt));
  // The held program had no command in flight, but the request whose command ended just before
  // the stop may be traced after it: the first 06 is the next request or the one after it.
  std::size_t changedAt = trace.size();
  for (std::size_t i = 0; i < trace.size() && changedAt == trace.size(); ++i) {
    if (trace[i].status == Status::kDiskChanged) changedAt = i;
  }
  if (changedAt == trace.size()) return "no request after the swap answered 06";
  if (changedAt < heldAt) return "a request before the swap answered 06";
  if (changedAt > heldAt + 1) {
    return "a request after the swap answered " + Hex(trace[heldAt + 1].status) +
           ", not 06:" + TraceAround(trace, heldAt);
  }
  if (trace[changedAt].function != bios::kRead || trace[changedAt].track < kChangeTrack) {
    return "the 06 came from no scan read at track " + std::to_string(kChangeTrack) +
           " or later:" + TraceAround(trace, heldAt);
  }
  // The dump after the scan records sector 442 (1-based) as tested bad (the save then reads
  // it from the swapped disk).
  const std::string dump = ReadAll("/tmp/scanned.dump");
  const std::size_t at = dump.find("\nSectorTest ");
  if (at == std::string::npos) return "no SectorTest in the dump";
  const char result = dump[at + std::strlen("\nSectorTest ") + bad];
  if (result != '3') return std::string("sector 442 recorded as ") + result + ", not bad (3)";
  const std::string saved = ReadAll("/tmp/SCTRX.SAV");
  if (saved.size() < static_cast<std::size_t>(disk::kGeometry1440.Bytes())) {
    return "the saved image has " + std::to_string(saved.size()) + " bytes";
  }
  if (saved.compare(0, 22, "SCTRX-Saved Disk Image") != 0) return "no saved-image magic";
  return {};
}

// Fills `count` sectors from LBA `first` of `device` with `byte`, past the page cache.
bool FillSectors(const std::string& device, int first, int count, std::uint8_t byte) {
  const int fd = ::open(device.c_str(), O_RDWR | O_DIRECT | O_SYNC | O_CLOEXEC);
  if (fd < 0) return false;
  void* memory = nullptr;
  const std::size_t bytes = static_cast<std::size_t>(count) * kSectorBytes;
  bool ok = ::posix_memalign(&memory, 4096, bytes) == 0;
  if (ok) {
    std::memset(memory, byte, bytes);
    ok = ::pwrite(fd, memory, bytes, static_cast<off_t>(first) * kSectorBytes) ==
         static_cast<ssize_t>(bytes);
  }
  std::free(memory);
  ::close(fd);
  return ok;
}

// The whole disk of `device`, read past the page cache; empty on failure.
std::string ReadDisk(const std::string& device) {
  const int fd = ::open(device.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
  if (fd < 0) return {};
  void* memory = nullptr;
  std::string disk;
  if (::posix_memalign(&memory, 4096, disk::kGeometry1440.Bytes()) == 0 &&
      ::pread(fd, memory, disk::kGeometry1440.Bytes(), 0) == disk::kGeometry1440.Bytes()) {
    disk.assign(static_cast<const char*>(memory), disk::kGeometry1440.Bytes());
  }
  std::free(memory);
  ::close(fd);
  return disk;
}

constexpr const char* kLoadWarning = "Can't write all the image to the floppy disk.";
// EDIT on the disk with the failing sector: the run reads the side at its cursor; Right moves it
// twelve tracks on, over the side holding sector index 441, and Down on to the other side.
std::string EngineEdit(Bench& b) {
  std::string script = "autoanswer on\n" + Click(kTabX, kTabEditY) + PressGoKeepRunning();
  for (int i = 0; i < kBadTrack; ++i)
    script += "key Right\nwait 150\n";
  script += "key Down\nwait 600\n" + PressGoKeepRunning() + "waitidle\n";
  const pid_t pid = StartSectorix("edit", b.device, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "edit"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/edit.trace");
  b.channel.Say("info edit: " + std::to_string(trace.size()) +
                " requests, failed:" + TraceFailures(trace));
  const int bad = SectorIndex(kBadTrack, 0, kBadSector);
  bool atStart = false, atBad = false, okElsewhere = true, otherSide = false;
  std::vector<bool> tracksRead(kBadTrack + 1, false);
  for (const TraceLine& t : trace) {
    if (t.function != bios::kRead) continue;
    if (t.status == Status::kVolumeFailure) return "a request answered ff (the volume path)";
    if (t.track <= kBadTrack && t.head == 0 && t.sector == 1) tracksRead[t.track] = true;
    const int first = SectorIndex(t.track, t.head, std::max(t.sector, 1));
    const bool coversBad = first <= bad && bad < first + t.count;
    if (t.track == 0 && t.head == 0 && t.sector == 1 && t.status == Status::kOk) atStart = true;
    if (t.track == kBadTrack && t.head == 1 && t.status == Status::kOk) otherSide = true;
    if (coversBad && t.status == Status::kCrcError) atBad = true;
    if (!coversBad && t.status != Status::kOk) okElsewhere = false;
  }
  if (!atStart) return "no good read at the start cursor (0/0/1)";
  for (int track = 0; track <= kBadTrack; ++track) {
    if (!tracksRead[track]) return "no read at the cursor on track " + std::to_string(track);
  }
  if (!atBad) return "no read of the block with sector index 441 answered 10";
  if (!otherSide) return "no good read of the other side after Down";
  if (!okElsewhere) return "a read away from sector index 441 failed";
  return {};
}

// LOAD of the saved image onto the write-protected disk: its first write answers 03 and ends it,
// with "The disk is write-protected.".
std::string EngineLoadProtected(Bench& b) {
  if (b.protectedDevice.empty()) return "no protected drive";
  const std::string script = "autoanswer on\n" + Click(kTabX, kTabRecoverY) +
                             Click(kRecoverLoadX, kRecoverLoadY) + PressGo();
  const pid_t pid = StartSectorix("loadro", b.protectedDevice, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "loadro"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/loadro.trace");
  int refused = 0;
  for (const TraceLine& t : trace) {
    if (t.function == bios::kWrite && t.status == Status::kWriteProtected) ++refused;
    if (t.function == bios::kWrite && t.status == Status::kOk) return "a write succeeded";
  }
  b.channel.Say("info load onto the protected disk: " + std::to_string(trace.size()) +
                " requests, " + std::to_string(refused) + " writes answered 03");
  return OneRefusedWrite(trace, Output("loadro"));
}

// LOAD of the saved image onto the writable disk after its root directory and the first data
// sectors (tracks 0 and 1, which a load always writes) were overwritten; the disk then holds
// the image's sectors again (checked here and by the host against a copy taken before).
std::string EngineLoad(Bench& b) {
  constexpr int kScrambledFirst = 19, kScrambledCount = 53;  // sector indexes 19..71
  b.channel.Sync("snapshot quick saved");
  if (!FillSectors(b.device, kScrambledFirst, kScrambledCount, 0xA5)) {
    return "cannot overwrite the root directory";
  }
  const std::string script = "autoanswer on\n" + Click(kTabX, kTabRecoverY) +
                             Click(kRecoverLoadX, kRecoverLoadY) + PressGo();
  const pid_t pid = StartSectorix("load", b.device, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "load"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/load.trace");
  int writes = 0;
  constexpr int kAlwaysWritten =
      4 * disk::kGeometry1440.sectorsPerSide;  // tracks 0 and 1, both sides
  std::vector<bool> written(kAlwaysWritten, false);
  for (const TraceLine& t : trace) {
    if (t.status != Status::kOk) return "a request failed:" + TraceFailures(trace);
    if (t.function != bios::kWrite) continue;
    writes += t.count;
    for (int i = 0; i < t.count; ++i) {
      const int index = SectorIndex(t.track, t.head, t.sector) + i;
      if (index < kAlwaysWritten) written[index] = true;
    }
  }
  b.channel.Say("info load: " + std::to_string(trace.size()) + " requests, " +
                std::to_string(writes) + " sectors written");
  for (std::size_t i = 0; i < written.size(); ++i) {
    if (!written[i]) return "sector index " + std::to_string(i) + " was not written";
  }
  if (Output("load").find(kLoadWarning) != std::string::npos) return "the load warned";
  // The disk now holds the image's sectors, which start after its header and the 1A byte.
  constexpr std::size_t kImageDataStart = 31;
  const std::string saved = ReadAll("/tmp/SCTRX.SAV");
  const std::string disk = ReadDisk(b.device);
  if (disk.empty()) return "cannot read the disk back";
  if (saved.size() < kImageDataStart + disk.size()) return "the saved image is short";
  for (std::size_t at = 0; at < disk.size(); at += kSectorBytes) {
    if (disk.compare(at, kSectorBytes, saved, kImageDataStart + at, kSectorBytes) != 0) {
      return "sector index " + std::to_string(at / kSectorBytes) + " differs from the image";
    }
  }
  b.channel.Sync("snapshot quick loaded");
  return {};
}

// QUICK FORMAT of the writable disk whose FATs and root directory were overwritten first; the
// host runs fsck.fat on the result.
std::string EngineQuickFormat(Bench& b) {
  constexpr int kFatAndRootFirst = 1, kFatAndRootSectors = 32;
  if (!FillSectors(b.device, kFatAndRootFirst, kFatAndRootSectors, 0xA5)) {
    return "cannot overwrite the FATs and the root directory";
  }
  const std::string script = "autoanswer on\n" + Click(kTabX, kTabFormatY) +
                             Click(kFormatQuickX, kFormatQuickY) + PressGo();
  const pid_t pid = StartSectorix("quick", b.device, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "quick"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/quick.trace");
  int writes = 0;
  for (const TraceLine& t : trace) {
    if (t.function == bios::kWrite) ++writes;
    if (t.status != Status::kOk) return "a request failed:" + TraceFailures(trace);
  }
  b.channel.Say("info quick format: " + std::to_string(trace.size()) + " requests, " +
                std::to_string(writes) + " writes; output: " + Output("quick"));
  if (writes == 0) return "nothing was written";
  b.channel.Sync("snapshot quick quickformatted");
  return {};
}

// FULL FORMAT of the writable disk. QEMU's drive takes FORMAT UNIT and does nothing, so its
// old data stays: a marked data track shows whether the program claims it was cleared. Reports what
// happened; the host runs fsck.fat on the result.
std::string EngineFullFormat(Bench& b) {
  constexpr int kMarked = 2200;
  if (!FillSectors(b.device, kMarked, disk::kGeometry1440.SideBytes() / kSectorBytes, 0x5C)) {
    return "cannot mark a data track";
  }
  // The FATs and the root directory too: the program's own writes after the format of track 0
  // must put them right even where FORMAT UNIT did nothing (the host's fsck.fat shows it).
  constexpr int kFatAndRootFirst = 1, kFatAndRootSectors = 32;
  if (!FillSectors(b.device, kFatAndRootFirst, kFatAndRootSectors, 0xA5)) {
    return "cannot overwrite the FATs and the root directory";
  }
  const std::string script =
      "autoanswer on\n" + Click(kTabX, kTabFormatY) + Click(kFormatFullX, kFormatFullY) + PressGo();
  const pid_t pid = StartSectorix("full", b.device, script);
  if (pid < 0) return "cannot start sectorix";
  SX_CHECK(Finish(pid, "full"));
  const std::vector<TraceLine> trace = ReadTrace("/tmp/full.trace");
  int formats = 0, formatFailures = 0, writes = 0;
  for (const TraceLine& t : trace) {
    if (t.function == bios::kFormat) (t.status == Status::kOk ? formats : formatFailures)++;
    if (t.function == bios::kWrite) ++writes;
  }
  b.channel.Say("info full format: " + std::to_string(trace.size()) + " requests, " +
                std::to_string(formats) + " sides formatted ok, " + std::to_string(formatFailures) +
                " refused, " + std::to_string(writes) + " writes, failed:" + TraceFailures(trace) +
                "; output: " + Output("full"));
  b.channel.Sync("snapshot quick fullformatted");
  if (formatFailures != 0 || formats != 2 * disk::kGeometry1440.tracks)
    return "not every side was formatted";
  // The drive did not touch the data: the marked track keeps its bytes (a real format would
  // have filled it with F6). Either is sound; anything else would be corruption.
  const std::string disk = ReadDisk(b.device);
  if (disk.empty()) return "cannot read the disk back";
  const std::string marked =
      disk.substr(std::size_t{kMarked} * kSectorBytes, disk::kGeometry1440.SideBytes());
  const bool kept = marked == std::string(marked.size(), '\x5c');
  const bool filled = marked == std::string(marked.size(), '\xf6');
  b.channel.Say(std::string("info full format: the marked data track ") +
                (kept     ? "kept its bytes (FORMAT UNIT did nothing)"
                 : filled ? "was filled with F6"
                          : "holds other bytes"));
  if (!kept && !filled) return "the marked data track holds neither its bytes nor F6";
  return {};
}

std::vector<Group<Bench>> Groups() {
  return {
      {"usb_io",
       {{"startup", StartUp},
        {"open_is_exclusive", OpenIsExclusive},
        {"read", ReadSides},
        {"medium_error", MediumError},
        {"write", WriteAndReadBack<Bench>},
        {"verify", VerifyMovesNoData<Bench>},
        {"reset", ResetThenRead<Bench>},
        {"format", FormatSide},
        {"drive_state", DriveState<Bench>},
        {"eject", Eject},
        {"insert", Insert<Bench>},
        {"change_while_closed", ChangeWhileClosed}}},
      {"usb_protected",
       {{"open", ProtectedOpen}, {"writes", ProtectedWrites}, {"sense", ProtectedSense}}},
      {"usb_720", {{"open_finds_720_kb", OpenFinds720}, {"read", Read720Sides}}},
      // QEMU's USB drive takes FORMAT UNIT and does nothing: the quick format shows the layout.
      {"usb_engine_720",
       {{"scan", [](Bench& b) { return ScanOf720(b, "dd"); }},
        {"save", SaveOf720<Bench>},
        {"load", [](Bench& b) { return LoadOf720(b, "dd"); }}}},
      {"usb_engine",
       {{"mounted", Mounted},
        {"protected", EngineProtected},
        {"edit", EngineEdit},
        {"scan_and_save", EngineScanAndSave},
        {"load_protected", EngineLoadProtected},
        {"load", EngineLoad},
        {"quick_format", EngineQuickFormat},
        {"full_format", EngineFullFormat}}},
  };
}

int Run(int argc, char** argv) {
  std::string channelPath = "/dev/ttyS1";
  std::vector<std::string> devices;
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--channel" && i + 1 < argc) {
      channelPath = argv[++i];
    } else if (arg == "--device" && i + 1 < argc) {
      devices.push_back(argv[++i]);
    } else {
      wanted.push_back(arg);
    }
  }
  Channel channel(channelPath.c_str());
  if (!channel.Ok()) {
    std::perror(channelPath.c_str());
    return 2;
  }
  // The drives come up in any order: the kernel's read-only flag tells them apart.
  std::string device, protectedDevice;
  for (const std::string& d : devices) {
    std::ifstream ro("/sys/block/" + d.substr(d.rfind('/') + 1) + "/ro");
    int flag = 0;
    ro >> flag;
    (flag ? protectedDevice : device) = d;
  }
  Bench bench{device, protectedDevice, channel,
              std::make_unique<UsbFloppy>(device, disk::scsi::MakeKernelScsiTransport())};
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
