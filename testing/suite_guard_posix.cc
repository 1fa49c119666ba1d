// The suite's own frame: every test starts with the signal state a user's shell gives a program,
// whatever the test binary inherited, and the suite's end finds nothing a test left behind.
#include <dirent.h>
#include <errno.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/program_run.h"
#include "testing/signal_process.h"
#include "testing/signal_state.h"
#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// Before each test: forks, death tests, popen's shells and the tmux servers a test starts inherit
// the test binary's state.
struct DefaultSignalsForEachTest : ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo&) override { UseDefaultSignalState(); }
};

// The processes the test binary is the parent of now; orphans of what tests started come back to
// it too, as it is their subreaper.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream list("/proc/self/task/" + std::string(task->d_name) + "/children");
    pid_t child = 0;
    while (list >> child)
      children.push_back(child);
  }
  closedir(tasks);
  return children;
}

// Reaps every child that has ended; returns those still going.
std::vector<pid_t> ReapEnded() {
  std::vector<pid_t> going;
  for (const pid_t child : Children()) {
    if (waitpid(child, nullptr, WNOHANG) == 0) going.push_back(child);
  }
  return going;
}

std::string Described(pid_t pid) {
  std::string command = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  for (char& c : command) {
    if (c == '\0') c = ' ';
  }
  return std::to_string(pid) + " " + command;
}

// Every entry left in dir, one a line, its path below dir.
void ListLeft(const std::string& dir, const std::string& below, std::string* left) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return;
  while (const dirent* entry = readdir(d)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    *left += below + name + "\n";
    ListLeft(dir + "/" + name, below + name + "/", left);
  }
  closedir(d);
}

// The whole suite's temporary files, tmux sockets and GNU screen sockets go in one directory of
// its own, which must be empty at its end.
struct NothingLeftBehind : ::testing::Environment {
  void SetUp() override {
    // Orphans of the servers and watchers tests start come back to the test binary rather than
    // to init, so that its end sees them.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A death test's child run again from the start shares its parent's directory.
    if (!GTEST_FLAG_GET(internal_run_death_test).empty()) return;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                          "/kvr_suite." + std::to_string(getpid()) + ".XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;
    dir_ = pattern;
    // Reachable by the other user some runs take, as /tmp is.
    chmod(dir_.c_str(), 0755);
    setenv("TMPDIR", dir_.c_str(), 1);
    setenv("TMUX_TMPDIR", dir_.c_str(), 1);
  }

  void TearDown() override {
    std::vector<pid_t> going = ReapEnded();
    // A server told to quit by the test's last lines may take a moment to go.
    for (const double until = MonotonicSeconds() + 5; !going.empty() && MonotonicSeconds() < until;
         going = ReapEnded())
      usleep(10000);
    std::string processes;
    for (const pid_t child : going) {
      processes += Described(child) + "\n";
      SignalProcess(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    EXPECT_EQ(processes, "") << "processes the tests left behind (killed now)";
    if (dir_.empty()) return;
    std::string left;
    ListLeft(dir_, "", &left);
    EXPECT_EQ(left, "") << "left behind in " << dir_ << " (removed now)";
    RemoveTree(dir_);
    EXPECT_FALSE(FileExists(dir_)) << "could not remove " << dir_;
  }

  std::string dir_;
};

[[maybe_unused]] const bool kFramed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new DefaultSignalsForEachTest);
  ::testing::AddGlobalTestEnvironment(new NothingLeftBehind);
  return true;
}();

}  // namespace
}  // namespace kvr::testing
