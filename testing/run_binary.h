// Runs the real program for a test and collects what it did.
#pragma once

#include <string>
#include <vector>

namespace kvr::testing {

// The program's path followed by args, as exec takes them: argv points into texts and ends with a
// null pointer.
struct BinaryArguments {
  explicit BinaryArguments(const std::vector<std::string>& args) : texts{KVR_BINARY} {
    texts.insert(texts.end(), args.begin(), args.end());
    for (std::string& t : texts)
      argv.push_back(t.data());
    argv.push_back(nullptr);
  }
  BinaryArguments(const BinaryArguments&) = delete;
  BinaryArguments& operator=(const BinaryArguments&) = delete;

  std::vector<std::string> texts;
  std::vector<char*> argv;
};

struct BinaryRun {
  int exit_status = -1;  // -1 when it did not exit normally
  int signal = 0;        // the signal that ended it, 0 when none
  std::string out;       // standard output
  std::string err;       // standard error
};

struct RunOptions {
  std::string cwd;           // where it runs; empty: here
  int max_open_files = -1;   // RLIMIT_NOFILE for the run; -1: unchanged
  long max_file_bytes = -1;  // RLIMIT_FSIZE for the run (bytes); -1: unchanged
};

// Runs the program with args (after its name) in a session of its own, so it has no controlling
// terminal, with standard input from /dev/null and the ending signals and Ctrl-C at their
// defaults, as a user's run has them; waits for its end.
BinaryRun RunHeadless(const std::vector<std::string>& args, const RunOptions& options = {});

}  // namespace kvr::testing
