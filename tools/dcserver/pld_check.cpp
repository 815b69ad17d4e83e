#include "tools/dcserver/pld_check.h"

#include <map>

#include "link/protocol.h"

namespace kv::dcserver {

namespace code = kv::link::code;

namespace {

constexpr size_t kHeaderLength = 77;
constexpr size_t kManifestLength = 47;
constexpr size_t kBaFixed = 133;  // *BA without its service code
constexpr size_t kBaServiceAt = 81;
constexpr size_t kBaMaxService = 8;

std::string trimRight(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(s.substr(0, end + 1));
}

bool digitsAt(std::string_view data, size_t pos, size_t n) {
  return pos + n <= data.size() && kv::link::IsDigits(data.substr(pos, n), n);
}

bool isAt(std::string_view data, size_t pos, std::string_view text) {
  return pos + text.size() <= data.size() && data.substr(pos, text.size()) == text;
}

// Signed(i,d): a sign and i+d digits.
bool signedAt(std::string_view data, size_t pos, size_t digits) {
  return pos < data.size() && (data[pos] == '+' || data[pos] == '-') &&
         digitsAt(data, pos + 1, digits);
}

size_t baLength(std::string_view data, size_t pos) {
  for (size_t w = 0; w <= kBaMaxService; ++w) {
    size_t end = pos + kBaFixed + w;
    if (end > data.size()) break;
    size_t s = pos + kBaServiceAt + w;
    bool fits = isAt(data, s + 3, "10") &&
                (data[s + 40] == '1' || data[s + 40] == '2' || data[s + 40] == '3') &&
                (isAt(data, s + 41, "CM") || isAt(data, s + 41, "IN")) &&
                digitsAt(data, s + 46, 6) && (end == data.size() || data[end] == '*');
    if (fits) return kBaFixed + w;
  }
  // Not measurable: report the shortest form so that a cut file reads as cut.
  return kBaFixed;
}

size_t eaLength(std::string_view data, size_t pos) {
  if (pos + 3 >= data.size() || data[pos + 3] == '*') return 3;  // the tag alone
  static const std::map<std::string_view, size_t> lengths = {
      {"LPK", 6},  {"AHC", 6},   {"DVS", 28}, {"EVS", 28}, {"DAS", 17}, {"DCS", 6},  {"ADS", 6},
      {"COD", 41}, {"CDI", 30},  {"ICE", 7},  {"PAR", 6},  {"VCD", 57}, {"CDE", 60}, {"CCE", 36},
      {"EDS", 6},  {"EXC", 231}, {"ALP", 6},  {"ERL", 6},  {"PNM", 6},  {"RSO", 6},  {"ART", 6},
      {"SAT", 6},  {"RLI", 16},  {"PLI", 7},  {"RES", 6}};
  if (pos + 6 > data.size()) return 6;
  std::string_view option = data.substr(pos + 3, 3);
  if (option == "LSN") {
    size_t next = data.find('*', pos + 6);
    return (next == std::string_view::npos ? data.size() : next) - pos;
  }
  auto it = lengths.find(option);
  return it == lengths.end() ? 0 : it->second;
}

size_t subCoded(std::string_view data, size_t pos,
                const std::map<std::string_view, size_t>& lengths) {
  if (pos + 6 > data.size()) return 6;
  auto it = lengths.find(data.substr(pos + 3, 3));
  return it == lengths.end() ? 0 : it->second;
}

PldAddress addressOf(std::string_view r) {
  PldAddress a;
  a.name = trimRight(r.substr(40, 35));
  a.line1 = trimRight(r.substr(75, 35));
  a.line2 = trimRight(r.substr(110, 35));
  a.line3 = trimRight(r.substr(145, 35));
  a.city = trimRight(r.substr(180, 30));
  a.prov = trimRight(r.substr(210, 5));
  a.postal = trimRight(r.substr(215, 9));
  a.country = trimRight(r.substr(224, 2));
  return a;
}

PldResult failure(int c, std::string text, size_t offset) {
  PldResult r;
  r.code = c;
  r.text =
      std::string(kv::link::CodeText(c)) + ": " + text + " (offset " + std::to_string(offset) + ")";
  return r;
}

}  // namespace

size_t PldRecordLength(std::string_view data, size_t pos) {
  if (pos + 3 > data.size() || data[pos] != '*') return 0;
  std::string_view tag = data.substr(pos, 3);
  if (tag == "*BA") return baLength(data, pos);
  if (tag == "*CA") return 282;
  if (tag == "*EA") return eaLength(data, pos);
  if (tag == "*FA") return 43;
  if (tag == "*GA") return 376;
  if (tag == "*NA") {
    return subCoded(data, pos, {{"001", 156}, {"003", 75}, {"004", 256}, {"005", 306}});
  }
  if (tag == "*IA") return 86;
  if (tag == "*JA") return 85;
  if (tag == "*KA") return 554;
  if (tag == "*LA") return 291;
  if (tag == "*MA") return 40;
  if (tag == "*PA") return 169;
  if (tag == "*QA") {
    return subCoded(data, pos,
                    {{"003", 1068}, {"001", 1033}, {"002", 11}, {"ISC", 9}, {"WPW", 10}});
  }
  if (tag == "*SA") return 9;
  return 0;
}

PldResult CheckPldFile(std::string_view data, const PldExpect& expect) {
  if (data.size() < kHeaderLength) {
    return failure(code::kFileHeader, "the file is shorter than its header", 0);
  }
  if (!isAt(data, 0, "0200") || !isAt(data, 4, "48") || !digitsAt(data, 40, 8) ||
      !digitsAt(data, 48, 15) || !isAt(data, 63, "00123") || !digitsAt(data, 68, 9)) {
    return failure(code::kFileHeader, "the file header is malformed", 0);
  }
  std::string mailbox = trimRight(data.substr(6, 24));
  std::string closeDate(data.substr(40, 8));
  if (!expect.mailbox.empty() && mailbox != expect.mailbox) {
    return failure(code::kFileMailbox, "the header names mailbox \"" + mailbox + "\"", 6);
  }
  if ((!expect.closeDate.empty() && closeDate != expect.closeDate) ||
      (!expect.sequence.empty() && data.substr(48, 15) != expect.sequence)) {
    return failure(code::kFileIdentity,
                   "the header holds close date " + closeDate + " and sequence number " +
                       std::string(data.substr(48, 15)),
                   40);
  }
  size_t pos = kHeaderLength;
  if (!isAt(data, pos, "*AA")) {
    return failure(code::kFileHeader, "the manifest record *AA does not follow the header", pos);
  }
  if (pos + kManifestLength > data.size()) {
    return failure(code::kFileTruncated, "record *AA is cut short", pos);
  }
  if (!digitsAt(data, pos + 41, 6)) {
    return failure(code::kFileField, "the shipment count of *AA is not a number", pos + 41);
  }
  size_t declared = std::stoul(std::string(data.substr(pos + 41, 6)));
  pos += kManifestLength;

  PldResult result;
  bool inGroup = false;
  size_t counted = 0;
  size_t groupStart = 0;
  PldPackage shipment;
  std::vector<std::string> trackNumbers;
  while (pos < data.size()) {
    if (data[pos] != '*' || pos + 3 > data.size()) {
      return failure(code::kFileRecord, "no record tag where a record should start", pos);
    }
    std::string tag(data.substr(pos, 3));
    size_t length = PldRecordLength(data, pos);
    if (length == 0) {
      return failure(
          code::kFileRecord,
          "unknown record " + std::string(data.substr(pos, std::min<size_t>(6, data.size() - pos))),
          pos);
    }
    if (pos + length > data.size()) {
      return failure(code::kFileTruncated, "record " + tag + " is cut short", pos);
    }
    std::string_view r = data.substr(pos, length);
    if (tag == "*AA") {
      return failure(code::kFileRecord, "a second manifest record *AA", pos);
    }
    if (tag == "*BA") {
      if (inGroup) {
        return failure(
            code::kFileRecord,
            "*BA before the trailer *SA of the shipment at " + std::to_string(groupStart), pos);
      }
      if (!digitsAt(r, 38, 5) || !signedAt(r, 43, 16) || !signedAt(r, 61, 16) ||
          !(isAt(r, 78, "KGS") || isAt(r, 78, "LBS"))) {
        return failure(code::kFileField, "malformed shipment record *BA", pos);
      }
      inGroup = true;
      groupStart = pos;
      counted = 1;
      shipment = PldPackage{};
      shipment.trackNo = trimRight(r.substr(3, 35));
      shipment.service = trimRight(r.substr(kBaServiceAt, length - kBaFixed));
      shipment.closeDate = closeDate;
      trackNumbers.clear();
    } else if (tag == "*SA") {
      if (!inGroup) return failure(code::kFileRecord, "*SA outside a shipment", pos);
      ++counted;
      if (!digitsAt(r, 3, 6)) {
        return failure(code::kFileField, "the record count of *SA is not a number", pos);
      }
      size_t n = std::stoul(std::string(r.substr(3, 6)));
      if (n != counted) {
        return failure(code::kFileGroupCount,
                       "*SA counts " + std::to_string(n) + " records, the shipment has " +
                           std::to_string(counted),
                       pos);
      }
      inGroup = false;
      ++result.shipments;
      if (trackNumbers.empty()) trackNumbers.push_back(shipment.trackNo);
      for (const auto& t : trackNumbers) {
        PldPackage p = shipment;
        p.trackNo = t;
        result.packages.push_back(std::move(p));
      }
    } else {
      if (!inGroup) return failure(code::kFileRecord, tag + " outside a shipment", pos);
      ++counted;
      if (tag == "*CA") {
        std::string type(r.substr(3, 2));
        static const std::string_view kTypes[] = {"01", "05", "06", "07", "08", "18", "37"};
        bool known = false;
        for (auto k : kTypes) known = known || k == type;
        if (!known) return failure(code::kFileField, "unknown address type " + type, pos);
        if (type == "18") shipment.consignee = addressOf(r);
        if (type == "06" || (type == "01" && shipment.shipper.city.empty())) {
          shipment.shipper = addressOf(r);
        }
      } else if (tag == "*FA") {
        if (!digitsAt(r, 3, 3)) {
          return failure(code::kFileField, "the reference type of *FA is not a number", pos);
        }
        if (r.substr(3, 3) == "001") shipment.reference = trimRight(r.substr(8, 35));
      } else if (tag == "*PA") {
        if (!signedAt(r, 40, 7)) {
          return failure(code::kFileField, "malformed package record *PA", pos);
        }
        std::string t = trimRight(r.substr(3, 35));
        if (!t.empty()) trackNumbers.push_back(t);
      }
    }
    pos += length;
  }
  if (inGroup) {
    return failure(code::kFileTruncated, "the shipment has no trailer *SA", groupStart);
  }
  if (result.shipments != declared) {
    return failure(code::kFileShipmentCount,
                   "*AA announces " + std::to_string(declared) + " shipments, the file holds " +
                       std::to_string(result.shipments),
                   kHeaderLength);
  }
  return result;
}

}  // namespace kv::dcserver
