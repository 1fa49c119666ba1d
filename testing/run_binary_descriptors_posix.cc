// Starts the program with fork and exec, each standard descriptor made as asked.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/run_binary_descriptors.h"
#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// Puts the open descriptor from on fd and closes from; false when that failed.
bool MoveTo(int from, int fd) {
  if (from < 0) return false;
  if (from == fd) return true;
  const bool moved = dup2(from, fd) == fd;
  close(from);
  return moved;
}

// Makes descriptor fd (closed now, as are those above it) what kind says; captured is a copy of
// the file opened for it. Returns false when that failed.
bool MakeDescriptor(int fd, StandardDescriptor kind, int captured) {
  switch (kind) {
    case StandardDescriptor::kCaptured:
      return dup2(captured, fd) == fd;
    case StandardDescriptor::kClosed:
      return true;
    case StandardDescriptor::kFull:
      return MoveTo(open("/dev/full", O_WRONLY), fd);
    case StandardDescriptor::kClosedPipe: {
      int ends[2];
      if (pipe(ends) != 0) return false;
      close(ends[0]);
      return MoveTo(ends[1], fd);
    }
  }
  return false;
}

}  // namespace

BinaryRun RunWithDescriptors(const std::vector<std::string>& args,
                             const DescriptorOptions& options) {
  TempDir capture;
  const std::string out_path = capture.Path("out"), err_path = capture.Path("err");
  BinaryArguments binary(args);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    // Opened high, so none of them takes a standard descriptor's number.
    const int in = fcntl(open("/dev/null", O_RDONLY), F_DUPFD, 100);
    const int out = fcntl(open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), F_DUPFD, 101);
    const int err = fcntl(open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), F_DUPFD, 102);
    for (int fd = 0; fd < 100; ++fd)
      close(fd);
    const bool made = MakeDescriptor(0, options.in, in) && MakeDescriptor(1, options.out, out) &&
                      MakeDescriptor(2, options.err, err);
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    if (!made) _exit(125);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.umask >= 0) umask(static_cast<mode_t>(options.umask));
    // What the program does about a closed pipe must be its own doing, not inherited.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGALRM, SIG_DFL);
    alarm(static_cast<unsigned>(options.give_up_seconds));
    execv(binary.argv[0], binary.argv.data());
    _exit(127);
  }
  BinaryRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  if (options.out == StandardDescriptor::kCaptured) run.out = ReadFile(out_path);
  if (options.err == StandardDescriptor::kCaptured) run.err = ReadFile(err_path);
  return run;
}

}  // namespace kvr::testing
