/*
 * Counts and logs set-up calls; the count is per process and is not saved.
 */
#include "game/shell/PublisherKit.h"

#include <string>

#include "engine/core/Log.h"

namespace ts {

namespace {
int calls = 0;
}

void PublisherKit::setUp() {
  ++calls;
  Log::info("publisher kit: set up (call " + std::to_string(calls) + ")");
}

int PublisherKit::setUpCount() { return calls; }

}  // namespace ts
