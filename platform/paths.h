// Station paths: a directory, a backslash and a name, as the station's programs build them.
//
// Platform layer, paths. Matching is by ASCII letters without regard to case, done afresh on
// every call against the directories as they are (nothing is cached). When several entries match
// a component and none exactly, the smallest name in byte order is taken. "." and ".." are kept
// as given. A leading drive letter ("C:") is dropped: "C:\KV32\DATA" counts from the root
// ("/KV32/DATA"), "C:name" from the working directory.
//
// Program names: "Wirepost.exe" stands for the executable "wirepost" (any case) in the directory
// named, by the one rule of resolveProgram below. Installations name their executables after the
// Windows program without ".exe" (wirepost, dayclose, fetchvan, dialsnd).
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

// The running executable (from /proc/self/exe) and its directory, the programs' directory where
// their libraries and companion programs live. Empty when the system does not tell.
std::filesystem::path executablePath();
std::filesystem::path programDirectory();

// The directory for this user's run-time files (instance locks, notification sockets):
// $KV_RUN_DIR when set, else $XDG_RUNTIME_DIR/korvalin, else /tmp/korvalin-<uid>. Created
// (mode 0700) when missing; empty when it cannot be created.
std::filesystem::path runtimeDirectory();

}  // namespace kv::platform
