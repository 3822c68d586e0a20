#pragma once
// Whole engine operations on the fake platform and the simulated drive: a Program with a
// recording display, a simulated drive over a raw image with a fault plan, the device trace
// read back, temporary files, FAT12 test disks made with mkfs.fat and mcopy, and the
// dosfstools/mtools checks.
#include <cstdint>
#include <string>
#include <vector>

#include "app/program.h"
#include "disk/backends/sim_drive.h"
#include "disk/trace.h"
#include "engine/outcome.h"
#include "support/engine_fake_display.h"
#include "support/engine_fake_platform.h"

namespace sx::testing {

// A directory removed with everything in it at the end of the test.
class EngineTempDir {
 public:
  EngineTempDir();
  ~EngineTempDir();
  EngineTempDir(const EngineTempDir&) = delete;
  EngineTempDir& operator=(const EngineTempDir&) = delete;
  std::string Path(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Root() const { return path_; }

 private:
  std::string path_;
};

// Runs a shell command; returns its exit status and fills `output` with stdout and stderr.
int RunEngineCommand(const std::string& command, std::string* output = nullptr);

std::vector<std::uint8_t> ReadEngineFile(const std::string& path);
// The bytes a saved image file (its 31-byte header, then the disk) holds for disk sector n.
std::vector<std::uint8_t> SavedFileSector(const std::vector<std::uint8_t>& file, int n);
void WriteEngineFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

// A 1.44 MB FAT12 disk made by mkfs.fat with two files of fixed contents: A.TXT (one cluster,
// sector 34) and B.BIN (80 clusters, sectors 35..114). With `withFiles` false, an empty one.
std::vector<std::uint8_t> MakeTestDisk(bool withFiles = true);
// The 512 bytes of sector n (1..2880) of a raw disk image.
std::vector<std::uint8_t> SectorOf(const std::vector<std::uint8_t>& disk, int n);
// The FAT12 entries of a raw disk image's first FAT, indexed like SectorFat.
engine::PerSector<int> FatOf(const std::vector<std::uint8_t>& disk);

struct EngineTraceEntry {
  int function, count, track, head, sector, status;
  std::uint32_t tick;
};

// The drive the simulated disk is in: the floppy drive on the BIOS path, or the same disk played
// as a USB floppy drive under the USB backend's SCSI commands.
// kUntold: the floppy drive behind a backend that never says where a failed read stopped (as
// the floppy driver's block interface cannot).
enum class HarnessDrive { kFloppy, kUsb, kUntold };

class EngineHarness {
 public:
  // With formatsTracks false the drive is behind a backend without a track format (as a
  // block device on the volume path is); with refusesFormatWhenTried it claims one until the
  // first format request, which it refuses (as some USB drives do).
  explicit EngineHarness(std::vector<std::uint8_t> disk = MakeTestDisk(),
                         const std::string& faultPlan = "", bool formatsTracks = true,
                         bool refusesFormatWhenTried = false,
                         HarnessDrive kind = HarnessDrive::kFloppy);
  ~EngineHarness();

  EngineFakePlatform platform;
  Program program;
  EngineFakeDisplay display;
  EngineTempDir dir;
  disk::SimulatedDrive* drive = nullptr;

  // Every request since the start (or the last ClearTrace).
  std::vector<EngineTraceEntry> Trace() const;
  void ClearTrace();
  // Requests of one function only, as "count@track/head/sector:status" strings.
  std::vector<std::string> Requests(int function) const;

  std::vector<std::uint8_t> Disk() const;
  // The disk as a raw image file in the temporary directory; returns its path.
  std::string WriteDisk(const std::string& name = "disk.img") const;
  // fsck.fat -n on the disk: its exit status; `output` gets what it printed.
  int FsckDisk(std::string* output = nullptr) const;
  // mdir of the disk's root directory, or "" when mdir fails.
  std::string MdirDisk() const;

  // How the last Run* operation ended.
  engine::Outcome outcome;

  // The dispatchers' frame: ActiveOperation set, the disk check where the mode has one.
  bool RunScan();  // false when the disk check failed
  void RunFullFormat();
  void RunQuickFormat();
  bool RunSave();
  void RunLoad();  // with the reload that follows it

 private:
  std::string tracePath_;
};

}  // namespace sx::testing
