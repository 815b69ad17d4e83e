// Checking a package-level-detail upload file the way the data centre takes it in: the file
// header, the *AA manifest record, then one group from *BA to *SA per shipment, every record of
// the length its tag (and sub-code) gives, every *SA counting its group's records, and *AA
// counting the groups. The packages found are returned for tracking.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::dcserver {

struct PldAddress {
  std::string name;
  std::string line1;
  std::string line2;
  std::string line3;
  std::string city;
  std::string prov;
  std::string postal;
  std::string country;
};

struct PldPackage {
  std::string trackNo;
  std::string reference;
  std::string service;
  std::string closeDate;
  PldAddress consignee;
  PldAddress shipper;
};

// What the request says the file is; an empty field is not checked.
struct PldExpect {
  std::string mailbox;
  std::string closeDate;
  std::string sequence;  // 15 digits
};

struct PldResult {
  int code = 0;  // 0, or one of the detail codes 3101 to 3108
  std::string text;
  size_t shipments = 0;
  std::vector<PldPackage> packages;
};

PldResult CheckPldFile(std::string_view data, const PldExpect& expect);

// Length of the record that starts at pos (its tag there), or 0 when the tag or sub-code is not
// one the upload layouts define. *BA records, whose service code has the width of the services
// table, and *EA "LSN" records, whose compact tracking number is unpadded, are measured by
// their content. may be longer than what remains; the caller checks.
size_t PldRecordLength(std::string_view data, size_t pos);

}  // namespace kv::dcserver
