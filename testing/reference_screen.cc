// Runs the banner and a report in memory for the cells a real run must end showing.
#include "testing/reference_screen.h"

#include <memory>

#include "console/banner.h"
#include "console/console.h"
#include "reports/full_dump.h"
#include "reports/report_range.h"
#include "reports/type_listing.h"
#include "testing/program_arguments.h"

namespace kvr::testing {

const Screen& ReferenceScreen(const std::vector<std::string>& args, int cols, int rows) {
  // Kept until the next call: the program reads its arguments for as long as it runs.
  static std::unique_ptr<ProgramArguments> arguments;
  arguments = std::make_unique<ProgramArguments>(args);
  const std::string& out = arguments->texts[5];
  ConsoleStartInMemory(cols, rows, nullptr);
  ShowBanner();
  StartNo = ToConferenceNo(std::stoi(args[1]));
  StopNo = ToConferenceNo(std::stoi(args[2]));
  if (args[3] == "D") {
    DumpConferences(out.c_str());
  } else {
    // A digit lists that type alone, A every type.
    const char command = args[3][0];
    ListConferences(out.c_str(), command >= '0' && command <= '5'
                                     ? static_cast<uint8_t>(command - '0')
                                     : AllTypes);
  }
  return ConsoleScreen();
}

}  // namespace kvr::testing
