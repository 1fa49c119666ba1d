// Another process holding an F_SETLEASE lease on a file, as file servers with kernel oplocks or
// delegations do, for tests of readers that must wait the lease out.
#pragma once

#include <sys/types.h>

#include <string>

namespace kvr::testing {

struct LeaseHolder {
  // Forks a child that opens path read-only and takes a lease of kind (F_RDLCK or F_WRLCK) on it.
  // When the lease is broken (SIGIO) it gives it up (F_UNLCK), says so, and ends; unless give_up
  // is false: then it keeps the lease until the host takes it away (the lease-break time).
  LeaseHolder(const std::string& path, int kind, bool give_up = true);
  ~LeaseHolder();  // ends the child if it still runs
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;

  // Whether the lease is held (false when the host refused it).
  bool Taken() const { return taken_; }

  // Whether the child saw its lease broken and gave it up; waits for its word up to seconds.
  bool GaveUp(double seconds);

 private:
  pid_t pid_ = -1;
  int report_ = -1;
  bool taken_ = false;
};

}  // namespace kvr::testing
