#include "tools/dcserver/pld_check.h"

#include <gtest/gtest.h>

#include "link/protocol.h"
#include "tests/dcserver/pld_sample.h"

namespace kv::dcserver {
namespace {

using namespace kv::testing;
namespace code = kv::link::code;

const PldExpect kExpect{"ZAL123456", "20240105", "000000000000042"};

std::string header() {
  return PldHeader("ZAL123456", "20240105", 42);
}

TEST(PldCheck, WellFormedFileGivesItsPackages) {
  std::vector<SampleShipment> shipments = {{"7Q1111111111", 2, "PO 9", "ACME LTD", "OTTAWA"},
                                           {"7Q2222222222", 1, "REF B", "BETA INC", "HULL"}};
  PldResult r = CheckPldFile(SamplePld("ZAL123456", "20240105", 42, shipments), kExpect);
  ASSERT_EQ(r.code, 0) << r.text;
  EXPECT_EQ(r.shipments, 2u);
  ASSERT_EQ(r.packages.size(), 3u);
  EXPECT_EQ(r.packages[0].trackNo, "7Q1111111111");
  EXPECT_EQ(r.packages[1].trackNo, "7Q1111111111-2");
  EXPECT_EQ(r.packages[1].reference, "PO 9");
  EXPECT_EQ(r.packages[1].consignee.name, "ACME LTD");
  EXPECT_EQ(r.packages[1].consignee.city, "OTTAWA");
  EXPECT_EQ(r.packages[2].trackNo, "7Q2222222222");
  EXPECT_EQ(r.packages[2].service, "01");
  EXPECT_EQ(r.packages[2].closeDate, "20240105");
}

TEST(PldCheck, EmptyDayAndUncheckedIdentity) {
  EXPECT_EQ(CheckPldFile(header() + PldAA(0), kExpect).code, 0);
  // Without expectations any mailbox, date and sequence pass.
  EXPECT_EQ(CheckPldFile(PldHeader("OTHER", "19991231", 7) + PldAA(0), PldExpect{}).code, 0);
}

// Records of every layout the station writes, composed field by field, are measured right.
TEST(PldCheck, RecordsOfEveryKindAreMeasured) {
  std::string ga = "*GA006" + std::string("03") + Text("a@b.ca", 50) + Text("", 5) +
                   Text("SHIPPER", 35) + Text("", 50) + Text("", 50) + " " + Text("", 100) + "  " +
                   Text("", 75);
  std::string na = "*NA001" + Text("message", 150);
  std::string na5 = "*NA005" + Text("comment", 150) + Text("", 150);
  std::string ea = "*EA";                                   // tag alone
  std::string evs = "*EAEVS" + Signed(100, 16, 2) + "CAD";  // declared value
  std::string lsn = "*EALSN" + std::string("7QABCDE1");     // unpadded compact number
  std::string cod = "*EACOD00" + Signed(50, 16, 2) + "CAD" + "12345678901";
  std::string ia = "*IA" + Text("7QABC", 11) + "1" + Text("GOODS", 50) + Text("", 11) +
                   Text("", 3) + Text("", 2) + Text("", 5);
  std::string la = "*LA" + Text("20240105", 8) + Signed(10, 16, 2) + "CAD" + Text("INV1", 35) +
                   Text("", 35) + Signed(10, 16, 2) + Signed(10, 16, 2) + "FOB" + Text("", 70) +
                   Signed(0, 16, 2) + Signed(0, 16, 2) + Signed(0, 16, 2) + Signed(0, 16, 2) + " ";
  std::string ma = "*MA" + Text("", 2) + "Y" + Text("AES123", 28) + " " + "  " + " " + "  ";
  std::string qa2 = "*QA002" + std::string("0") + "0" + Signed(0, 1, 1);
  std::string wpw = "*QAWPW1040";
  std::string isc = "*QAISC036";
  std::vector<std::string> middle = {ga, na, na5, ea, evs, lsn, cod, ia, la, ma, wpw, isc};
  std::string group = PldBA("7Q1", 1, "01") + PldCA("18", "X", "Y");
  for (const auto& r : middle) group += r;
  group += PldPA("7Q1") + qa2;
  group += PldSA(static_cast<int>(middle.size()) + 5);
  PldResult r = CheckPldFile(header() + PldAA(1) + group, kExpect);
  EXPECT_EQ(r.code, 0) << r.text;
}

TEST(PldCheck, ServiceCodesOfAnyTableWidth) {
  for (std::string service : {"", "7", "01", "ABC", "X1234"}) {
    std::string file = header() + PldAA(1) + PldBA("7Q1", 1, service) + PldPA("7Q1") + PldSA(3);
    PldResult r = CheckPldFile(file, kExpect);
    EXPECT_EQ(r.code, 0) << "service \"" << service << "\": " << r.text;
    if (r.code == 0) {
      EXPECT_EQ(r.packages.at(0).service, service);
    }
  }
}

TEST(PldCheck, MalformedFilesAreRefusedWithTheirCodes) {
  const std::string aa = PldAA(1);
  const std::string group = PldBA("7Q1", 1, "01") + PldPA("7Q1") + PldSA(3);
  std::string badCa = PldCA("99", "X", "Y");
  struct Case {
    const char* what;
    std::string file;
    int code;
  } cases[] = {
      {"empty file", "", code::kFileHeader},
      {"short header", header().substr(0, 50), code::kFileHeader},
      {"wrong message type", header().replace(4, 2, "49") + aa + group, code::kFileHeader},
      {"other mailbox", PldHeader("ZALOTHER", "20240105", 42) + aa + group, code::kFileMailbox},
      {"other close date", PldHeader("ZAL123456", "20240106", 42) + aa + group,
       code::kFileIdentity},
      {"other sequence", PldHeader("ZAL123456", "20240105", 43) + aa + group, code::kFileIdentity},
      {"no manifest record", header() + group, code::kFileHeader},
      {"manifest cut short", header() + aa.substr(0, 20), code::kFileTruncated},
      {"unknown tag", header() + aa + "*ZZ" + group, code::kFileRecord},
      {"junk between records", header() + aa + "xx" + group, code::kFileRecord},
      {"record outside a shipment", header() + aa + PldPA("7Q1") + group, code::kFileRecord},
      {"unknown option", header() + aa + PldBA("7Q1", 1, "01") + "*EAZZZ" + PldSA(3),
       code::kFileRecord},
      {"shipment without trailer", header() + aa + PldBA("7Q1", 1, "01") + PldPA("7Q1"),
       code::kFileTruncated},
      {"second shipment before trailer", header() + PldAA(2) + PldBA("7Q1", 1, "01") + group,
       code::kFileRecord},
      {"last record cut short", header() + aa + group.substr(0, group.size() - 3),
       code::kFileTruncated},
      {"trailer counts too few", header() + aa + PldBA("7Q1", 1, "01") + PldPA("7Q1") + PldSA(2),
       code::kFileGroupCount},
      {"trailer counts too many", header() + aa + PldBA("7Q1", 1, "01") + PldSA(5),
       code::kFileGroupCount},
      {"manifest counts two", header() + PldAA(2) + group, code::kFileShipmentCount},
      {"manifest counts none", header() + PldAA(0) + group, code::kFileShipmentCount},
      {"unknown address type", header() + aa + PldBA("7Q1", 1, "01") + badCa + PldSA(3),
       code::kFileField},
      {"trailer count not a number", header() + aa + PldBA("7Q1", 1, "01") + "*SA00000X",
       code::kFileField},
  };
  for (const auto& c : cases) {
    PldResult r = CheckPldFile(c.file, kExpect);
    EXPECT_EQ(r.code, c.code) << c.what << ": " << r.text;
    EXPECT_FALSE(r.text.empty()) << c.what;
  }
}

}  // namespace
}  // namespace kv::dcserver
