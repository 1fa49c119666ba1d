// A fresh directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace kvr::testing {

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory joined with name by "/".
  std::string Path(const std::string& name) const { return path + "/" + name; }

  std::string path;
};

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

// Writes bytes to path, replacing it.
void WriteFile(const std::string& path, const std::string& bytes);

// Removes path and everything below it (links as themselves, never what they name).
void RemoveTree(const std::string& path);

// Whether path names an existing file of any kind.
bool FileExists(const std::string& path);

}  // namespace kvr::testing
