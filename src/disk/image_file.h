#pragma once
// The saved image file: a 30-byte magic ("SCTRX-Saved Disk Image" and eight spaces), the byte
// 1A, then whole sectors from sector 1 on (a disk of kImageGeometry). One ImageFile is one open
// file (closed by its destructor); appends and reads are sequential from where the previous call
// left off.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "disk/layout.h"
#include "disk/sector_map.h"

namespace sx::disk {

constexpr const char* kImageMagic = "SCTRX-Saved Disk Image";
constexpr int kImageHeaderLength = 30;
constexpr int kImageDataStart = 31;  // header length + the 1A byte
constexpr std::uint8_t kImageEndOfText = 0x1A;
constexpr std::int64_t kFullImageBytes = kImageDataStart + kImageGeometry.Bytes();

// The header a saved image starts with: the magic padded with spaces to the header length,
// then the byte 1A.
std::vector<std::uint8_t> ImageHeader(const std::string& magic = kImageMagic,
                                      int headerLength = kImageHeaderLength);

// The file's first bytes are the saved image's magic, padded with spaces to the header length
// (the byte after it is not tested), as OpenImageFile tests it.
bool HasImageMagic(std::span<const std::uint8_t> file);
// Where the disk's first sector lies in the file at `path`: kImageDataStart when the file begins
// with the saved image's magic, else 0 (a raw image, or a file that cannot be read).
std::int64_t DiskDataStartOf(const std::string& path);

class ImageFile {
 public:
  ImageFile() = default;
  ~ImageFile();
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  // Creates (replaces) the file and writes the header: 0 ok, -1 error. On -1 the file is closed
  // and later appends write nothing.
  int CreateImageFile(const std::string& path, const std::string& magic = kImageMagic,
                      int headerLength = kImageHeaderLength);
  // Creates (replaces) a raw image of the whole disk instead: no header, `diskBytes` long from
  // the start (zeros until written), the appends going from byte `firstByte` on. 0 ok, -1 error.
  int CreateRawImageFile(const std::string& path, std::int64_t firstByte, std::int64_t diskBytes);
  // Appends the first count sectors of SectorBuffer; count must be a transfer's length (a side,
  // half a side, 3 or 1; any other count writes nothing and returns false). False when the block
  // could not be written whole.
  bool WriteImageSectors(std::span<const std::uint8_t> buffer, int count);
  // Writes the first count x 512 bytes of `buffer` (1 to 18 sectors) at byte `offset` of the
  // file, the appends' place unchanged. False when they could not be written whole.
  bool WriteImageSectorsAt(std::span<const std::uint8_t> buffer, int count, std::int64_t offset);

  // Opens an existing file and tests its magic: 0 ok, -1 cannot be read or empty, -2 the magic
  // differs (the byte at offset 30 is not tested).
  int OpenImageFile(const std::string& path, const std::string& magic = kImageMagic,
                    int headerLength = kImageHeaderLength);
  // Opens a raw disk image: no header, sector 1 at byte 0; 0 ok, -1 cannot be read or empty.
  // Every call below then works on it as on a saved image.
  int OpenRawImageFile(const std::string& path);
  // False when maximumLength > 0 and the length exceeds it, or unit > 0 and
  // (length - headerLength) is not a multiple of unit.
  bool CheckImageSize(std::int64_t headerLength, std::int64_t unit,
                      std::int64_t maximumLength) const;
  // The saved disk's FAT (file sectors 2..10) unpacked like SectorFat, entries 1..33 the area
  // codes; leaves the position at the first sector. Read through SectorBuffer bytes 0..4607.
  // False when the file holds fewer than ten sectors: the entries not in the file are then 0.
  bool ReadImageFat(std::span<std::uint8_t> buffer, PerSector<int>& fat);
  // The layout the saved disk's boot sector (file sector 1) declares; none when it declares no
  // FAT12 layout the program knows or the file does not hold it, and then `why` (when given)
  // says which (ReadLayout's reason, or kBootSectorNotInImage). Read through SectorBuffer;
  // leaves the position at the first sector.
  std::optional<Layout> ReadImageLayout(std::span<std::uint8_t> buffer, std::string* why = nullptr);
  // The saved disk's first FAT in `layout` (file sectors from layout.FirstFatSector(0), the
  // sectors in use) unpacked like SectorFat in that layout; leaves the position at the first
  // sector. False when the file does not hold it whole: the entries not in the file are 0.
  bool ReadImageFat(std::span<std::uint8_t> buffer, const Layout& layout, PerSector<int>& fat);
  // Reads the next count sectors into SectorBuffer from byte 0. A short read stops there
  // (the rest keeps its contents) and returns false.
  bool ReadImageSectors(std::span<std::uint8_t> buffer, int count);

  // Sector n (1 = the first after the header) into `out`, wherever the sequential position
  // is (it stays where it was). False when the file does not hold the whole sector.
  bool ReadImageSectorAt(std::span<std::uint8_t> out, int n) const;

  // Flushes what was appended to the storage device; false when it could not be.
  bool SyncImageFile();
  void CloseImageFile();

  bool IsOpen() const { return fd_ >= 0; }
  // The geometry of the disk the image holds: the image files' disk unless the disk in the drive
  // is set before the file is opened or created.
  const Geometry& DiskGeometry() const { return geometry_; }
  void SetDiskGeometry(const Geometry& geometry) { geometry_ = geometry; }
  std::int64_t Length() const;  // current length of the open file, -1 when closed
  int ImageDataStart() const { return dataStart_; }

 private:
  int fd_ = -1;
  Geometry geometry_ = kImageGeometry;
  int dataStart_ = kImageDataStart;
  std::int64_t position_ = 0;
};

}  // namespace sx::disk
