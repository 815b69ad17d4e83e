#include "platform/dynlib.h"

#include <dirent.h>
#include <dlfcn.h>

#include <optional>
#include <utility>

#include "platform/paths.h"

namespace kv::platform {
namespace {

char asciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = asciiLower(c);
  return out;
}

std::optional<std::string> findNoCase(const std::filesystem::path& dir, const std::string& name) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = ::readdir(d)) {
    const std::string entry(e->d_name);
    if (entry == name) {
      best = entry;
      break;
    }
    if (lower(entry) == name && (!best || entry < *best)) best = entry;
  }
  ::closedir(d);
  return best;
}

}  // namespace

std::string libraryFileName(std::string_view windowsName) {
  std::string_view base = windowsName;
  const std::size_t sep = base.find_last_of("\\/");
  if (sep != std::string_view::npos) base.remove_prefix(sep + 1);
  std::string name = lower(base);
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0) name.resize(name.size() - 4);
  return "lib" + name + ".so";
}

std::string ordinalSymbolName(int ordinal) { return "kv_ordinal_" + std::to_string(ordinal); }

DynamicLibrary::DynamicLibrary(std::string_view windowsName, const std::filesystem::path& dir) {
  const std::string file = libraryFileName(windowsName);
  std::filesystem::path where = dir;
  const std::size_t sep = windowsName.find_last_of("\\/");
  if (sep != std::string_view::npos) {
    where = resolvePath(windowsName.substr(0, sep == 0 ? 1 : sep));
  } else if (where.empty()) {
    where = programDirectory();
  }

  if (const auto found = findNoCase(where, file)) {
    path_ = where / *found;
    ::dlerror();
    handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char* e = ::dlerror();
      error_ = e != nullptr ? e : "cannot load " + path_.string();
    }
    return;
  }
  // Not beside us: the system's search by the file name alone.
  ::dlerror();
  handle_ = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) {
    path_ = file;
    return;
  }
  const char* e = ::dlerror();
  const std::string text = e != nullptr ? e : "";
  // dlopen says "No such file or directory" only when it found no file at all.
  notFound_ = text.empty() || text.find("No such file or directory") != std::string::npos;
  error_ = notFound_ ? "cannot find " + file + " in " + where.string() + " or the system's path"
                     : text;
}

DynamicLibrary::~DynamicLibrary() { unload(); }

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      notFound_(other.notFound_),
      error_(std::move(other.error_)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    unload();
    handle_ = std::exchange(other.handle_, nullptr);
    path_ = std::move(other.path_);
    notFound_ = other.notFound_;
    error_ = std::move(other.error_);
  }
  return *this;
}

void* DynamicLibrary::symbol(std::string_view name) const {
  if (handle_ == nullptr) return nullptr;
  return ::dlsym(handle_, std::string(name).c_str());
}

void DynamicLibrary::unload() {
  if (handle_ != nullptr) {
    ::dlclose(handle_);
    handle_ = nullptr;
  }
}

}  // namespace kv::platform
