#pragma once
// What the guest test programs share: the results channel (the guest's second serial port, as
// run_guest.py reads it: one line per event; `sync ACTION` waits for the host's "go"), the disk
// pattern the host writes, the checks of a transfer buffer, and the loop that runs the groups of
// cases named on the command line.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "disk/backends/backend.h"
#include "disk/bios.h"

namespace sx::guest {

class Channel {
 public:
  explicit Channel(const char* path) {
    fd_ = ::open(path, O_RDWR | O_NOCTTY);
    if (fd_ < 0) return;
    termios t{};
    if (tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~Channel() {
    if (fd_ >= 0) ::close(fd_);
  }
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool Ok() const { return fd_ >= 0; }
  void Say(const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
    tcdrain(fd_);
  }
  // Asks the host for a disk event and waits until it says it is done.
  void Sync(const std::string& action) {
    Say("sync " + action);
    std::string line;
    char c;
    while (::read(fd_, &c, 1) == 1) {
      if (c == '\n') {
        if (line == "go") return;
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
  }

 private:
  int fd_ = -1;
};

// The images the host makes: disk "first" has seed 1, disk "second" seed 2.
constexpr int kFirstDisk = 1;
constexpr int kSecondDisk = 2;

// Byte j of the sector with 0-based index s on the disk made with `seed`; the host's
// run_guest.py computes the same.
inline std::uint8_t DiskPattern(int seed, int s, int j) {
  return static_cast<std::uint8_t>((s * 131 + j + seed * 59) & 0xFF);
}

inline int SectorIndex(int track, int head, int sector) {
  return (track * 2 + head) * 18 + sector - 1;
}

inline disk::BiosRequest Request(int function, int track, int head, int sector, int count) {
  disk::BiosRequest request;
  request.function = function;
  request.track = track;
  request.head = head;
  request.sector = sector;
  request.count = count;
  return request;
}

inline std::string Hex(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02x", value);
  return text;
}

// A case's result: empty when passed, otherwise why it failed.
inline std::string Hex(disk::Status status) {
  return Hex(disk::ToNumber(status));
}

inline std::string Expect(disk::Status got, disk::Status expected, const std::string& what) {
  if (got == expected) return {};
  return what + ": status " + Hex(got) + ", expected " + Hex(expected);
}

// Empty when `count` sectors of `buffer` from sector `from` hold the pattern of `seed` for the
// sectors from (track, head, sector).
inline std::string Holds(std::span<const std::uint8_t> buffer, int from, int count, int seed,
                         int track, int head, int sector) {
  const int first = SectorIndex(track, head, sector);
  for (int i = 0; i < count; ++i) {
    for (int j = 0; j < disk::kGeometry1440.sectorBytes; ++j) {
      const std::uint8_t got =
          buffer[static_cast<std::size_t>(from + i) * disk::kGeometry1440.sectorBytes + j];
      if (got != DiskPattern(seed, first + i, j)) {
        return "sector index " + std::to_string(first + i) + " byte " + std::to_string(j) + " is " +
               Hex(got) + ", disk " + std::to_string(seed) + " holds " +
               Hex(DiskPattern(seed, first + i, j));
      }
    }
  }
  return {};
}

// Empty when `count` sectors of `buffer` from sector `from` hold only `value`.
inline std::string AllBytes(std::span<const std::uint8_t> buffer, int from, int count,
                            std::uint8_t value) {
  for (int i = from * disk::kGeometry1440.sectorBytes;
       i < (from + count) * disk::kGeometry1440.sectorBytes; ++i) {
    if (buffer[static_cast<std::size_t>(i)] != value) {
      return "buffer byte " + std::to_string(i) + " is " +
             Hex(buffer[static_cast<std::size_t>(i)]) + ", expected " + Hex(value);
    }
  }
  return {};
}

#define SX_CHECK(expr)                                      \
  do {                                                      \
    if (std::string why = (expr); !why.empty()) return why; \
  } while (0)

template <typename Bench>
struct NamedCase {
  const char* name;
  std::function<std::string(Bench&)> run;  // empty: passed; otherwise why it failed
};
template <typename Bench>
struct Group {
  const char* name;
  std::vector<NamedCase<Bench>> cases;
};

// Runs the cases of the groups named in `wanted`, reports `case GROUP.NAME ok|FAIL why` for each
// (and a FAIL for an unknown group); returns the number of failures.
template <typename Bench>
int RunGroups(Channel& channel, const std::vector<Group<Bench>>& groups,
              const std::vector<std::string>& wanted, Bench& bench) {
  int failed = 0;
  for (const std::string& name : wanted) {
    bool known = false;
    for (const Group<Bench>& group : groups) {
      if (name != group.name) continue;
      known = true;
      for (const NamedCase<Bench>& c : group.cases) {
        const std::string why = c.run(bench);
        channel.Say("case " + std::string(group.name) + "." + c.name +
                    (why.empty() ? " ok" : " FAIL " + why));
        if (!why.empty()) ++failed;
      }
    }
    if (!known) {
      channel.Say("case " + name + " FAIL no such group");
      ++failed;
    }
  }
  return failed;
}

// ---- Cases both drives run alike. A Bench has `buffer`, `Io(function, track, head, sector,
// count)`, `floppy` (the backend) and `channel`.

// The side the io group fills with kWriteFill; the host checks the image file afterwards.
constexpr int kFillTrack = 10;
constexpr std::uint8_t kWriteFill = 0x5A;

template <typename Bench>
std::string WriteAndReadBack(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), kWriteFill);
  SX_CHECK(
      Expect(b.Io(disk::bios::kWrite, kFillTrack, 0, 1, 18), disk::Status::kOk, "write a side"));
  std::fill(b.buffer.begin(), b.buffer.end(), 0);
  SX_CHECK(
      Expect(b.Io(disk::bios::kRead, kFillTrack, 0, 1, 18), disk::Status::kOk, "read it back"));
  SX_CHECK(AllBytes(b.buffer, 0, 18, kWriteFill));
  // Three sectors in the middle of a side; their neighbours keep the disk's bytes.
  std::fill(b.buffer.begin(), b.buffer.end(), 0xC3);
  SX_CHECK(Expect(b.Io(disk::bios::kWrite, 11, 1, 5, 3), disk::Status::kOk, "write three sectors"));
  SX_CHECK(Expect(b.Io(disk::bios::kRead, 11, 1, 1, 18), disk::Status::kOk, "read their side"));
  SX_CHECK(Holds(b.buffer, 0, 4, kFirstDisk, 11, 1, 1));
  SX_CHECK(AllBytes(b.buffer, 4, 3, 0xC3));
  return Holds(b.buffer, 7, 11, kFirstDisk, 11, 1, 8);
}

template <typename Bench>
std::string VerifyMovesNoData(Bench& b) {
  std::fill(b.buffer.begin(), b.buffer.end(), 0xAA);
  SX_CHECK(Expect(b.Io(disk::bios::kVerify, 5, 1, 1, 18), disk::Status::kOk, "verify 5/1"));
  return AllBytes(b.buffer, 0, 18, 0xAA);
}

template <typename Bench>
std::string ResetThenRead(Bench& b) {
  SX_CHECK(Expect(b.Io(disk::bios::kReset, 0, 0, 0, 0), disk::Status::kOk, "reset"));
  SX_CHECK(
      Expect(b.Io(disk::bios::kRead, 40, 0, 1, 18), disk::Status::kOk, "read after the reset"));
  return Holds(b.buffer, 0, 18, kFirstDisk, 40, 0, 1);
}

template <typename Bench>
std::string DriveState(Bench& b) {
  if (b.floppy->WriteProtected()) return "reports write protection";
  if (b.floppy->DiskChangeLine()) return "reports a disk change";
  return {};
}

template <typename Bench>
std::string Insert(Bench& b) {
  b.channel.Sync("insert second");
  SX_CHECK(Expect(b.Io(disk::bios::kRead, 0, 0, 1, 1), disk::Status::kDiskChanged, "first read"));
  SX_CHECK(Expect(b.Io(disk::bios::kRead, 0, 0, 1, 18), disk::Status::kOk, "second read"));
  SX_CHECK(Holds(b.buffer, 0, 18, kSecondDisk, 0, 0, 1));
  std::fill(b.buffer.begin(), b.buffer.end(), 0x11);
  SX_CHECK(
      Expect(b.Io(disk::bios::kWrite, 30, 1, 1, 1), disk::Status::kOk, "write on the new disk"));
  SX_CHECK(Expect(b.Io(disk::bios::kRead, 30, 1, 1, 2), disk::Status::kOk, "read back"));
  SX_CHECK(AllBytes(b.buffer, 0, 1, 0x11));
  return Holds(b.buffer, 1, 1, kSecondDisk, 30, 1, 2);
}

}  // namespace sx::guest
