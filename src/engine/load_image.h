#pragma once
// RECOVER, load: writes a saved image file back onto the disk, one whole track side per write,
// and takes the image's FAT entries over into the disk's FAT. Asks before writing over a disk
// that holds data and refuses files that are not saved images, have an impossible size, are
// longer than the range up to END, or would put data onto sectors the disk has marked bad.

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
Outcome LoadImageToDisk(Session& session, ImageKind kind = ImageKind::kSaved);

extern const char* const kLoadDataOnDiskText;
extern const char* const kNotSavedWithSectorixText;
extern const char* const kCannotReadFileText;
extern const char* const kSizeNotSectorsText;
extern const char* const kSizeBeyondEndText;
extern const char* const kBadWhereDataText;  // followed by the sector number and ")"

}  // namespace sx::engine
