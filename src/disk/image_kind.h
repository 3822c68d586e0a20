#pragma once
// Which kind of image a file name asks for: a raw image (the disk's bytes, nothing else, as
// dd, mtools, QEMU and emulators take it) or a saved image (the program's own header first).
#include <string>

namespace sx::disk {

enum class ImageKind { kRaw, kSaved };

// The kind a name says: ".sav" a saved image, ".img" a raw one (either in any case); any other
// name the front end's own choice `otherwise` (the terminal commands: raw; the window, whose
// default is SCTRX.SAV: saved).
ImageKind ImageKindOfName(const std::string& path, ImageKind otherwise);

}  // namespace sx::disk
