// Temporary directories and whole-file reads for tests.
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace kvr::testing {
namespace {

// Creates a uniquely named directory per object and deletes its tree on destruction, alongside
// whole-file helpers that report no errors.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

}  // namespace

TempDir::TempDir() {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/kvr_test.XXXXXX";
  // mkdtemp fills in the X's in place; if it fails, path stays empty and the destructor removes
  // nothing.
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

TempDir::~TempDir() {
  if (!path.empty()) RemoveTree(path);
}

void RemoveTree(const std::string& path) {
  // Contents come before their directory, since remove needs it empty; a failed remove returns
  // non-zero and ends the walk.
  nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
  struct stat st;
  // lstat examines a link itself, so a dangling one still exists.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace kvr::testing
