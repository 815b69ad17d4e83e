#include "link/zal_registry.h"

#include <mutex>

#include "platform/registry.h"

namespace kv::link {

namespace {

std::mutex& backendMutex() {
  static std::mutex m;
  return m;
}

ZALRegistryBackend& backend() {
  static ZALRegistryBackend b;
  return b;
}

// The built-in store: the platform's registry file.
std::string builtinRead(std::string_view subkey, std::string_view name) {
  return kv::platform::readZalRegistry(subkey, name);
}
bool builtinWrite(std::string_view subkey, std::string_view name, std::string_view value) {
  return kv::platform::writeZalRegistry(subkey, name, value);
}

}  // namespace

void SetZALRegistryBackend(ZALRegistryBackend b) {
  std::lock_guard<std::mutex> lock(backendMutex());
  backend() = std::move(b);
}

std::string ReadZALRegistry(std::string_view subkey, std::string_view name) {
  std::function<std::string(std::string_view, std::string_view)> read;
  {
    std::lock_guard<std::mutex> lock(backendMutex());
    read = backend().read;
  }
  try {
    return read ? read(subkey, name) : builtinRead(subkey, name);
  } catch (...) {
    return {};
  }
}

bool WriteZALRegistry(std::string_view subkey, std::string_view name, std::string_view value) {
  std::function<bool(std::string_view, std::string_view, std::string_view)> write;
  {
    std::lock_guard<std::mutex> lock(backendMutex());
    write = backend().write;
  }
  try {
    return write ? write(subkey, name, value) : builtinWrite(subkey, name, value);
  } catch (...) {
    return false;
  }
}

}  // namespace kv::link
