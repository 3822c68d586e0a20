#pragma once
// The results channel of a guest test program (the guest's second serial port), as
// run_guest.py reads it: one line per event; `sync ACTION` waits for the host's "go".
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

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

}  // namespace sx::guest
