// The end's one wait: everything the end of a run waits for (the output file's last lines, the
// terminal's last drawing) shares one give-up time, and a signal cuts all of it short.
#pragma once

#include <cstdint>

namespace kvr {

// The end waits for a reader that takes its bytes however slowly, but gives up once nothing at
// all was taken for this long, counted across every wait of the end together.
inline constexpr int64_t kEndGiveUpNanoseconds = 3000000000;

struct EndWait {
  int64_t give_up_at;  // monotonic nanoseconds
  int requests;        // EndRequests() when the end began
};

// Starts the end's wait now.
EndWait StartEndWait();

// Something was taken: the give-up time starts anew from now.
void EndWaitProgress(EndWait& wait);

// How many milliseconds the end may still wait in one go: 0 once the give-up time has passed or
// a break or an ending signal arrived since the end began (the user wants the end now), else
// the time left, at most slice.
int EndWaitMilliseconds(const EndWait& wait, int slice);

}  // namespace kvr
