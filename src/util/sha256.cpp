/*
 * Hashes bytes in pieces through one nettle context, so a file passes through a fixed 64 KiB
 * buffer whatever its size.
 */
#include "util/sha256.h"

#include <array>
#include <fstream>

namespace sx::util {

Sha256::Sha256() {
  sha256_init(&context_);
}

void Sha256::Add(std::span<const std::uint8_t> bytes) {
  sha256_update(&context_, bytes.size(), bytes.data());
}

std::string Sha256::HexDigest() {
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&context_, digest.size(), digest.data());
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : digest) {
    // High nibble first: 0x3A becomes "3a".
    text += kHex[b >> 4];
    text += kHex[b & 0x0F];
  }
  return text;
}

std::string FileSha256(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  Sha256 hash;
  std::array<char, 64 * 1024> buffer{};
  while (in) {
    in.read(buffer.data(), buffer.size());
    // The last read may fall short, so gcount gives the length to hash.
    const auto got = static_cast<std::size_t>(in.gcount());
    hash.Add({reinterpret_cast<const std::uint8_t*>(buffer.data()), got});
  }
  // Reaching the end also sets the fail bit; bad() singles out a read error.
  if (in.bad()) return {};
  return hash.HexDigest();
}

}  // namespace sx::util
