/*
 * Builds a bench on which whole engine operations run against a simulated drive, and lets tests
 * look at what came of them. The constructor ties the fake platform, the recording display and a
 * drive made from raw image bytes into one Program; the Run* methods then set ActiveOperation,
 * call the engine and keep its Outcome. Results are read back from the trace file and from the
 * drive's bytes, which are also written out for fsck.fat and mdir. Test disks come from mkfs.fat
 * and mcopy run through the shell, so those tools must be installed.
 */
#include "support/engine_harness.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <variant>

#include "disk/backends/fault_plan.h"
#include "disk/backends/sim_usb_drive.h"
#include "disk/fat.h"
#include "disk/sector_io.h"
#include "engine/disk_check.h"
#include "engine/format.h"
#include "engine/load_image.h"
#include "engine/recording.h"
#include "engine/save_image.h"
#include "engine/scan.h"

namespace sx::testing {

namespace fs = std::filesystem;

EngineTempDir::EngineTempDir() {
  std::string pattern = (fs::temp_directory_path() / "sectorix-engine-XXXXXX").string();
  // mkdtemp replaces the six X's inside the string's own buffer, so path_ is taken from pattern
  // after the call.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

EngineTempDir::~EngineTempDir() {
  std::error_code ec;
  // The error_code overload reports a failed deletion without throwing; an exception leaving a
  // destructor would end the test program.
  fs::remove_all(path_, ec);
}

// Returns -1 when the pipe can't be opened or the shell is ended by a signal. A tool that isn't
// installed shows as the shell's own status 127. If popen fails, output keeps its old contents.
int RunEngineCommand(const std::string& command, std::string* output) {
  std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  std::array<char, 4096> chunk;
  std::size_t got;
  // Reads to end of file before pclose, since closing early could kill a command that still has
  // output to write.
  while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
    text.append(chunk.data(), got);
  const int status = pclose(pipe);
  if (output) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::uint8_t> SavedFileSector(const std::vector<std::uint8_t>& file, int n) {
  // There is no range check: n counts from 1 and the file must hold the whole sector. Sector 1
  // starts at byte 31, sector 2 at 31 + 512 = 543.
  const auto start = file.begin() + 31 + static_cast<std::ptrdiff_t>(n - 1) * 512;
  return std::vector<std::uint8_t>(start, start + 512);
}

std::vector<std::uint8_t> ReadEngineFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that can't be opened gives an empty vector, not an exception.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteEngineFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

namespace {

// Throws with the tool's own output when a command fails. The image is in memory before tmp's
// destructor removes the directory it was made in.
std::vector<std::uint8_t> BuildTestDisk(bool withFiles) {
  EngineTempDir tmp;
  const std::string img = tmp.Path("t.img");
  std::string out;
  // -C creates the image file, and 1440 counts blocks of 1024 bytes, so the disk has 1474560
  // bytes. The fixed volume ID keeps it from changing between runs.
  if (RunEngineCommand("mkfs.fat -C -i 12345678 '" + img + "' 1440", &out) != 0)
    throw std::runtime_error("mkfs.fat failed: " + out);
  if (withFiles) {
    std::vector<std::uint8_t> a(300), b(80 * 512);
    for (std::size_t i = 0; i < a.size(); ++i)
      a[i] = static_cast<std::uint8_t>('a' + i % 26);
    // The sector number is mixed in so that neighbouring sectors differ: sector 0 of the file
    // starts with 0, sector 1 with 7 + 512 % 251 = 17. A sector read from or written to the wrong
    // place then shows.
    for (std::size_t i = 0; i < b.size(); ++i)
      b[i] = static_cast<std::uint8_t>((i / 512) * 7 + i % 251);
    WriteEngineFile(tmp.Path("A.TXT"), a);
    WriteEngineFile(tmp.Path("B.BIN"), b);
    // The fixed time, kept by mcopy -m, makes the modification times in the directory entries the
    // same in every run.
    const std::string cmd = "touch -d '2001-02-03 04:05:06' '" + tmp.Path("A.TXT") + "' '" +
                            tmp.Path("B.BIN") + "' && MTOOLS_SKIP_CHECK=1 mcopy -m -i '" + img +
                            "' '" + tmp.Path("A.TXT") + "' '" + tmp.Path("B.BIN") + "' ::";
    if (RunEngineCommand(cmd, &out) != 0) throw std::runtime_error("mcopy failed: " + out);
  }
  return ReadEngineFile(img);
}

}  // namespace

std::vector<std::uint8_t> MakeTestDisk(bool withFiles) {
  // Made once per kind: the tools take longer than most operations under test.
  static const std::vector<std::uint8_t> kWithFiles = BuildTestDisk(true);
  // Both kinds are built on the first call, whichever one is asked for. Callers get a copy, so a
  // test may change its disk without touching the next test's.
  static const std::vector<std::uint8_t> kEmpty = BuildTestDisk(false);
  return withFiles ? kWithFiles : kEmpty;
}

std::vector<std::uint8_t> SectorOf(const std::vector<std::uint8_t>& disk, int n) {
  const auto start = disk.begin() + static_cast<std::ptrdiff_t>(n - 1) * 512;
  return std::vector<std::uint8_t>(start, start + 512);
}

engine::PerSector<int> FatOf(const std::vector<std::uint8_t>& disk) {
  engine::PerSector<int> fat{};
  // Takes the FAT to start right after one boot sector, at byte 512, so it doesn't suit a disk
  // with more reserved sectors. The disk must hold at least 512 + kFatBytes bytes.
  disk::UnpackFat(
      std::span<const std::uint8_t, disk::kFatBytes>(disk.data() + 512, disk::kFatBytes), fat);
  return fat;
}

namespace {

// The simulated drive behind a backend that has no track format, or (refusesWhenTried) one
// that claims a track format until the drive refuses the first one, as some USB drives do.
class NoTrackFormat final : public disk::Backend {
 public:
  explicit NoTrackFormat(std::unique_ptr<disk::SimulatedDrive> drive, bool refusesWhenTried)
      : drive_(std::move(drive)), claimsFormat_(refusesWhenTried) {}
  disk::DevicePath Path() const override { return drive_->Path(); }
  std::string Name() const override { return drive_->Name(); }
  bool Open() override { return drive_->Open(); }
  void Close() override { drive_->Close(); }
  bool IsOpen() const override { return drive_->IsOpen(); }
  disk::Status Request(const disk::BiosRequest& request, std::span<std::uint8_t> buffer) override {
    return drive_->Request(request, buffer);
  }
  // The refusal happens here and the simulated drive isn't asked, so the disk stays as it was.
  // From then on CanFormatTracks answers false, which lets a test follow the engine from a claimed
  // format to a refused one.
  disk::Status FormatSide(int, int, int, std::span<const std::uint8_t>) override {
    claimsFormat_ = false;
    return disk::Status::kResetFailed;
  }
  bool CanFormatTracks() const override { return claimsFormat_; }
  bool ModelsTime() const override { return true; }

 private:
  std::unique_ptr<disk::SimulatedDrive> drive_;
  bool claimsFormat_;
};

// The simulated drive behind a backend that cannot tell where a failed read stopped.
class UntoldStops final : public disk::Backend {
 public:
  // Whatever Backend offers beyond the calls passed on below gets the base class's answer, which
  // is how the stopping place of a failed read stays untold.
  explicit UntoldStops(std::unique_ptr<disk::SimulatedDrive> drive) : drive_(std::move(drive)) {}
  disk::DevicePath Path() const override { return drive_->Path(); }
  std::string Name() const override { return drive_->Name(); }
  bool Open() override { return drive_->Open(); }
  void Close() override { drive_->Close(); }
  bool IsOpen() const override { return drive_->IsOpen(); }
  disk::Status Request(const disk::BiosRequest& request, std::span<std::uint8_t> buffer) override {
    return drive_->Request(request, buffer);
  }
  disk::Status FormatSide(int drive, int track, int head,
                          std::span<const std::uint8_t> fields) override {
    return drive_->FormatSide(drive, track, head, fields);
  }
  bool CanFormatTracks() const override { return true; }
  bool DiskChangeLine() override { return drive_->DiskChangeLine(); }
  bool WriteProtected() override { return drive_->WriteProtected(); }
  bool ModelsTime() const override { return true; }

 private:
  std::unique_ptr<disk::SimulatedDrive> drive_;
};

}  // namespace

EngineHarness::EngineHarness(std::vector<std::uint8_t> diskBytes, const std::string& faultPlan,
                             bool formatsTracks, bool refusesFormatWhenTried, HarnessDrive kind)
    : program(platform, Options{}) {
  program.engine.display = &display;
  auto sim = disk::SimulatedDrive::FromImageBytes(platform, std::move(diskBytes));
  if (!sim) throw std::runtime_error("disk image of the wrong size");
  if (!faultPlan.empty()) {
    auto parsed = disk::ParseFaultPlan(faultPlan);
    if (auto* error = std::get_if<disk::FaultPlanError>(&parsed))
      throw std::runtime_error("fault plan: " + error->Message());
    sim->SetFaultPlan(std::get<disk::FaultPlan>(parsed));
  }
  // Taken before sim is moved away below. The backend attached to program.disk owns the drive;
  // this pointer only borrows it and is good for as long as that backend lives.
  drive = sim.get();
  // kUsb and kUntold come first, so the two format flags have no effect with them. For kFloppy,
  // refusesFormatWhenTried wins over formatsTracks: with it set, the drive claims a format until
  // the first try, even when formatsTracks is false.
  if (kind == HarnessDrive::kUsb)
    program.disk.Attach(disk::MakeSimulatedUsbFloppy(std::move(sim)));
  else if (kind == HarnessDrive::kUntold)
    program.disk.Attach(std::make_unique<UntoldStops>(std::move(sim)));
  else if (formatsTracks && !refusesFormatWhenTried)
    program.disk.Attach(std::move(sim));
  else
    program.disk.Attach(std::make_unique<NoTrackFormat>(std::move(sim), refusesFormatWhenTried));
  tracePath_ = dir.Path("trace.txt");
  program.disk.trace.Open(tracePath_);
}

EngineHarness::~EngineHarness() {
  // dir is declared after program and so is destroyed before it; without this the trace file would
  // still be open when its directory is removed.
  program.disk.trace.Close();
}

std::vector<EngineTraceEntry> EngineHarness::Trace() const {
  std::vector<EngineTraceEntry> entries;
  std::ifstream in(tracePath_);
  std::string line;
  // Each line must have all seven fields in this order. A line cut short or left empty makes
  // std::stoi throw.
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    EngineTraceEntry e{};
    std::string function, status;
    fields >> e.tick >> function >> e.count >> e.track >> e.head >> e.sector >> status;
    e.function = std::stoi(function, nullptr, 16);
    e.status = std::stoi(status, nullptr, 16);
    entries.push_back(e);
  }
  return entries;
}

void EngineHarness::ClearTrace() {
  // Trace reads the whole file, so clearing works by opening the same path anew.
  program.disk.trace.Open(tracePath_);
}

std::vector<std::string> EngineHarness::Requests(int function) const {
  std::vector<std::string> out;
  for (const EngineTraceEntry& e : Trace()) {
    if (e.function != function) continue;
    // The status is printed in decimal though the trace holds it in hexadecimal: 9 sectors at
    // track 0, head 1, sector 1 with status 10 hex give "9@0/1/1:16".
    out.push_back(std::to_string(e.count) + "@" + std::to_string(e.track) + "/" +
                  std::to_string(e.head) + "/" + std::to_string(e.sector) + ":" +
                  std::to_string(e.status));
  }
  return out;
}

std::vector<std::uint8_t> EngineHarness::Disk() const {
  auto bytes = drive->Disk();
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::string EngineHarness::WriteDisk(const std::string& name) const {
  const std::string path = dir.Path(name);
  // A second call with the same name overwrites the first file; FsckDisk and MdirDisk use names of
  // their own to leave a test's disk.img alone.
  WriteEngineFile(path, Disk());
  return path;
}

int EngineHarness::FsckDisk(std::string* output) const {
  std::string out;
  // -n makes fsck.fat answer no to every repair, and it works on a copy, so the simulated disk is
  // not changed.
  const int rc = RunEngineCommand("fsck.fat -n '" + WriteDisk("fsck.img") + "'", &out);
  if (output) *output = out;
  return rc;
}

std::string EngineHarness::MdirDisk() const {
  std::string out;
  if (RunEngineCommand("MTOOLS_SKIP_CHECK=1 mdir -i '" + WriteDisk("mdir.img") + "' ::", &out) != 0)
    return "";
  return out;
}

// A failed check skips the scan and leaves Refused as the outcome. The slider's range is used as
// the test set it, unlike in the quick format, save and load, which move START to 1 and leave it
// there.
bool EngineHarness::RunScan() {
  program.state.ActiveOperation = engine::Mode::kScan;
  const bool checked = engine::CheckDisk(program.session);
  outcome = checked ? engine::ScanDisk(program.session) : engine::Refused();
  program.state.ActiveOperation = engine::Mode::kNone;
  return checked;
}

void EngineHarness::RunFullFormat() {
  program.state.ActiveOperation = engine::Mode::kFormat;
  outcome = engine::FullFormat(program.session);
  // The reload runs while the mode is still kFormat, and after outcome is stored, so outcome tells
  // of the format alone.
  engine::ReloadDisk(program.session);
  program.state.ActiveOperation = engine::Mode::kNone;
}

void EngineHarness::RunQuickFormat() {
  program.state.ActiveOperation = engine::Mode::kFormat;
  display.start = 1;
  disk::DiskChanged(program.io);
  outcome = engine::QuickFormat(program.session);
  engine::ReloadDisk(program.session);
  program.state.ActiveOperation = engine::Mode::kNone;
}

bool EngineHarness::RunSave() {
  program.state.ActiveOperation = engine::Mode::kRecover;
  display.start = 1;
  const bool checked = engine::CheckDisk(program.session);
  outcome = checked ? engine::SaveDiskImage(program.session) : engine::Refused();
  program.state.ActiveOperation = engine::Mode::kNone;
  return checked;
}

void EngineHarness::RunLoad() {
  program.state.ActiveOperation = engine::Mode::kRecover;
  display.start = 1;
  // The check's result doesn't decide anything here: the load goes ahead either way, and outcome
  // comes from the load.
  engine::CheckDisk(program.session);
  outcome = engine::LoadImageToDisk(program.session);
  engine::ReloadDisk(program.session);
  program.state.ActiveOperation = engine::Mode::kNone;
}

}  // namespace sx::testing
