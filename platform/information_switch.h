// --help and --version of the station's programs. The station's own switches ("/A", "/U", ...)
// never look like these, so a program answers them before anything else starts.
#pragma once

#include <string_view>

namespace kv::platform {

// Handles a first argument "--help"/"-h" (prints `help`, then the environment variables every
// program reads) or "--version"/"-V" ("<program> (Korvalin) <version>"). True when one was
// handled; `exitCode` is then 0, or 1 when standard output could not be written.
bool HandleInformationSwitch(int argc, char** argv, std::string_view program,
                             std::string_view version, std::string_view help, int& exitCode);

}  // namespace kv::platform
