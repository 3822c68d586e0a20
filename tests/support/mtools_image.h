#pragma once
// A floppy image made and read by dosfstools and mtools in a temporary directory of its own:
// the layout and the files come from the real tools, and so does the list the tests compare
// against (mdir -/ for the paths, mcopy -s for the bytes, mshowfat for the clusters).
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sx::testing {

struct ToolRun {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// Runs a shell command; MTOOLS_SKIP_CHECK is set so mtools accept any geometry.
ToolRun RunShell(const std::string& command);

// The sectors (1..2880) `ddrescuelog -b512 -l<status>` lists in a map file.
std::set<int> Listed(const std::string& map, char status);
// Whether every named tool is found in PATH or the sbin directories.
bool ToolsInstalled(const std::vector<std::string>& tools);

class MtoolsImage {
 public:
  MtoolsImage();  // an empty directory; the image is made by Make
  ~MtoolsImage();
  MtoolsImage(const MtoolsImage&) = delete;
  MtoolsImage& operator=(const MtoolsImage&) = delete;

  // Runs `command` with {IMG} standing for the image's path and {DIR} for its directory; false
  // (with the output in `error`) when it fails.
  bool Run(const std::string& command, std::string* error = nullptr);
  // Writes a host file of `size` bytes (a pattern seeded by `seed`) under DIR and copies it to
  // the image's `target` ("::/DOCS/name.txt").
  bool Put(const std::string& target, std::size_t size, int seed);

  std::vector<std::uint8_t> Bytes() const;
  // Every path below the root as mdir -/ -a lists it, directories without their final '/',
  // in its order; directories as a set of their own.
  std::vector<std::string> ListedPaths(std::vector<std::string>* directories = nullptr);
  // Every file's bytes as mcopy -s gives them, by path ("/DOCS/name.txt").
  std::map<std::string, std::vector<std::uint8_t>> ExtractedFiles();
  // The clusters of one file in chain order, from mshowfat.
  std::vector<int> Clusters(const std::string& path);

  const std::string& Path() const { return image_; }

 private:
  std::filesystem::path dir_;
  std::string image_;
};

}  // namespace sx::testing
