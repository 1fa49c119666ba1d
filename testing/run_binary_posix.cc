// Starts the program with fork and exec, outputs into temporary files.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/run_binary.h"
#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// Sets both limits of resource to value; -1 leaves them as they are.
void LimitTo(int resource, long value) {
  if (value < 0) return;
  const struct rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

}  // namespace

BinaryRun RunHeadless(const std::vector<std::string>& args, const RunOptions& options) {
  TempDir capture;
  const std::string out_path = capture.Path("out"), err_path = capture.Path("err");
  std::vector<std::string> texts = {KVR_BINARY};
  texts.insert(texts.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& t : texts)
    argv.push_back(t.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    LimitTo(RLIMIT_NOFILE, options.max_open_files);
    LimitTo(RLIMIT_FSIZE, options.max_file_bytes);
    for (int fd = 3; fd < 1024; ++fd)
      close(fd);
    execv(argv[0], argv.data());
    _exit(127);
  }
  BinaryRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  return run;
}

}  // namespace kvr::testing
