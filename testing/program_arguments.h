// Sets the program's arguments for a test, keeping the texts alive as the program expects.
#pragma once

#include <string>
#include <vector>

#include "runtime/arguments.h"

namespace kvr::testing {

struct ProgramArguments {
  explicit ProgramArguments(std::vector<std::string> args) : texts(std::move(args)) {
    texts.insert(texts.begin(), "kvr_dmp");
    for (std::string& text : texts)
      argv.push_back(text.data());
    argv.push_back(nullptr);
    SetProgramArguments(static_cast<int>(texts.size()), argv.data());
  }
  std::vector<std::string> texts;
  std::vector<char*> argv;
};

}  // namespace kvr::testing
