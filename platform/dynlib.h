// Shared libraries loaded by name at run time, with entries by name or by ordinal number.
//
// Platform layer, libraries. The one naming rule: the Windows file name loses its ".dll" (any
// case), is lower-cased and gets "lib" in front and ".so" behind: "VELMORA.DLL" is
// "libvelmora.so", "REMOTEDB.DLL" is "libremotedb.so". The file is looked for in the directory
// given (by default the program's own directory, programDirectory() in paths.h), matching the
// name without regard to case; a name with a directory part is looked for in that directory.
// When the directory does not hold it, the system's own search (LD_LIBRARY_PATH, the linker's
// cache) is tried with the file name alone.
//
// Ordinals: entry number N is the exported C symbol "kv_ordinal_N" (KV_ORDINAL(N) below), so a
// library that stands in for a printing DLL defines, for example,
//     extern "C" KV_EXPORT void KV_ORDINAL(12)(int engine, const char* ini, ...);
// Entries are looked up with dlsym; the caller casts to the entry's type (entry<F>()).
//
// Errors: notFound() tells a missing file (the "Cannot Find" case) from one that exists but
// cannot be loaded (dlerror's text in error(), errorCode() -1).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#define KV_EXPORT __attribute__((visibility("default")))
#define KV_ORDINAL(n) kv_ordinal_##n

namespace kv::platform {

// "LABELS.DLL" -> "liblabels.so".
std::string libraryFileName(std::string_view windowsName);
// 4 -> "kv_ordinal_4".
std::string ordinalSymbolName(int ordinal);

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  // Loads at once; check loaded(). `dir` empty: the program's directory.
  explicit DynamicLibrary(std::string_view windowsName, const std::filesystem::path& dir = {});
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::filesystem::path& path() const { return path_; }  // the file that was loaded
  bool notFound() const { return notFound_; }
  int errorCode() const { return loaded() ? 0 : (notFound_ ? 2 : -1); }
  const std::string& error() const { return error_; }

  void* symbol(std::string_view name) const;  // nullptr when not exported (or not loaded)
  void* ordinal(int n) const { return symbol(ordinalSymbolName(n)); }

  template <typename F>
  F* entry(std::string_view name) const {
    return reinterpret_cast<F*>(symbol(name));
  }
  template <typename F>
  F* entry(int ordinalNumber) const {
    return reinterpret_cast<F*>(ordinal(ordinalNumber));
  }

  void unload();  // releases the library now (also done by the destructor)

 private:
  void* handle_ = nullptr;
  std::filesystem::path path_;
  bool notFound_ = false;
  std::string error_;
};

}  // namespace kv::platform
