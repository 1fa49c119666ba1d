// Holds the feeder that a wait runs.
#include "runtime/wait_feed.h"

namespace kvr {
namespace {

TerminalFeeder g_feeder = nullptr;

}  // namespace

void SetTerminalFeeder(TerminalFeeder feeder) {
  g_feeder = feeder;
}

int FeedTerminal() {
  return g_feeder != nullptr ? g_feeder() : kFeedDone;
}

}  // namespace kvr
