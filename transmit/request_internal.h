// Helpers shared by the request sources.
#pragma once

#include <string>
#include <string_view>

namespace kv::transmit {

struct TRequestContext;

namespace detail {

std::string Upper(std::string_view text);
// Today as yyyymmdd.
std::string Today();
// True when the file (a station path) lies inside ProgramDir, after resolving "..", links and
// doubled separators.
bool InsideProgramDir(const TRequestContext& context, std::string_view file);
void DeleteFile(std::string_view file);
// Blanks at both ends and a carriage return at the end removed.
std::string Trimmed(std::string text);

}  // namespace detail
}  // namespace kv::transmit
