// The program-wide record buffers.
#include "cnames/record_format.h"

namespace kvr {

uint8_t NameRecord[kNameRecordCapacity];
uint8_t AddRecord[kAddRecordSize];

}  // namespace kvr
