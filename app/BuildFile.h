#pragma once
// Where the scene list is when the command line names none.
#include <string>

namespace ts {

// assets/build.json in the working folder; else in the assets/ beside the executable or in
// a folder above it, so that build/release/tapstory finds the repo's assets from anywhere.
// Throws InputError saying where it looked. `argv0` stands in when the executable's own
// path cannot be read.
std::string findDefaultBuild(const char* argv0);

}  // namespace ts
