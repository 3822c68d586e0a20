#pragma once
// What the real drive backends ask the system about their device node — the mount table, the
// block device number, the owning group — and the mount-point search with its advice, shared by
// LinuxFloppy and UsbFloppy.
#include <sys/types.h>

#include <functional>
#include <string>

namespace sx::disk::device_node {

// The text of /proc/self/mounts.
std::string ReadMountTable();
// The device number of a block device node: 0, or −errno (−ENOTBLK for another kind of file).
int BlockDeviceNumber(const std::string& path, dev_t& device);
// The name of the group owning the node, from /etc/group (the name service does not work in a
// static program); empty when unknown.
std::string GroupOwner(const std::string& path);

// Mount table fields escape blanks and backslashes as \ooo.
std::string UnescapeMountField(const std::string& field);
// Where the device `path` is mounted according to `mountTable`, also under another device name;
// empty when it is not. `deviceNumber` is BlockDeviceNumber or a test's stand-in.
std::string FindMountPoint(const std::string& path, const std::string& mountTable,
                           const std::function<int(const std::string&, dev_t&)>& deviceNumber);
// What to do about a mounted drive; a mount point with blanks is quoted for the shell.
std::string MountedMessage(const std::string& path, const std::string& where);
// A drive that is busy: mounted on `where` (MountedMessage), or else in use by a program.
std::string BusyMessage(const std::string& path, const std::string& where);
// Permission denied: join the group owning the node, or (when that is unknown or root) one of
// `usualGroups` (e.g. "\"floppy\" or \"disk\"").
std::string PermissionMessage(const std::string& path, const std::string& owningGroup,
                              const std::string& usualGroups);

}  // namespace sx::disk::device_node
