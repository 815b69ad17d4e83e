// Tables hold Windows-1252 bytes; windows show UTF-8. Convert only at that boundary.
#pragma once

#include <string>
#include <string_view>

namespace kv::platform {

std::string cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become `replacement`; invalid UTF-8 too.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

}  // namespace kv::platform
