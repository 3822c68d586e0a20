#pragma once
// Where `--json FILE|-` writes the report. The file is opened (made when missing, nothing cut)
// before the command touches a drive or an image, so a path that cannot be written ends the
// command at once; the report is written whole at the end, whatever the outcome. "-" is the
// standard output.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/batch_report.h"
#include "disk/image_kind.h"
#include "util/file_descriptor.h"

namespace sx::batch {

class ReportFile {
 public:
  // The report file at `path`, or nothing with the reason in `error`.
  static std::unique_ptr<ReportFile> Open(const std::string& path, std::FILE* standardOutput,
                                          std::string& error);

  // The report goes to the standard output (the summary then goes to standard error).
  bool ToStandardOutput() const { return fd_.Get() < 0; }
  const std::string& Path() const { return path_; }
  // The report as JSON in place of what the file held. False when it could not be written whole.
  bool Write(const Report& report);

 private:
  ReportFile(std::string path, int fd, std::FILE* standardOutput)
      : path_(std::move(path)), fd_(fd), standardOutput_(standardOutput) {}

  std::string path_;
  util::FileDescriptor fd_;  // none for the standard output
  std::FILE* standardOutput_;
};

// "raw" or "sav", as the report names an image's kind.
const char* ImageKindName(disk::ImageKind kind);
// OUT, which a command writes, named with its map file; MeasureWrittenImage fills in the rest.
ImageFileReport WrittenImage(const std::string& path, disk::ImageKind kind);
// OUT as it stands at the end: the SHA-256 of its bytes (empty when it is not there) and
// whether its map file calls every sector of the disk read.
void MeasureWrittenImage(ImageFileReport& image);
// An image a command reads, with its map file when one is beside it.
ImageFileReport ReadImage(const std::string& path, disk::ImageKind kind);

}  // namespace sx::batch
