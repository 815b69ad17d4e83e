// Tables hold Windows-1252 bytes; windows show UTF-8. Convert only at that boundary.
//
// Platform layer, code page: the full Windows-1252 table, 0x80-0x9F included. The five bytes the
// code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the C1 controls of the same
// number, as Windows converts them, so every byte survives a round trip. Invalid UTF-8 becomes
// one replacement per byte that cannot start or continue a valid sequence.
#pragma once

#include <string>
#include <string_view>

namespace kv::platform {

std::string cp1252ToUtf8(std::string_view bytes);
// Characters that Windows-1252 cannot hold become `replacement`; invalid UTF-8 too.
std::string utf8ToCp1252(std::string_view utf8, char replacement = '?');

}  // namespace kv::platform
