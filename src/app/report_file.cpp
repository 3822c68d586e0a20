/*
 * Puts a run's JSON report where the user asked and describes the image files that report names.
 * The descriptor chosen when the report is opened decides the way out: -1 sends the text through
 * the given stream, another value writes it directly. Image entries start without a hash and as
 * not complete; measuring fills both in from the disk, so it belongs after the image and its map
 * file are written.
 */
#include "app/report_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "disk/map_file.h"
#include "util/sha256.h"

namespace sx::batch {

std::unique_ptr<ReportFile> ReportFile::Open(const std::string& path, std::FILE* standardOutput,
                                             std::string& error) {
  if (path == "-") return std::unique_ptr<ReportFile>(new ReportFile(path, -1, standardOutput));
  // A pipe (a shell's process substitution) or a terminal takes the report as well as a file.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0644);
  if (fd < 0) {
    error = "cannot write the report " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<ReportFile>(new ReportFile(path, fd, standardOutput));
}

bool ReportFile::Write(const Report& report) {
  const std::string json = ReportJson(report);
  if (ToStandardOutput()) {
    const bool written = std::fputs(json.c_str(), standardOutput_) >= 0;
    return std::fflush(standardOutput_) == 0 && written;
  }
  struct stat st {};
  // Pipes and terminals cannot be cut or rewound, so this is for regular files alone. The rewind
  // matters on a second call, which would otherwise write past the new end and leave a gap of
  // zeros.
  if (fstat(fd_.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
      (ftruncate(fd_.Get(), 0) != 0 || lseek(fd_.Get(), 0, SEEK_SET) != 0))
    return false;
  for (std::size_t done = 0; done < json.size();) {
    const ssize_t n = write(fd_.Get(), json.data() + done, json.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure, since repeating it might never end.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

const char* ImageKindName(disk::ImageKind kind) {
  return kind == disk::ImageKind::kRaw ? "raw" : "sav";
}

ImageFileReport WrittenImage(const std::string& path, disk::ImageKind kind) {
  return {path, disk::MapFilePath(path), ImageKindName(kind), "", false};
}

void MeasureWrittenImage(ImageFileReport& image) {
  image.sha256 = util::FileSha256(image.path);
  const disk::MapFileContents map =
      image.mapFile ? disk::ReadMapFile(*image.mapFile) : disk::MapFileContents{};
  image.complete = !image.sha256.empty() && map.result == disk::MapRead::kRead &&
                   disk::CountStates(map.states).read == map.states.Sectors();
}

ImageFileReport ReadImage(const std::string& path, disk::ImageKind kind) {
  std::error_code ec;
  const std::string map = disk::MapFilePath(path);
  return {path, std::filesystem::exists(map, ec) ? std::optional<std::string>(map) : std::nullopt,
          ImageKindName(kind), "", false};
}

}  // namespace sx::batch
