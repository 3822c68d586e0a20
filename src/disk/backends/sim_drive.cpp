/*
 * Plays a floppy drive in memory: requests read, write, verify, seek and format an array of sector
 * bytes, while a model of the mechanics yields the milliseconds charged to the device clock. A
 * request runs between BeginRequest and EndRequest; a transfer first passes the refusal check,
 * then moves the head, then goes sector by sector, asking the fault plan about each one. The
 * medium is either the disk the drive was built with or one swapped in from a file, and the
 * geometry follows whichever is in. Only the built-in disk is marked dirty and written back to its
 * image.
 */
#include "disk/backends/sim_drive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <utility>

#include "disk/backends/image_lock.h"
#include "disk/disk_format.h"
#include "disk/layout.h"

namespace sx::disk {

namespace {

// Track 5 head 1 is 11. Keys are unique only while head is 0 or 1, and a fault plan's set of
// unformatted sides must use the same numbering.
int SideKey(int track, int head) {
  return track * 2 + head;
}

// Reads a whole raw image of a disk of a format the program knows, finding its geometry from
// its size; an error text when it is not one.
std::string ReadRawImage(int fd, const std::string& path, Geometry& geometry,
                         std::vector<std::uint8_t>& bytes) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return "cannot read " + path + ": " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  // The size alone decides the format, so an unknown size is refused before any buffer is
  // allocated.
  const std::optional<Geometry> found = GeometryOfImageBytes(st.st_size);
  if (!found)
    return path + " has " + std::to_string(st.st_size) + " bytes; a raw image of a " +
           KnownFormatNames() + " disk has " + KnownImageSizes();
  geometry = *found;
  bytes.assign(static_cast<std::size_t>(geometry.Bytes()), 0);
  std::size_t done = 0;
  while (done < bytes.size()) {
    // pread may return fewer bytes than asked, hence the loop; it takes its own offset and leaves
    // the descriptor's position alone.
    const ssize_t got =
        pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    // Zero bytes before the buffer is full means the file became shorter after its size was taken.
    if (got <= 0) return "cannot read " + path + ": " + (got < 0 ? std::strerror(errno) : "short");
    done += static_cast<std::size_t>(got);
  }
  return {};
}

// A partial write goes on from where it stopped, and an interrupted one is repeated.
bool WriteAll(int fd, std::span<const std::uint8_t> data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t put = write(fd, data.data() + done, data.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    done += static_cast<std::size_t>(put);
  }
  return true;
}

}  // namespace

SimulatedDrive::SimulatedDrive(DeviceClock& clock, const Geometry& geometry,
                               std::vector<std::uint8_t> bytes)
    : clock_(clock) {
  simMedium_.geometry = geometry;
  simMedium_.bytes = std::move(bytes);
  FollowDisk();
}

// Has to run after each change of the current medium: range checks and byte offsets use geometry_,
// and the mechanics need the sector count of the new disk.
void SimulatedDrive::FollowDisk() {
  geometry_ = Current().geometry;
  geometrySource_ = GeometrySource::kFound;  // from the image's size
  mechanics_.SetSectorsPerSide(geometry_.sectorsPerSide);
}

// The error text is lost here. A caller who needs it calls WriteBack() first; success clears
// dirty_, so nothing is left to do at this point.
SimulatedDrive::~SimulatedDrive() {
  if (dirty_) WriteBack();
}

std::unique_ptr<SimulatedDrive> SimulatedDrive::FromImageBytes(DeviceClock& clock,
                                                               std::vector<std::uint8_t> bytes) {
  const std::optional<Geometry> geometry =
      GeometryOfImageBytes(static_cast<std::int64_t>(bytes.size()));
  if (!geometry) return nullptr;
  return std::unique_ptr<SimulatedDrive>(new SimulatedDrive(clock, *geometry, std::move(bytes)));
}

// The drive gets no image path, so WriteBack() returns at once and the contents end with the
// object.
std::unique_ptr<SimulatedDrive> SimulatedDrive::Blank(DeviceClock& clock,
                                                      const Geometry& geometry) {
  return std::unique_ptr<SimulatedDrive>(new SimulatedDrive(
      clock, geometry, std::vector<std::uint8_t>(static_cast<std::size_t>(geometry.Bytes()), 0)));
}

std::unique_ptr<SimulatedDrive> SimulatedDrive::FromImageFile(DeviceClock& clock,
                                                              const std::string& path,
                                                              std::string& error) {
  char resolved[PATH_MAX];
  // With links resolved, the rename in WriteBack() replaces the image file itself and not a link
  // to it.
  if (!realpath(path.c_str(), resolved)) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // The lock comes before the read, and the bytes are read through its descriptor. Each early
  // return below drops it again.
  std::unique_ptr<ImageLock> lock = ImageLock::Take(path, error);
  if (!lock) return nullptr;
  std::vector<std::uint8_t> bytes;
  Geometry geometry;
  error = ReadRawImage(lock->Descriptor(), path, geometry, bytes);
  if (!error.empty()) return nullptr;
  // The disk goes back to the image on exit. An image this user may only read is a
  // write-protected disk, so that nothing needs to go back.
  const bool writable = access(resolved, W_OK) == 0;
  // Only the errors that mean "this user may not write here" make a protected disk; any other one
  // fails the load.
  if (!writable && errno != EACCES && errno != EPERM && errno != EROFS) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  auto drive =
      std::unique_ptr<SimulatedDrive>(new SimulatedDrive(clock, geometry, std::move(bytes)));
  drive->imagePath_ = resolved;
  drive->lock_ = std::move(lock);
  drive->readOnlyImage_ = !writable;
  return drive;
}

// The counts of earlier failures are cleared so the new plan starts afresh. Its unformatted sides
// go to the built-in disk, even while another one is swapped in.
void SimulatedDrive::SetFaultPlan(const FaultPlan& plan) {
  plan_ = plan;
  weakAttempts_.clear();
  offtrackReturns_.clear();
  flippedReads_.clear();
  simMedium_.unformattedSides = plan.unformattedSides;
  present_ = !plan.nodisk;
  protect_ = plan.protect;
}

// The bytes stay. Refusal() tests for a disk before it looks at the change, so the change is still
// pending when a disk goes in again.
void SimulatedDrive::Eject() {
  present_ = false;
  changePending_ = true;
}

void SimulatedDrive::Insert() {
  present_ = true;
  changePending_ = true;
}

// An empty name brings back the built-in disk with all that was written to it. A file is only
// read: writes to that disk stay in memory and are gone once it is replaced.
std::string SimulatedDrive::ChangeDisk(const std::string& file) {
  if (file.empty()) {
    swapped_.reset();
  } else {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "cannot open " + file + ": " + std::strerror(errno);
    auto medium = std::make_unique<Medium>();
    std::string error = ReadRawImage(fd, file, medium->geometry, medium->bytes);
    close(fd);
    if (!error.empty()) return error;
    // Reached only after the whole image was read, so a failure leaves the previous disk in the
    // drive.
    swapped_ = std::move(medium);
  }
  FollowDisk();
  present_ = true;
  changePending_ = true;
  return {};
}

SimulatedDrive::Medium& SimulatedDrive::Current() {
  return swapped_ ? *swapped_ : simMedium_;
}
const SimulatedDrive::Medium& SimulatedDrive::Current() const {
  return swapped_ ? *swapped_ : simMedium_;
}

std::span<const std::uint8_t> SimulatedDrive::Disk() const {
  return Current().bytes;
}
std::span<std::uint8_t> SimulatedDrive::MutableDisk() {
  return Current().bytes;
}

bool SimulatedDrive::SideUnformatted(int track, int head) const {
  return Current().unformattedSides.count(SideKey(track, head)) != 0;
}

// Writes a temporary file beside the image and renames it over the old one, so the image is either
// wholly old or wholly new. The same directory is needed because a rename cannot cross file
// systems. What is saved is the built-in disk, also while another is swapped in.
std::string SimulatedDrive::WriteBack() {
  if (imagePath_.empty() || !dirty_) return {};
  const std::string& path = imagePath_;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the name it chose over the X's, so it needs a changeable buffer with a
  // terminating zero.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int fd = mkstemp(name.data());
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  struct stat st {};
  // mkstemp creates the file for its owner alone; the image's permission bits are carried over so
  // that the rename does not change them.
  if (lock_ && fstat(lock_->Descriptor(), &st) == 0) fchmod(fd, st.st_mode & 07777);
  // The data must be on the disk before the rename, or a crash could leave the image's name on an
  // incomplete file.
  const bool ok = WriteAll(fd, simMedium_.bytes) && fsync(fd) == 0;
  // close may change errno, so the reason of a failed write is kept first.
  const int savedErrno = errno;
  close(fd);
  if (!ok || rename(name.data(), path.c_str()) != 0) {
    const std::string reason = std::strerror(ok ? errno : savedErrno);
    unlink(name.data());
    return "cannot write " + path + ": " + reason;
  }
  // The rename itself survives a power loss only once the directory is synced. The result is not
  // checked, as the image is already replaced.
  if (const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  // Cleared only on success, so a failed write-back can be tried again.
  dirty_ = false;
  return {};
}

bool SimulatedDrive::Open() {
  open_ = true;
  return true;
}

void SimulatedDrive::BeginRequest() {
  ++requests_;
  // The test is for equality, so the plan's change comes once: with changeAfter 3, the third
  // request already finds it pending.
  if (plan_.changeAfter && requests_ == *plan_.changeAfter) changePending_ = true;
  // The disk kept turning since the last request.
  const std::uint32_t now = clock_.TickCount();
  // The first request has no earlier end to measure from, which is what the flag guards.
  if (haveLastTick_) mechanics_.Idle(static_cast<double>(now - lastEndTick_));
}

// The time is spent before the tick is read. The other way round, the next BeginRequest would
// count this request's own time as idle turning.
void SimulatedDrive::EndRequest(double ms) {
  clock_.SpendDeviceTime(ms);
  lastEndTick_ = clock_.TickCount();
  haveLastTick_ = true;
}

// The order decides the answer: an empty drive times out and keeps its pending change, a changed
// disk answers once and clears it, and protection comes last. A write to a changed, protected disk
// thus gets kDiskChanged first and kWriteProtected on the retry.
Status SimulatedDrive::Refusal(bool writes, double& ms) {
  if (!present_) {
    ms += mechanics_.Spin(kRefusedMs);
    return Status::kTimeout;
  }
  if (changePending_) {
    changePending_ = false;
    ms += mechanics_.Spin(kRefusedMs);
    return Status::kDiskChanged;
  }
  if (writes && WriteProtected()) {
    ms += mechanics_.Spin(kRefusedMs);
    return Status::kWriteProtected;
  }
  return Status::kOk;
}

// Not a mere look: a pending change is answered here and is then used up for the next transfer.
Status SimulatedDrive::Probe() {
  BeginRequest();
  double ms = 0.0;
  const Status result = Refusal(false, ms);
  EndRequest(ms);
  return result;
}

// Leaves a pending change alone, since Refusal() is not asked. A track out of range costs no time
// and does not move the head.
Status SimulatedDrive::SeekTo(int track) {
  BeginRequest();
  double ms = 0.0;
  Status result = Status::kOk;
  if (!present_) {
    ms += mechanics_.Spin(kRefusedMs);
    result = Status::kTimeout;
  } else if (track < 0 || track >= geometry_.tracks) {
    result = Status::kBadCommand;
  } else {
    ms += MoveHead(track);
  }
  EndRequest(ms);
  return result;
}

// Reading the change also clears it, so the next transfer no longer answers kDiskChanged for it.
bool SimulatedDrive::TakeChange() {
  return std::exchange(changePending_, false);
}

// Decides one try at sector n, counted over the whole disk. A weak fault is looked at first, then
// an off-track one, then the plain flags for each function.
Status SimulatedDrive::SectorAttempt(int n, int function) {
  const auto it = plan_.sectors.find(n);
  if (it == plan_.sectors.end()) return Status::kOk;
  const SectorFault& fault = it->second;
  // With weakCount 2 the first two reads or verifies fail and the third comes through, as do all
  // later ones. Writes succeed and use up no attempt.
  if (fault.weakCount > 0) {
    if (function == bios::kWrite) return Status::kOk;
    int& attempts = weakAttempts_[n];
    if (attempts >= fault.weakCount) return Status::kOk;
    ++attempts;
    return fault.status;
  }
  if (fault.offtrackReturns > 0) {
    if (function == bios::kWrite) return Status::kOk;
    // Counted from the first failure: arrivals on the track before it do not count.
    const auto returns = offtrackReturns_.find(n);
    if (returns != offtrackReturns_.end() && returns->second >= fault.offtrackReturns)
      return Status::kOk;
    // The entry made here starts the count, as MoveHead raises existing entries only. With
    // offtrackReturns 1 the sector fails, the head leaves and comes back, and the next try
    // succeeds.
    if (returns == offtrackReturns_.end()) offtrackReturns_[n] = 0;
    return fault.status;
  }
  const bool fails = (function == bios::kRead && fault.failRead) ||
                     (function == bios::kWrite && fault.failWrite) ||
                     (function == bios::kVerify && fault.failVerify);
  return fails ? fault.status : Status::kOk;
}

// Head movement goes through here and not straight to mechanics_.Seek, or off-track sectors would
// never see the head return.
double SimulatedDrive::MoveHead(int track) {
  const int from = mechanics_.Track();
  const double ms = mechanics_.Seek(track);
  // Staying on the track is no return, so plain retries never cure an off-track sector.
  if (track == from) return ms;
  // The head came back to this track from another one: off-track sectors of it that failed
  // count the return.
  for (auto& [n, returns] : offtrackReturns_)
    if (geometry_.PositionOfSector(n).track == track) ++returns;
  return ms;
}

// Only the caller's copy is altered; the disk keeps its good bytes. `slot` needs room for one
// sector.
void SimulatedDrive::HandOverFlipped(int n, int flips, std::uint8_t* slot) {
  const std::uint8_t* sector = Current().bytes.data() + geometry_.OffsetOfSector(n);
  std::memcpy(slot, sector, geometry_.sectorBytes);
  // The bits come from a generator seeded by the sector and its count of such reads, so a run
  // repeats and each read flips other bits.
  const int read = flippedReads_[n]++;
  // Sector number and read count take separate halves of the seed, so no two pairs start alike.
  std::uint64_t state = (static_cast<std::uint64_t>(n) << 32) ^ static_cast<std::uint64_t>(read);
  const auto next = [&state] {
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  };
  // F distinct bits: the first F of a shuffle of every bit of the sector.
  const int bits = geometry_.sectorBytes * 8;
  std::vector<int> order(static_cast<std::size_t>(bits));
  for (int i = 0; i < bits; ++i)
    order[static_cast<std::size_t>(i)] = i;
  // Step i draws only from places i and up, so no bit is drawn twice and flipped back. The limit
  // holds the draws to the bits a sector has.
  for (int i = 0; i < std::min(flips, bits); ++i) {
    const int j = i + static_cast<int>(next() % static_cast<std::uint64_t>(bits - i));
    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(j)]);
    const int bit = order[static_cast<std::size_t>(i)];
    // Bit 10 is mask 04h in byte 1.
    slot[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
  }
}

// Reset and seek branch off before Refusal(), so neither uses up a pending change. Reset is also
// the one function that ignores the drive number.
Status SimulatedDrive::Request(const BiosRequest& request, std::span<std::uint8_t> buffer) {
  BeginRequest();
  // Cleared before anything can fail, so a refused request does not show the results of the one
  // before.
  lastTransferred_ = 0;
  lastReadStop_ = ReadStop::NotKnown();
  double ms = 0.0;
  Status result = Status::kOk;
  if (request.function == bios::kReset) {
    ms += MoveHead(0);  // recalibrate
  } else if (request.function == bios::kSeek) {
    result = SeekAwayAndBack(request, ms);
  } else if (request.function != bios::kRead && request.function != bios::kWrite &&
             request.function != bios::kVerify) {
    result = Status::kBadCommand;
  } else if (request.drive != 0) {
    ms += mechanics_.Spin(kRefusedMs);
    result = Status::kTimeout;
  } else if (result = Refusal(request.function == bios::kWrite, ms); result == Status::kOk) {
    result = Transfer(request, buffer, ms);
  }
  EndRequest(ms);
  return result;
}

// Track 0 is left by way of track 1, since going to 0 first would not move the head. The two moves
// also count as a return for off-track sectors of the target track.
Status SimulatedDrive::SeekAwayAndBack(const BiosRequest& request, double& ms) {
  if (request.drive != 0 || !present_) {
    ms += mechanics_.Spin(kRefusedMs);
    return Status::kTimeout;
  }
  if (request.track < 0 || request.track >= geometry_.tracks) return Status::kBadCommand;
  // A seek reads nothing: a pending change stays for the next transfer to answer.
  ms += MoveHead(request.track == 0 ? 1 : 0);
  ms += MoveHead(request.track);
  return Status::kOk;
}

Status SimulatedDrive::Transfer(const BiosRequest& request, std::span<std::uint8_t> buffer,
                                double& ms) {
  const bool movesData = request.function != bios::kVerify;
  if (request.count < 1) return Status::kBadCommand;
  // Checked for the whole request up front, so too small a buffer moves no sector at all. A verify
  // needs none.
  if (movesData && static_cast<std::size_t>(request.count) * geometry_.sectorBytes > buffer.size())
    return Status::kDmaBoundary;
  if (request.track < 0 || request.track >= geometry_.tracks || request.head < 0 ||
      request.head >= geometry_.heads || request.sector < 1 ||
      request.sector > geometry_.sectorsPerSide) {
    // An impossible head or sector on a valid track still costs the seek and leaves the head
    // there; an impossible track does not move it.
    if (request.track >= 0 && request.track < geometry_.tracks) ms += MoveHead(request.track);
    ms += mechanics_.Spin(kGiveUpMs);
    return Status::kSectorNotFound;
  }
  ms += MoveHead(request.track);
  ms += mechanics_.WaitForSector(request.sector);
  Medium& disk = Current();
  // Only the start was checked against the side; the run may go on over the other head and later
  // tracks.
  const int first = geometry_.SectorNumberAt(request.track, request.head, request.sector);
  for (int i = 0; i < request.count; ++i) {
    const int n = first + i;
    // The drive gives up on sector n: a read keeps the i sectors before it.
    const auto stop = [&](Status failure) {
      ms += mechanics_.Spin(kGiveUpMs);
      if (request.function == bios::kRead) lastReadStop_ = ReadStop::At(i);
      return failure;
    };
    // A CRC error whose data field comes through: the bytes as read follow the good ones.
    const auto handOver = [&](Status failure) {
      // Bytes are handed over only for a read whose planned fault is a CRC error with flips; any
      // other failure ends through stop() and leaves the slot untouched.
      const auto fault = plan_.sectors.find(n);
      if (request.function != bios::kRead || failure != Status::kCrcError ||
          fault == plan_.sectors.end() || fault->second.flips == 0)
        return stop(failure);
      HandOverFlipped(n, fault->second.flips,
                      buffer.data() + static_cast<std::size_t>(i) * geometry_.sectorBytes);
      ms += mechanics_.Spin(kGiveUpMs);
      lastReadStop_ = ReadStop::AtWithFailedData(i);
      return failure;
    };
    // Numbers run from 1 to Sectors(). On a disk of 2880, three sectors from 2879 bring two and
    // stop at 2881 with ReadStop::At(2).
    if (n > geometry_.Sectors()) return stop(Status::kSectorNotFound);
    const DiskPosition at = geometry_.PositionOfSector(n);
    ms += MoveHead(at.track);  // a run that goes on to the next track steps there
    if (disk.unformattedSides.count(SideKey(at.track, at.head)))
      return stop(Status::kSectorNotFound);
    if (const Status failure = SectorAttempt(n, request.function); failure != Status::kOk)
      return handOver(failure);
    if (movesData) {  // a verify may come without a buffer
      std::uint8_t* sector = disk.bytes.data() + geometry_.OffsetOfSector(n);
      std::uint8_t* slot = buffer.data() + static_cast<std::size_t>(i) * geometry_.sectorBytes;
      if (request.function == bios::kRead) std::memcpy(slot, sector, geometry_.sectorBytes);
      if (request.function == bios::kWrite) {
        std::memcpy(sector, slot, geometry_.sectorBytes);
        // Writes to a swapped-in disk do not count, as WriteBack() saves only the built-in one.
        dirty_ = dirty_ || &disk == &simMedium_;
      }
    }
    // Reached only by a sector that came through, so lastTransferred_ leaves out the failing one,
    // even when its flipped bytes were handed over.
    ms += mechanics_.Pass(1);
    ++lastTransferred_;
  }
  return Status::kOk;
}

// Refusal() is asked as for a write, so a changed or protected disk is turned away before anything
// is laid down.
Status SimulatedDrive::FormatSide(int drive, int track, int head,
                                  std::span<const std::uint8_t> addressFields) {
  BeginRequest();
  double ms = 0.0;
  Status result;
  if (drive != 0) {
    ms += mechanics_.Spin(kRefusedMs);
    result = Status::kTimeout;
  } else if (result = Refusal(true, ms); result == Status::kOk) {
    if (track < 0 || track >= geometry_.tracks || head < 0 || head >= geometry_.heads) {
      ms += mechanics_.Spin(kGiveUpMs);
      result = Status::kSectorNotFound;
    } else {
      ms += MoveHead(track);
      // A format starts at the index mark and passes every sector of the side, so it costs the
      // wait plus the whole side.
      ms += mechanics_.WaitForIndex();
      ms += mechanics_.Pass(geometry_.sectorsPerSide);
      result = LayDownSide(track, head, addressFields);
    }
  }
  EndRequest(ms);
  return result;
}

// Address fields that do not fit are no error here: the format reports kOk, and later transfers
// find no sectors on that side.
Status SimulatedDrive::LayDownSide(int track, int head, std::span<const std::uint8_t> fields) {
  Medium& disk = Current();
  // The side gets readable sectors 1..sectorsPerSide only when the address fields name them.
  bool wellFormed = fields.size() >= static_cast<std::size_t>(AddressFieldBytes(geometry_));
  std::array<bool, kMaxSectorsPerSide + 1> named{};
  for (int i = 0; wellFormed && i < geometry_.sectorsPerSide; ++i) {
    // Four bytes a sector: track, head, sector number, size code. The third sector of track 5,
    // head 1 begins 05 01 03.
    const std::uint8_t* f = fields.data() + 4 * i;
    // The range test on f[2] must stand before named[f[2]], which it keeps inside the array. As
    // duplicates fail too, passing all rounds means every sector is named once.
    if (f[0] != track || f[1] != head || f[2] < 1 || f[2] > geometry_.sectorsPerSide ||
        f[3] != SizeCode(geometry_) || named[f[2]]) {
      wellFormed = false;
    } else {
      named[f[2]] = true;
    }
  }
  const int first = geometry_.SectorNumberAt(track, head, 1);
  // The old data goes in either case, also when the fields turn out not to fit.
  std::fill_n(disk.bytes.begin() + geometry_.OffsetOfSector(first), geometry_.SideBytes(),
              kFormatFiller);
  dirty_ = dirty_ || &disk == &simMedium_;
  if (!wellFormed) {
    disk.unformattedSides.insert(SideKey(track, head));
    return Status::kOk;
  }
  disk.unformattedSides.erase(SideKey(track, head));
  // A sector that cannot be written fails the format; it stays bad.
  for (int s = 0; s < geometry_.sectorsPerSide; ++s) {
    // Weak faults do not fail a format. The first bad sector's status is returned, though by then
    // the whole side is filled and counts as formatted.
    const auto it = plan_.sectors.find(first + s);
    if (it != plan_.sectors.end() && it->second.weakCount == 0 && it->second.failWrite)
      return it->second.status;
  }
  return Status::kOk;
}

}  // namespace sx::disk
