#pragma once
// Whether two paths name one file: the same device and inode, so hard and symbolic links
// count. False when either cannot be looked at (a file not there yet).
#include <string>

namespace sx::util {

bool SameFile(const std::string& a, const std::string& b);

}  // namespace sx::util
