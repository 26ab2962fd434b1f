#pragma once
// The bounds of a headless run, shared by the command line and the script.

#include <cstdint>
#include <limits>

namespace orv {

// The longest simulated run: a month. Longer runs are refused rather than
// cut short, and every offset of a script must fall inside it.
constexpr std::int64_t kMaxRunSeconds = 31LL * 24 * 3600;
// Time stamps are 32-bit seconds: the last second the clock can show.
constexpr std::int64_t kLastTimeStamp = std::numeric_limits<std::int32_t>::max();

}  // namespace orv
