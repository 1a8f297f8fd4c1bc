// The few kit helpers that programs without a caller (the maintenance run) link.
#pragma once

#include <string>

#include "doorkit/base/clock.h"

namespace doorkit {

// The running program's directory, ending in "/" (from /proc/self/exe).
std::string ProgramDir();
// True when a file (not a directory) of that name exists.
bool FEXIST(const std::string& path);
// Waits until the tick count has changed |n| times.
void DelayTicks(int n, Clock& clock = SystemClock());
// `name` in `dir` as written, else the entry whose name matches when case is
// ignored (DOS names are not case-sensitive); `dir` + `name` when none does.
std::string ResolveCaseInsensitive(const std::string& dir, const std::string& name);
// A full path resolved the same way, component by component.
std::string ResolvePathCaseInsensitive(const std::string& path);

}  // namespace doorkit
