// Which tables the rating directory holds, and the path to open each by. A rating operation
// asks about a dozen tables; each question through the station path rules would stat every
// directory of the path, and scan the rating directory for a name in another case. For one
// operation, the directory is resolved once and each table's file is looked for once: by its
// name in capitals (as the station's tables are written), else by the name as given, else in a
// listing of the directory made at most once (names matched without regard to case). Without
// the operation's memory every question goes to the station path rules. Either way the tables
// themselves are opened and closed by the operation that reads them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kv::shipment {

class TRatingTables {
 public:
  // `ratingDir` is a station path. With `remember` the answers are kept for the object's life.
  TRatingTables(std::string_view ratingDir, bool remember);

  // True when `table` + ".dbf" exists (any case).
  bool Exists(std::string_view table) const;
  // The path to open `table` by: its file's own name when it was found, else the directory and
  // the name as given.
  std::string Path(std::string_view table) const;

 private:
  // The file of `table` without its extension, "" when there is none.
  std::string Find(std::string_view table) const;
  void List() const;

  std::string dir_;  // station path, with its trailing separator
  bool remember_ = false;
  std::string realDir_;  // the directory on disk, with a trailing "/"
  mutable std::unordered_map<std::string, std::string> found_;  // upper-case name -> file or ""
  mutable std::optional<std::unordered_map<std::string, std::string>> listing_;
};

}  // namespace kv::shipment
