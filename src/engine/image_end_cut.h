#pragma once
// After a load of an image shorter than the disk: the disk holds the image's sectors (zeros
// where track 0 went past the image's end) and nothing it knows of beyond them. Directory
// entries whose chains leave those sectors are cut to what the disk holds (see disk/chain_cut):
// the rewritten directory sectors are written, and the map's FAT (written after by the load)
// and the memory copy take the change.
#include "disk/image_file.h"

namespace sx::engine {

struct Session;

// The map's layout is the image's. The device must be open; a directory sector whose write
// fails adds its side to the sides not written.
void CutChainsAtImageEnd(Session& session, const disk::ImageFile& file, int imageSectors);

}  // namespace sx::engine
