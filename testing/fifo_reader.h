// The reading end of a FIFO that the program writes its output file to. The test takes the bytes
// at its own pace, so a run gets no further than the pipe and the program's own buffer beyond what
// was taken: a moment chosen by bytes taken is a moment of the run, on any machine.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvr::testing {

struct FifoReader {
  // Makes the FIFO at path (in place of what is there) and opens its reading end, without waiting
  // for a writer. A read then waits up to give_up_seconds for bytes; one that waits longer fails
  // the test.
  explicit FifoReader(const std::string& path, double give_up_seconds = 60);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Takes count bytes into taken, fewer when the writer closes first; returns how many.
  size_t Take(size_t count);

  // Takes everything until the writer closes.
  void TakeAll() { Take(static_cast<size_t>(-1)); }

  // Waits until the pipe holds more than half its capacity and writer (the process writing it)
  // sleeps with nothing more taken, seen twice in a row: it waits for room. False when the limit
  // passed first.
  bool WaitUntilFull(pid_t writer) const;

  // The bytes the pipe holds now, not yet taken.
  int Queued() const;

  std::string path;
  std::string taken;  // every byte taken so far

 private:
  int fd_ = -1;
  double give_up_seconds_;
};

}  // namespace kvr::testing
