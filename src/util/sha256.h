#pragma once
// SHA-256 through the nettle library: bytes fed in pieces, the digest as 64 lower-case hex
// digits, as sha256sum prints it.
#include <cstdint>
#include <span>
#include <string>

#include <nettle/sha2.h>

namespace sx::util {

class Sha256 {
 public:
  Sha256();
  void Add(std::span<const std::uint8_t> bytes);
  // The digest of everything added; the hash starts anew after it.
  std::string HexDigest();

 private:
  sha256_ctx context_;
};

// The SHA-256 of a file's bytes, as `sha256sum FILE` prints it; empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace sx::util
