// The FIFO's reading end, read with poll so that no writer yet and the writer's close are told
// apart.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "testing/fifo_reader.h"
#include "testing/program_run.h"
#include "testing/temp_dir.h"

namespace kvr::testing {

FifoReader::FifoReader(const std::string& p, double give_up_seconds)
    : path(p), give_up_seconds_(give_up_seconds) {
  // mkfifo fails when the path already exists, so whatever is there goes first.
  unlink(path.c_str());
  EXPECT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
  // With O_NONBLOCK, opening the reading end returns at once even though no writer has the FIFO
  // open yet.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  EXPECT_GE(fd_, 0) << path;
}

FifoReader::~FifoReader() {
  if (fd_ >= 0) close(fd_);
}

// The deadline is set once and covers the whole call, however many reads it takes. What arrived
// before a timeout stays in taken and is counted in the result.
size_t FifoReader::Take(size_t count) {
  size_t got = 0;
  char buffer[65536];
  const double deadline = MonotonicSeconds() + give_up_seconds_;
  while (got < count && fd_ >= 0) {
    // Until a writer has come, poll says nothing; after its close, POLLHUP once the pipe is empty.
    struct pollfd p = {fd_, POLLIN, 0};
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) {
      ADD_FAILURE() << "gave up waiting for bytes from " << path << " after " << give_up_seconds_
                    << " s";
      break;
    }
    // Each poll lasts at most a second: 60 s left gives 1000 ms, 0.25 s gives 251. The added
    // millisecond keeps a tiny remainder from rounding to 0 and spinning. A timeout or an
    // interrupted poll goes round again to check the deadline.
    if (poll(&p, 1, static_cast<int>(std::min(left * 1000 + 1, 1000.0))) <= 0) continue;
    if ((p.revents & POLLIN) == 0) break;  // the writer closed
    // Never reads past count: the surplus stays in the pipe, where it still holds the writer back.
    const ssize_t n = read(fd_, buffer, std::min(count - got, sizeof buffer));
    if (n <= 0) break;
    taken.append(buffer, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
  }
  return got;
}

bool FifoReader::WaitUntilFull(pid_t writer) const {
  const int capacity = fcntl(fd_, F_GETPIPE_SZ);
  const std::string stat = "/proc/" + std::to_string(writer) + "/stat";
  const double deadline = MonotonicSeconds() + give_up_seconds_;
  auto held = [&] {
    const int queued = Queued();
    // In /proc's stat the state letter follows the command name's closing parenthesis; S is an
    // interruptible sleep.
    return queued > capacity / 2 && ReadFile(stat).find(") S ") != std::string::npos ? queued : -1;
  };
  for (;;) {
    if (MonotonicSeconds() >= deadline) {
      ADD_FAILURE() << path << " never held its writer in " << give_up_seconds_ << " s";
      return false;
    }
    const int first = held();
    if (first >= 0) {
      usleep(20000);
      // The same byte count 20 ms later means the writer is stuck, not just caught between two
      // writes. A second look that yields -1 cannot match, since first is at least 0.
      if (held() == first) return true;
    }
    usleep(1000);
  }
}

int FifoReader::Queued() const {
  int queued = 0;
  ioctl(fd_, FIONREAD, &queued);
  return queued;
}

}  // namespace kvr::testing
