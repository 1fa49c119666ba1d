#include "driver/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "driver/usage.h"
#include "testing/run_binary.h"
#include "testing/temp_dir.h"
#include "testing/tmux_pane.h"

namespace kvr {
namespace {

using kvr::testing::ReadFile;
using kvr::testing::RunHeadless;
using kvr::testing::TempDir;
using kvr::testing::TmuxPane;

std::string Usage() {
  char out[kPlainUsageBytes];
  return std::string(out, PlainUsage(out));
}

TEST(InfoRequestOf, AnswersOnlyTheFlagAloneOnTheCommandLine) {
  struct Case {
    int count;
    const char* first;
    InfoRequest request;
  } const cases[] = {
      {1, "--help", InfoRequest::kHelp},       {1, "-h", InfoRequest::kHelp},
      {1, "--version", InfoRequest::kVersion}, {2, "--help", InfoRequest::kNone},
      {5, "--help", InfoRequest::kNone},       {5, "--version", InfoRequest::kNone},
      {1, "-help", InfoRequest::kNone},        {1, "--HELP", InfoRequest::kNone},
      {1, "-V", InfoRequest::kNone},           {0, "", InfoRequest::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.count << " " << c.first);
    EXPECT_EQ(InfoRequestOf(c.count, c.first), c.request);
  }
}

TEST(PlainUsage, IsTheUsageScreenLineByLineWithoutColours) {
  const std::string usage = Usage();
  const std::string head =
      "Syntax:      KVR_DMP <path> <start> <stop> <command> <outfile> \n\n   where <path>";
  EXPECT_EQ(usage.substr(0, head.size()), head);
  EXPECT_NE(
      usage.find("\n                       D   Dump CNAMES to text file                        \n"),
      std::string::npos);
  EXPECT_EQ(usage.substr(usage.size() - 2), "\n\n");  // the final empty line
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 18);
  EXPECT_EQ(usage.find('\x1b'), std::string::npos);
  EXPECT_EQ(usage.find('\r'), std::string::npos);
}

TEST(AnswerInfoRequest, GoesToStandardOutputWithStatusZero) {
  struct Case {
    const char* flag;
    std::string out;
  } const cases[] = {
      {"--help", Usage()}, {"-h", Usage()}, {"--version", "kvr_dmp " KVR_VERSION "\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flag);
    const auto run = RunHeadless({c.flag});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(AnswerInfoRequest, FiveArgumentsAreARunEvenWhenTheFirstIsAFlag) {
  TempDir dir;
  const std::string out = dir.Path("out.txt");
  const auto run = RunHeadless({"--help", "1", "3", "A", out});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(kvr::testing::FileExists(out));
  EXPECT_EQ(RunHeadless({"--help", "x"}).exit_status, 1);  // too few: the usage screen, status 1
}

TEST(AnswerInfoRequest, DrawsNoScreenOnATerminal) {
  if (!kvr::testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  TempDir dir;
  TmuxPane pane(80, 25,
                "cd '" + dir.path + "' && '" KVR_BINARY "' --version; echo $? >rc; exec sleep 600");
  ASSERT_TRUE(TmuxPane::WaitForFile(dir.Path("rc"), 30));
  EXPECT_EQ(ReadFile(dir.Path("rc")), "0\n");
  const std::string screen = pane.CaptureText();
  EXPECT_EQ(screen.substr(0, 14), "kvr_dmp " KVR_VERSION "\n");
  EXPECT_EQ(screen.find("KVR Online Services"), std::string::npos);
}

}  // namespace
}  // namespace kvr
