#pragma once
// RECOVER, load: writes a saved image file back onto the disk, one whole track side per write,
// and takes the image's FAT entries over into the disk's FAT. Asks before writing over a disk
// that holds data and refuses files that are not saved images, have an impossible size, are
// longer than the range up to END, or would put data onto sectors the disk has marked bad.

#include <cstdint>
#include <optional>
#include <string>

#include "disk/disk_format.h"
#include "disk/image_kind.h"
#include "engine/outcome.h"

namespace sx::engine {

struct Session;

// What the file at SavedFileName is: a saved image, or a raw disk image with no header (the
// terminal's `load X.img`, the window's for a name ending in .img). The disk layer's kinds.
using ImageKind = disk::ImageKind;

// Started by the RECOVER dispatcher with ActiveOperation = 3 and the slider's start on track 1;
// the dispatcher reloads the disk afterwards. Refused when the file is refused or the user
// declines; failed on a read error in the file, when sides or the FAT could not be written, on
// a disk change, and at once (nothing more written, no FAT, the side not recorded) when the
// drive refuses a write as write-protected ("The disk is write-protected."); stopped by STOP;
// done only when the whole image is on the disk. The image's map file (IMAGE.map) says which
// sectors it holds as read; without one every sector counts as read, and a note says so.
// An image goes only onto a disk of its own format: refused first, nothing asked or written,
// when it holds a disk of another one.
Outcome LoadImageToDisk(Session& session, ImageKind kind = ImageKind::kSaved);

// The format of the disk the image at `path` holds — a raw image's size is a format's, a saved
// image holds a 1.44 MB disk — when that is not the format of a disk of `disk`; nothing when it
// is, or when a raw image is no format's size (a short image, loaded as far as it goes).
std::optional<disk::DiskFormat> OtherFormatOfImage(const std::string& path, ImageKind kind,
                                                   const disk::Geometry& disk);
// "The image is a 720 KB disk; the disk in the drive is 1.44 MB."
std::string OtherFormatText(disk::DiskFormat image, const disk::Geometry& disk);

extern const char* const kLoadDataOnDiskText;
extern const char* const kNotSavedWithSectorixText;
extern const char* const kCannotReadFileText;
extern const char* const kSizeNotSectorsText;
extern const char* const kSizeBeyondEndText;
extern const char* const kBadWhereDataText;  // followed by the sector number and ")"

}  // namespace sx::engine
