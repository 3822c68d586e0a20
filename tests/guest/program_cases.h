#pragma once
// Cases both guests share that run the whole program (the static headless sectorix in /bin) on
// the drive from its terminal commands: scan, save and load of the disk in the drive,
// with snapshots of the disk image for the host's checks (fsck.fat, mtools, cmp). The Bench
// gives the device's name, the results channel and the backend it holds (closed first: the
// program opens the drive exclusively).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "guest_support.h"

namespace sx::guest {

inline constexpr const char* kSectorixProgram = "/bin/sectorix_guest";

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs sectorix with `args`; its output goes to /tmp/NAME.out. Empty when it exited with 0,
// else why not, with what it said.
inline std::string RunSectorix(const std::string& name, const std::vector<std::string>& args) {
  ::mkdir("/tmp", 0755);
  const std::string out = "/tmp/" + name + ".out";
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    std::vector<char*> argv{const_cast<char*>(kSectorixProgram)};
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(kSectorixProgram, argv.data());
    ::_exit(127);
  }
  if (pid < 0) return "cannot start sectorix";
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return "waitpid failed";
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  return name + ": sectorix ended with status " + std::to_string(status) + ": " + ReadText(out);
}

inline std::string Mentions(const std::string& text, const std::string& part,
                            const std::string& what) {
  if (text.find(part) != std::string::npos) return {};
  return what + " does not say \"" + part + "\": " + text;
}

inline constexpr const char* kSavedImage = "/tmp/saved.img";
inline constexpr long kDiskBytes720 = 737280;

// The disk as it is before anything ran, for the host's comparisons; a scan reads it whole and
// names its format.
template <typename Bench>
std::string ScanOf720(Bench& b, const std::string& image) {
  b.floppy->Close();
  b.channel.Sync("snapshot " + image + " original");
  SX_CHECK(RunSectorix("scan", {"scan", b.device, "--json", "/tmp/scan.json"}));
  const std::string report = ReadText("/tmp/scan.json");
  b.channel.Say("info scan: " + ReadText("/tmp/scan.out"));
  return Mentions(report, "720 KB", "the scan's report");
}

template <typename Bench>
std::string SaveOf720(Bench& b) {
  SX_CHECK(RunSectorix("save", {"save", b.device, kSavedImage}));
  struct stat st {};
  if (::stat(kSavedImage, &st) != 0) return "no saved image";
  if (st.st_size != kDiskBytes720)
    return "the saved image has " + std::to_string(st.st_size) + " bytes";
  return {};
}

// The saved image written back: the host compares the disk with the snapshot of the original.
template <typename Bench>
std::string LoadOf720(Bench& b, const std::string& image) {
  SX_CHECK(RunSectorix("load", {"load", kSavedImage, b.device, "-y"}));
  b.channel.Sync("snapshot " + image + " loaded");
  return {};
}

}  // namespace sx::guest
