/*
 * Reads and writes disk images in a file, either behind a padded magic and one end byte or raw
 * from byte 0. Creating or opening a file sets the descriptor, the byte where the disk's data
 * starts and the place of the next sequential transfer; the sequential calls advance that place,
 * while those given an offset or sector number leave it alone. File data moves by explicit
 * offsets, so the descriptor's own file position plays no part. The geometry supplies the sector
 * size and has to be set before the transfers that depend on it.
 */
#include "disk/image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "disk/fat.h"

namespace sx::disk {

namespace {

// With 18 sectors a side the accepted counts are 1, 3, 9 and 18.
bool ValidAppendCount(const Geometry& g, int count) {
  return count == 1 || count == 3 || count == g.sectorsPerSide / 2 || count == g.sectorsPerSide;
}

// The magic padded with spaces (or cut) to the header length.
std::string PaddedMagic(const std::string& magic, int headerLength) {
  // A negative length counts as 0 and gives an empty text, since the cast to an unsigned size
  // would otherwise ask for a huge string.
  std::string text = magic;
  text.resize(static_cast<std::size_t>(std::max(headerLength, 0)), ' ');
  return text;
}

// Repeats pwrite until everything is out, because one call may write only part of the block or be
// interrupted by a signal. Returns the bytes written; a count below `length` is the only sign of
// an error.
long long WriteFully(int fd, const std::uint8_t* data, std::size_t length, std::int64_t at) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t put = pwrite(fd, data + done, length - done, static_cast<off_t>(at + done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  return static_cast<long long>(done);
}

// The reading counterpart of WriteFully: a pread result of 0 means the end of the file and ends
// the loop, so a short count covers both a file that ends early and a read error.
long long ReadFully(int fd, std::uint8_t* data, std::size_t length, std::int64_t at) {
  std::size_t done = 0;
  while (done < length) {
    const ssize_t got = pread(fd, data + done, length - done, static_cast<off_t>(at + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

}  // namespace

ImageFile::~ImageFile() {
  CloseImageFile();
}

int ImageFile::CreateImageFile(const std::string& path, const std::string& magic,
                               int headerLength) {
  CloseImageFile();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  const std::vector<std::uint8_t> header = ImageHeader(magic, headerLength);
  // The descriptor stays local until the header is written whole; on failure fd_ is still -1 from
  // CloseImageFile, so later calls see no open file.
  if (WriteFully(fd, header.data(), header.size(), 0) != static_cast<long long>(header.size())) {
    close(fd);
    return -1;
  }
  fd_ = fd;
  dataStart_ = headerLength + 1;
  position_ = dataStart_;
  return 0;
}

int ImageFile::CreateRawImageFile(const std::string& path, std::int64_t firstByte,
                                  std::int64_t diskBytes) {
  CloseImageFile();
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  // The file was just cut to nothing, so this extends it to the full disk size and the bytes not
  // written later read as zeros.
  if (ftruncate(fd, static_cast<off_t>(diskBytes)) != 0) {
    close(fd);
    return -1;
  }
  fd_ = fd;
  dataStart_ = 0;
  position_ = firstByte;
  return 0;
}

bool ImageFile::WriteImageSectors(std::span<const std::uint8_t> buffer, int count) {
  if (fd_ < 0 || !ValidAppendCount(geometry_, count)) return false;
  const std::size_t length = static_cast<std::size_t>(count) * std::size_t(geometry_.sectorBytes);
  const long long done = WriteFully(fd_, buffer.data(), length, position_);
  // The place moves by what was really written, also after a short write, so it stays right behind
  // the last byte that reached the file.
  position_ += done;
  return done == static_cast<long long>(length);
}

bool ImageFile::WriteImageSectorsAt(std::span<const std::uint8_t> buffer, int count,
                                    std::int64_t offset) {
  if (fd_ < 0 || count < 1 || count > geometry_.sectorsPerSide || offset < 0) return false;
  const std::size_t length = static_cast<std::size_t>(count) * std::size_t(geometry_.sectorBytes);
  // Checked before writing, as WriteFully takes a bare pointer and would read past the end of a
  // shorter span.
  if (buffer.size() < length) return false;
  return WriteFully(fd_, buffer.data(), length, offset) == static_cast<long long>(length);
}

std::vector<std::uint8_t> ImageHeader(const std::string& magic, int headerLength) {
  const std::string padded = PaddedMagic(magic, headerLength);
  std::vector<std::uint8_t> header(padded.begin(), padded.end());
  // The end byte comes after the padded length: a header length of 30 gives 31 bytes, which is why
  // the data starts at headerLength + 1.
  header.push_back(kImageEndOfText);
  return header;
}

bool HasImageMagic(std::span<const std::uint8_t> file) {
  const std::string expected = PaddedMagic(kImageMagic, kImageHeaderLength);
  // The size test has to come first, because std::equal reads as many bytes from the file as the
  // magic has.
  return file.size() >= expected.size() &&
         std::equal(expected.begin(), expected.end(), file.begin(),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

std::int64_t DiskDataStartOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::vector<std::uint8_t> start(static_cast<std::size_t>(kImageHeaderLength));
  const ssize_t got = pread(fd, start.data(), start.size(), 0);
  close(fd);
  // A file too short to hold the magic counts as raw, like one without it.
  if (got != static_cast<ssize_t>(start.size())) return 0;
  return HasImageMagic(start) ? kImageDataStart : 0;
}

int ImageFile::OpenImageFile(const std::string& path, const std::string& magic, int headerLength) {
  CloseImageFile();
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return -1;
  struct stat st {};
  // Only regular files with contents pass; a directory or device node is refused here, though open
  // may accept it.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return -1;
  const std::string expected = PaddedMagic(magic, headerLength);
  std::vector<std::uint8_t> header(expected.size());
  const long long got = ReadFully(fd_, header.data(), header.size(), 0);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // A file shorter than the magic differs at its first missing byte.
    if (static_cast<long long>(i) >= got || header[i] != static_cast<std::uint8_t>(expected[i]))
      return -2;
  }
  dataStart_ = headerLength + 1;
  position_ = dataStart_;
  return 0;
}

int ImageFile::OpenRawImageFile(const std::string& path) {
  CloseImageFile();
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return -1;
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) return -1;
  dataStart_ = 0;
  position_ = 0;
  return 0;
}

std::int64_t ImageFile::Length() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

// Each limit is tested only when positive, so 0 switches it off. With a header of 31 and a unit of
// 512, a length of 1,474,591 passes: less the header it is 1,474,560, or 2880 units.
bool ImageFile::CheckImageSize(std::int64_t headerLength, std::int64_t unit,
                               std::int64_t maximumLength) const {
  const std::int64_t length = Length();
  if (length < 0) return false;
  if (maximumLength > 0 && length > maximumLength) return false;
  if (unit > 0 && (length - headerLength) % unit != 0) return false;
  return true;
}

bool ImageFile::ReadImageFat(std::span<std::uint8_t> buffer, PerSector<int>& fat) {
  // The FAT is taken to follow the boot sector directly: byte 31 + 512 = 543 of a saved image. The
  // buffer must hold kFatBytes, as the fill and the unpacking below cover that whole range.
  position_ = dataStart_ + geometry_.sectorBytes;
  const long long got = fd_ < 0 ? 0 : ReadFully(fd_, buffer.data(), kFatBytes, position_);
  // A FAT the file does not hold in full is taken as free entries, never as stale bytes.
  std::fill(buffer.begin() + std::max<long long>(got, 0), buffer.begin() + kFatBytes, 0);
  UnpackFat(std::span<const std::uint8_t, kFatBytes>(buffer.data(), kFatBytes), fat);
  position_ = dataStart_;
  return got == kFatBytes;
}

std::optional<Layout> ImageFile::ReadImageLayout(std::span<std::uint8_t> buffer, std::string* why) {
  const std::size_t sectorBytes = std::size_t(geometry_.sectorBytes);
  const long long got = fd_ < 0 ? 0 : ReadFully(fd_, buffer.data(), sectorBytes, dataStart_);
  // Set before the result is examined, so the next sequential read starts at sector 1 even after a
  // failure.
  position_ = dataStart_;
  if (got != static_cast<long long>(sectorBytes)) {
    if (why) *why = kBootSectorNotInImage;
    return std::nullopt;
  }
  return ReadLayout(std::span(buffer).first(sectorBytes), geometry_, why);
}

bool ImageFile::ReadImageFat(std::span<std::uint8_t> buffer, const Layout& layout,
                             PerSector<int>& fat) {
  // Here the layout places the FAT: if its first sector is 2, the offset is 512 bytes past the
  // data start.
  const std::int64_t at = dataStart_ + geometry_.OffsetOfSector(layout.FirstFatSector(0));
  const long long want = std::int64_t{layout.FatSectorsInUse()} * geometry_.sectorBytes;
  const long long got =
      fd_ < 0 ? 0 : ReadFully(fd_, buffer.data(), static_cast<std::size_t>(want), at);
  // Clears up to kFatBytes, beyond the sectors in use as well, since the unpacking is handed a
  // span of that fixed size and must not see the buffer's earlier contents.
  std::fill(buffer.begin() + std::max<long long>(got, 0), buffer.begin() + kFatBytes, 0);
  UnpackFat(std::span<const std::uint8_t, kFatBytes>(buffer.data(), kFatBytes), layout, fat);
  position_ = dataStart_;
  return got == want;
}

bool ImageFile::ReadImageSectors(std::span<std::uint8_t> buffer, int count) {
  if (fd_ < 0 || count < 0) return false;
  // The read never runs past the buffer, and success is judged against this limited length.
  const std::size_t length = std::min<std::size_t>(
      static_cast<std::size_t>(count) * std::size_t(geometry_.sectorBytes), buffer.size());
  const long long got = ReadFully(fd_, buffer.data(), length, position_);
  position_ += got;
  return got == static_cast<long long>(length);
}

bool ImageFile::ReadImageSectorAt(std::span<std::uint8_t> out, int n) const {
  if (fd_ < 0 || n < 1) return false;
  // A smaller `out` receives just the start of the sector.
  const std::size_t length = std::min(out.size(), std::size_t(geometry_.sectorBytes));
  const std::int64_t at = dataStart_ + geometry_.OffsetOfSector(n);
  return ReadFully(fd_, out.data(), length, at) == static_cast<long long>(length);
}

bool ImageFile::SyncImageFile() {
  return fd_ >= 0 && fsync(fd_) == 0;
}

// May be called repeatedly: fd_ at -1 marks the file closed, and the create and open calls rely on
// this to drop any earlier file first.
void ImageFile::CloseImageFile() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace sx::disk
