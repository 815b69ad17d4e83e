// File versions of our executables and libraries, and the operating system's name and version.
//
// Platform layer, versions. In place of a Windows version resource, each of our executables and
// shared libraries carries the text "KVVERSION:" followed by its version ("1.0.0.0") and a zero
// byte. CMake's kv_embed_version(target [VERSION x.y.z.w]) (platform/version.cmake; the default
// is the project's version with a fourth number 0) compiles a small generated source into the
// target that defines it; by hand, KV_EMBED_VERSION("1.2.3.4") in exactly one source file of an
// executable or shared library does the same. (A marker inside a static library would be dropped
// by the linker unless referenced, so the marker goes into the target's own sources.)
//
// getFileVersion(path) reads the first such marker of the file: digits and dots after
// "KVVERSION:", at most four numbers. A missing or unreadable file, or one without the marker
// (scripts, other programs, data), gives an empty text, as a file without a version resource
// did.
//
// getOSVersion(): the kernel release from uname ("6.1.0-18-amd64"). getOSName(): PRETTY_NAME of
// /etc/os-release ("Debian GNU/Linux 12 (bookworm)"), else NAME and VERSION, else the kernel's
// name from uname ("Linux").
#pragma once

#include <filesystem>
#include <string>

#define KV_VERSION_MARKER_PREFIX "KVVERSION:"
#define KV_EMBED_VERSION(text)                                                            \
  extern "C" __attribute__((used, retain, visibility("hidden"))) const char             \
      kv_embedded_version[] = KV_VERSION_MARKER_PREFIX text

namespace kv::platform {

std::string getFileVersion(const std::filesystem::path& file);
std::string getOSVersion();
std::string getOSName();
// getOSName's reading of an os-release file; empty when it names nothing.
std::string osNameFromOsRelease(const std::filesystem::path& osRelease);

}  // namespace kv::platform
