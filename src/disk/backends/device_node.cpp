/*
 * Looks up a device node through stat, the mount table and the group file, and words the advice
 * for the user. FindMountPoint compares device numbers, not names, and takes the table as text, so
 * the caller passes in what ReadMountTable returned. Nothing is kept between calls. A failed
 * lookup gives an empty string or a negative errno, and BusyMessage and PermissionMessage accept
 * the empty string as "unknown".
 */
#include "disk/backends/device_node.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

namespace sx::disk::device_node {

std::string ReadMountTable() {
  std::ifstream in("/proc/self/mounts");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// `device` is written only on success. stat follows symbolic links, so a link to the node yields
// the node's own number.
int BlockDeviceNumber(const std::string& path, dev_t& device) {
  struct stat info {};
  if (::stat(path.c_str(), &info) < 0) return -errno;
  if (!S_ISBLK(info.st_mode)) return -ENOTBLK;
  device = info.st_rdev;
  return 0;
}

std::string GroupOwner(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) < 0) return {};
  std::ifstream groups("/etc/group");
  std::string line;
  const std::string gid = std::to_string(info.st_gid);
  // Lines read name:password:id:members; the id is compared as text and the first match wins.
  while (std::getline(groups, line)) {
    std::istringstream fields(line);
    std::string name, password, id;
    if (std::getline(fields, name, ':') && std::getline(fields, password, ':') &&
        std::getline(fields, id, ':') && id == gid) {
      return name;
    }
  }
  return {};
}

std::string UnescapeMountField(const std::string& field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    // A backslash without three octal digits after it is copied as it stands; \040 becomes
    // character 32, a blank.
    if (field[i] == '\\' && i + 3 < field.size() &&
        std::all_of(field.begin() + static_cast<long>(i) + 1,
                    field.begin() + static_cast<long>(i) + 4,
                    [](char c) { return c >= '0' && c <= '7'; })) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

std::string FindMountPoint(const std::string& path, const std::string& mountTable,
                           const std::function<int(const std::string&, dev_t&)>& deviceNumber) {
  dev_t ours{};
  if (deviceNumber(path, ours) < 0) return {};
  std::istringstream table(mountTable);
  std::string line;
  while (std::getline(table, line)) {
    // Splits before unescaping, since a decoded blank would cut a field in two.
    std::istringstream fields(line);
    std::string source, target;
    if (!(fields >> source >> target)) continue;
    source = UnescapeMountField(source);
    // Sources such as proc or tmpfs are not paths and have no node to compare.
    if (source.empty() || source[0] != '/') continue;
    dev_t theirs{};
    if (deviceNumber(source, theirs) == 0 && theirs == ours) return UnescapeMountField(target);
  }
  return {};
}

std::string MountedMessage(const std::string& path, const std::string& where) {
  const bool blanks = where.find_first_of(" \t") != std::string::npos;
  const std::string argument = blanks ? "\"" + where + "\"" : where;
  return path + " is mounted on " + where + ".\nUnmount it first (umount " + argument + ").";
}

std::string BusyMessage(const std::string& path, const std::string& where) {
  if (!where.empty()) return MountedMessage(path, where);
  return path + " is in use by another program.\nClose that program and start again.";
}

std::string PermissionMessage(const std::string& path, const std::string& owningGroup,
                              const std::string& usualGroups) {
  // Root counts as no usable group. `usualGroups` brings its own quotes, while `owningGroup` gets
  // them here.
  const std::string join = owningGroup.empty() || owningGroup == "root"
                               ? "Join the group " + usualGroups
                               : "Join the group \"" + owningGroup + "\"";
  return "Cannot open " + path + ": permission denied.\n" + join +
         " and log in again, or ask your administrator.";
}

}  // namespace sx::disk::device_node
