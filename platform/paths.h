// Station paths: a directory, a backslash and a name, as the station's programs build them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::platform {

// dir + "\" + name, the way the station composes paths. An empty dir gives the name alone.
std::string joinPath(std::string_view dir, std::string_view name);

// Turns a station path into a real one: "\" and "/" both separate, doubled separators count
// once, and every component that exists on disk is matched without regard to case (an exact
// match wins). Components that do not exist keep the case they were given, so new files are
// created as named. A relative path stays relative to the working directory.
std::filesystem::path resolvePath(std::string_view stationPath);

// The executable that stands for a Windows program name: the extension ".exe" is dropped and
// the rest is resolved like a path, case-insensitively ("C:\x\Wirepost.exe" -> ".../wirepost").
std::filesystem::path resolveProgram(std::string_view windowsName);

}  // namespace kv::platform
