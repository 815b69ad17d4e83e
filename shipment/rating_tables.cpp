#include "shipment/rating_tables.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"
#include "shipment/table_io.h"
#include "xbase/tabutil.h"

namespace kv::shipment {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

TRatingTables::TRatingTables(std::string_view ratingDir, bool remember)
    : dir_(xbase::SafeDir(ratingDir)), remember_(remember) {
  if (remember_) realDir_ = platform::resolvePath(dir_).string() + "/";
}

bool TRatingTables::Exists(std::string_view table) const {
  if (!remember_) return io::TableFileExists(dir_ + std::string(table));
  return !Find(table).empty();
}

std::string TRatingTables::Path(std::string_view table) const {
  if (remember_) {
    std::string file = Find(table);
    if (!file.empty()) return file;
  }
  return dir_ + std::string(table);
}

std::string TRatingTables::Find(std::string_view table) const {
  const std::string key = Upper(table);
  auto it = found_.find(key);
  if (it != found_.end()) return it->second;
  std::string file;
  for (const std::string& name : {key, std::string(table)}) {
    for (const char* extension : {".dbf", ".DBF"}) {
      if (file.empty() && IsFile(realDir_ + name + extension)) file = realDir_ + name;
    }
  }
  if (file.empty()) {
    List();
    auto listed = listing_->find(key);
    if (listed != listing_->end()) file = listed->second;
  }
  found_.emplace(key, file);
  return file;
}

void TRatingTables::List() const {
  if (listing_) return;
  listing_.emplace();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(realDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 4 && Upper(name.substr(name.size() - 4)) == ".DBF") {
      const std::string base = name.substr(0, name.size() - 4);
      listing_->emplace(Upper(base), realDir_ + base);
    }
  }
}

}  // namespace kv::shipment
