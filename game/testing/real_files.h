// The system's own file calls for a test that fakes nothing of the disk.
#pragma once

#include <utility>

#include "game/file_calls.h"
#include "game/shared_file.h"

namespace game::testing {

// `pause` as the program would ask it while a lock is waited for; none by default.
inline FileAccess RealFiles(RetryPause pause = {}) { return {RealFileCalls(), std::move(pause)}; }

}  // namespace game::testing
