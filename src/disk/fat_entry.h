#pragma once
// FAT12 entry values and what an entry says of its cluster.

namespace sx::disk {

constexpr int kFreeEntry = 0;
constexpr int kFirstBadEntry = 0xFF0;  // 0xFF0..0xFF7 reserved or bad
constexpr int kLastBadEntry = 0xFF7;   // also the mark written for a bad cluster
constexpr int kFirstEndEntry = 0xFF8;  // 0xFF8..0xFFF end of chain
constexpr int kEndOfChain = 0xFFF;     // the end mark written for a chain's last cluster

constexpr bool IsBadEntry(int entry) {
  return entry >= kFirstBadEntry && entry <= kLastBadEntry;
}

}  // namespace sx::disk
