// The predefined boxes of the station: the BOX table of the data directory (tag "BOX_NO";
// fields BOX_NO, LENGTH, WIDTH, HEIGHT).
#pragma once

#include <string>
#include <string_view>

namespace kv::shipment {

class TBoxInfo {
 public:
  // `dataDir`: the directory of the BOX table.
  explicit TBoxInfo(std::string dataDir = {}) : dataDir_(std::move(dataDir)) {}

  void SetDataDir(std::string dataDir) { dataDir_ = std::move(dataDir); }

  // Seeks the box number as given (the caller trims it). Found: the four members hold the
  // record's BOX_NO, LENGTH, WIDTH and HEIGHT and the result is true. Not found, or no BOX table
  // (ErrorText then says why): false with the members unchanged.
  bool LookupBox(std::string_view boxNo);
  const std::string& ErrorText() const { return error_; }

  std::string BOX_NO;
  double LENGTH = 0;
  double WIDTH = 0;
  double HEIGHT = 0;

 private:
  std::string dataDir_;
  std::string error_;
};

}  // namespace kv::shipment
