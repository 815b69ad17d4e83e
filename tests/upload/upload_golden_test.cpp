// The upload file of a small fixed day, checked record by record against records written by hand
// from the layout tables: each expected record is the list of its fields in layout order, and
// its length is checked against the layout's record length before it is compared.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/upload/upload_test_station.h"
#include "tools/dcserver/pld_check.h"
#include "transmit/upload/upload_driver.h"

namespace kv::upload::test {
namespace {

using namespace schema::tables;

// One expected record: its fields in layout order and the layout's length.
struct Expected {
  size_t length;
  std::string bytes;
};
Expected Rec(size_t length, std::initializer_list<std::string> fields) {
  Expected e{length, {}};
  for (const std::string& f : fields) e.bytes += f;
  EXPECT_EQ(e.bytes.size(), length) << "expectation of the wrong length: " << e.bytes.substr(0, 6);
  return e;
}

const std::string kTrackA1 = "7Q1234560100000017";
const std::string kTrackA2 = "7Q1234560100000025";
const std::string kTrackB1 = "7Q1234561100000033";
const std::string kTrackC1 = "7Q1234569900000041";
const std::string kTrackC2 = "7Q1234569900000058";
const std::string kTrackD1 = "7Q1234560100000066";

const Row kMainShipperBlock = {
    {"SH_ACCTNO", "123456"},   {"SH_NAME", "NORTHWIND PARTS"}, {"SH_CONTACT", "ANNE ROY"},
    {"SH_ADDR1", "1 MAIN ST"}, {"SH_CITY", "OTTAWA"},          {"SH_PROV", "ON"},
    {"SH_POSTAL", "K1A0B1"},   {"SH_COUNTRY", "CA"},           {"SH_PHONE", "613-555-0100"},
    {"SH_TAXID", "TAX1"},      {"SHIPPER_ID", "MAIN"},         {"MANI_NUM", kManifest},
    {"CLOSEDATE", "20261215"}, {"SHIPDATE", "20261215"},       {"CURR_TYPE", "CAD"}};

Row Shipment(Row own) {
  Row row = kMainShipperBlock;
  row.insert(row.end(), own.begin(), own.end());
  return row;
}

// The station and its day: four shipment groups (domestic, electronic return label,
// international with customs documents, consolidated of two records) and three records that
// the selection leaves out.
void MakeDay(TestStation& st) {
  st.Ini("System Settings", "Ship Ref1 Type Code", "PO");
  st.Ini("COD Options", "Use Tagless COD", "0");
  st.Table(st.dir, kShipper,
           {{{"SHIPPER_ID", "MAIN"},
             {"MAIN", "T"},
             {"SH_ACCTNO", "123456"},
             {"SH_NAME", "NORTHWIND PARTS"},
             {"SH_CONTACT", "ANNE ROY"},
             {"SH_ADDR1", "1 MAIN ST"},
             {"SH_CITY", "OTTAWA"},
             {"SH_PROV", "ON"},
             {"SH_POSTAL", "K1A0B1"},
             {"SH_COUNTRY", "CA"},
             {"SH_PHONE", "613-555-0100"},
             {"SH_TAXID", "TAX1"},
             {"PLDUSER1", "dialup"},
             {"CSE_NAME", "NORTHWIND"},
             {"CSE_CITY", "TORONTO"},
             {"CSE_PROV", "ON"},
             {"CSE_POSTAL", "M5V2T6"},
             {"CSE_CTRY", "CA"}}});
  st.Table(st.ratingDir, kCountry,
           {{{"CODE", "CA"}, {"IATA", "CA"}},
            {{"CODE", "US"}, {"IATA", "US"}},
            {{"CODE", "GB"}, {"IATA", "GB"}}});
  st.Table(st.ratingDir, kServices,
           {{{"SVC_TYPE", "D"}, {"OPTION", "1"}, {"TRACK_CODE", "01"}, {"PLD_CODE", "07"}},
            {{"SVC_TYPE", "T"}, {"OPTION", "5"}, {"TRACK_CODE", "11"}, {"PLD_CODE", "65"}}});
  st.Table(st.ratingDir, kPorts, {});
  st.Table(st.ratingDir, kCustomsConfederations, {});
  st.Table(st.dir, kIscTypes, {{{"CODE", "AB"}}, {{"CODE", "PR"}}});
  st.Table(st.dir, kPldStat,
           {{{"FILEDATE", "20261215"},
             {"FILETIME", "18:00:00"},
             {"MANINUM", kManifest},
             {"SEQNO", "42"},
             {"METRIC", "T"},
             {"SH_ACCTNO", "123456"},
             {"SENT", "F"}}});

  st.Archive('S', {Shipment({{"SHIPMENTID", "1"},
                             {"TRACK_NO", kTrackA1},
                             {"ST_NAME", "BOREAL TOOLS"},
                             {"ST_CONTACT", "LUC GAGNON"},
                             {"ST_ADDR1", "22 RUE KING"},
                             {"ST_CITY", "MONTREAL"},
                             {"ST_PROV", "QC"},
                             {"ST_POSTAL", "H3B 2Y5"},
                             {"ST_COUNTRY", "CA"},
                             {"ST_PHONE", "905-555 1234"},
                             {"PKG_TYPE", "0"},
                             {"PKG_COUNT", "2"},
                             {"TOT_WGT", "17.4"},
                             {"BILL_WGT", "20"},
                             {"TOT_DIM", "15"},
                             {"SRV_LVL", "1"},
                             {"BILL_OPT", "F/C"},
                             {"REFERENCE0", "PO 123"},
                             {"NTFENABLE", "T"},
                             {"NTFEMAIL1", "luc@boreal.example"},
                             {"NTFSHIP1", "T"},
                             {"NTFSUB1", "2"},
                             {"EMAILTEXT", "Your parcel\r\nis on its way"},
                             {"NTFFAIL", "fail@northwind.example"},
                             {"COMM_ENTS", "HANDLE WITH CARE"},
                             {"ISC_TYPES", "ABPR"}}),
                   Shipment({{"SHIPMENTID", "2"},
                             {"TRACK_NO", kTrackB1},
                             {"ST_NAME", "ACME INC"},
                             {"ST_CONTACT", "JOHN DOE"},
                             {"ST_ADDR1", "500 BROADWAY"},
                             {"ST_CITY", "NEW YORK"},
                             {"ST_PROV", "NY"},
                             {"ST_POSTAL", "10012"},
                             {"ST_COUNTRY", "US"},
                             {"ST_PHONE", "212-555-0147"},
                             {"ST_TAXID", "US-TAX-9"},
                             {"SO_NAME", "NORTHWIND WAREHOUSE"},
                             {"SO_CONTACT", "MAX KING"},
                             {"SO_ADDR1", "77 DOCK RD"},
                             {"SO_CITY", "HAMILTON"},
                             {"SO_PROV", "ON"},
                             {"SO_POSTAL", "L8P 4R5"},
                             {"SO_COUNTRY", "CA"},
                             {"SO_PHONE", "905 555 0111"},
                             {"SO_ACCTNO", "654321"},
                             {"SO_TAXID", "SO-TAX"},
                             {"DT_NAME", "ACME INC"},
                             {"DT_CONTACT", "JOHN DOE"},
                             {"DT_ADDR1", "500 BROADWAY"},
                             {"DT_CITY", "NEW YORK"},
                             {"DT_PROV", "NY"},
                             {"DT_POSTAL", "10012"},
                             {"DT_COUNTRY", "US"},
                             {"DT_PHONE", "212 555 0147"},
                             {"DT_ACCTNO", "D4455"},
                             {"BT_COUNTRY", "CA"},
                             {"PKG_TYPE", "2"},
                             {"PKG_COUNT", "1"},
                             {"TOT_WGT", "2.5"},
                             {"BILL_WGT", "3"},
                             {"TOT_DIM", "1"},
                             {"SRV_LVL", "11"},
                             {"BILL_OPT", "F/D"},
                             {"BILL_FRT", "1"},
                             {"BILL_DT", "3"},
                             {"DECL_VALUE", "200"},
                             {"SAT_DELV", "T"},
                             {"LID", "LID42"},
                             {"E_INV", "T"},
                             {"RES_IND", "T"},
                             {"INV_COMM", "SAMPLES"},
                             {"INV_TOTAL", "150"},
                             {"CHARGE", "20"},
                             {"ADD_CHARGE", "1"},
                             {"INVOICE_NO", "INV-77"},
                             {"TERMS_SALE", "DDU"},
                             {"CUSTOMS_D", "MACHINE PARTS"},
                             {"CST_BROKER", "US123"},
                             {"AES", "X20261215000001"}}),
                   Shipment({{"SHIPMENTID", "3"},
                             {"TRACK_NO", kTrackC1},
                             {"CSE", "T"},
                             {"ST_NAME", "SHOP ONE"},
                             {"ST_CONTACT", "AL ONE"},
                             {"ST_COUNTRY", "CA"},
                             {"PKG_TYPE", "0"},
                             {"PKG_COUNT", "1"},
                             {"TOT_WGT", "4"},
                             {"TOT_DIM", "6"},
                             {"SRV_LVL", "99"},
                             {"BILL_OPT", "PRE"},
                             {"CURR_TYPE", ""}}),
                   Shipment({{"SHIPMENTID", "4"},
                             {"TRACK_NO", kTrackC1},
                             {"CSE", "T"},
                             {"ST_NAME", "SHOP TWO"},
                             {"ST_CONTACT", "BO TWO"},
                             {"ST_COUNTRY", "CA"},
                             {"PKG_TYPE", "0"},
                             {"PKG_COUNT", "1"},
                             {"TOT_WGT", "6"},
                             {"TOT_DIM", "8"},
                             {"SRV_LVL", "99"},
                             {"BILL_OPT", "PRE"},
                             {"CURR_TYPE", ""}}),
                   Shipment({{"SHIPMENTID", "5"},
                             {"TRACK_NO", "7Q1234560100000074"},
                             {"VOID", "T"},
                             {"ERR_CODE", "Blank or missing tracking number"},
                             {"ST_COUNTRY", "CA"}}),
                   Shipment({{"SHIPMENTID", "6"},
                             {"TRACK_NO", kTrackD1},
                             {"RS", "6"},
                             {"ST_NAME", "RETURN CUSTOMER"},
                             {"ST_CONTACT", "PAT LEE"},
                             {"ST_ADDR1", "9 ELM ST"},
                             {"ST_CITY", "OTTAWA"},
                             {"ST_PROV", "ON"},
                             {"ST_POSTAL", "K2P1L4"},
                             {"ST_COUNTRY", "CA"},
                             {"BT_NAME", "NORTHWIND PARTS"},
                             {"BT_CONTACT", "ANNE ROY"},
                             {"BT_ADDR1", "1 MAIN ST"},
                             {"BT_CITY", "OTTAWA"},
                             {"BT_PROV", "ON"},
                             {"BT_POSTAL", "K1A 0B1"},
                             {"BT_COUNTRY", "CA"},
                             {"BT_PHONE", "613 555 0100"},
                             {"BT_FAX", "555-1234"},
                             {"BT_ACCTNO", "123456"},
                             {"PKG_TYPE", "0"},
                             {"PKG_COUNT", "1"},
                             {"TOT_WGT", "3"},
                             {"TOT_DIM", "4"},
                             {"SRV_LVL", "01"},
                             {"BILL_OPT", "PRE"},
                             {"BILL_FRT", "3"},
                             {"EMAILASN", "pat@lee.example"},
                             {"EMAILASN3", "a@x.example;b@y.example;"},
                             {"EMAILASN2", "bounce@northwind.example"},
                             {"REFERENCE0", "RMA-9"},
                             {"REFERENCE1", "ORIG-1"}}),
                   Shipment({{"SHIPMENTID", "7"},
                             {"TRACK_NO", "7Q1234560100000082"},
                             {"MANI_NUM", "0009999990"},
                             {"ST_COUNTRY", "CA"}}),
                   Shipment({{"SHIPMENTID", "8"},
                             {"TRACK_NO", "7Q1234560100000090"},
                             {"CARRIER", "2"},
                             {"ST_COUNTRY", "CA"}})});
  st.Archive('P', {{{"SHIPMENTID", "1"},
                    {"PKG_NO", "1"},
                    {"TRACK_NO", kTrackA1},
                    {"WGT", "12.4"},
                    {"DIM_WGT", "10"},
                    {"LENGTH", "30.5"},
                    {"WIDTH", "20"},
                    {"HEIGHT", "10"},
                    {"COD_AMT", "25.5"},
                    {"SHIP_REF1", "REF-A1"}},
                   {{"SHIPMENTID", "1"},
                    {"PKG_NO", "2"},
                    {"TRACK_NO", kTrackA2},
                    {"WGT", "5"},
                    {"DIM_WGT", "5"},
                    {"LENGTH", "10"},
                    {"WIDTH", "10"},
                    {"HEIGHT", "10"},
                    {"DG_P_TYPE", "2"},
                    {"DG_QVALUE", "0.5"}},
                   {{"SHIPMENTID", "2"},
                    {"PKG_NO", "1"},
                    {"TRACK_NO", kTrackB1},
                    {"WGT", "2.5"},
                    {"DIM_WGT", "1"},
                    {"LENGTH", "15"},
                    {"WIDTH", "10"},
                    {"HEIGHT", "5"},
                    {"DECL_VAL", "200"},
                    {"DEL_CONF", "1"}},
                   {{"SHIPMENTID", "3"},
                    {"PKG_NO", "1"},
                    {"TRACK_NO", kTrackC1},
                    {"WGT", "4"},
                    {"DIM_WGT", "6"},
                    {"LENGTH", "10"},
                    {"WIDTH", "10"},
                    {"HEIGHT", "10"}},
                   {{"SHIPMENTID", "4"},
                    {"PKG_NO", "1"},
                    {"TRACK_NO", kTrackC2},
                    {"WGT", "6"},
                    {"DIM_WGT", "8"},
                    {"LENGTH", "10"},
                    {"WIDTH", "10"},
                    {"HEIGHT", "10"}},
                   {{"SHIPMENTID", "6"},
                    {"PKG_NO", "1"},
                    {"TRACK_NO", kTrackD1},
                    {"WGT", "3"},
                    {"DIM_WGT", "4"},
                    {"LENGTH", "20"},
                    {"WIDTH", "15"},
                    {"HEIGHT", "10"},
                    {"REFERENCE1", "RET-REF"}}});
  st.Archive('I', {{{"SHIPMENTID", "2"},
                    {"HARM_CODE", "8483.10-00"},
                    {"PART_NUM", "P-100"},
                    {"CTRY_ORG", "CA"},
                    {"TOTAL_VAL", "150"},
                    {"UNIT_VALUE", "1.5"},
                    {"NUM_UNITS", "2.7"},
                    {"UNIT_MEAS", "PCS"},
                    {"PART_DESC1", "GEAR"},
                    {"COM_REMARK", "NEW"}}});
  std::vector<Row> goods;
  for (const char* id : {"UN1993", "UN1994", "UN1995", "UN1996"}) {
    goods.push_back({{"SHIPMENTID", "1"},
                     {"PKG_NO", "2"},
                     {"REG_SET", "IATA"},
                     {"HAZ_CL_NO", "3"},
                     {"HAZMAT_ID", id},
                     {"PACK_GR_NO", "II"},
                     {"HAZMAT_QTY", "1"},
                     {"HAZMAT_UNT", "L"},
                     {"HAZMAT_P_I", "353"},
                     {"TRANS_MODE", "CARGO AIRCRAFT ONLY"},
                     {"EMERG_PHON", "1-800-555-0199"},
                     {"HAZMAT_NAM", "FLAMMABLE LIQUID, N.O.S."},
                     {"TECH_NAME", "ACETONE"},
                     {"HAZMAT_P_T", "FIBREBOARD BOX"},
                     {"LABEL_REQ", "FLAMMABLE LIQUID"},
                     {"ERPCONTACT", "J SMITH"}});
  }
  st.Archive('D', goods);
}

Expected Goods(const std::string& id) {
  return Rec(1068, {"*QA",
                    "003",
                    Pad("IATA", 5),
                    Blanks(2),
                    Pad("3", 7),
                    Blanks(7),
                    Pad(id, 6),
                    Blanks(10),
                    Pad("II", 5),
                    Blanks(1),
                    Pad("1", 5),
                    Pad("L", 10),
                    Pad("353", 4),
                    Pad("CARGO AIRCRAFT ONLY", 30),
                    Pad("1-800-555-0199", 25),
                    Pad("FLAMMABLE LIQUID, N.O.S.", 150),
                    Pad("ACETONE", 200),
                    Blanks(255),
                    Pad("FIBREBOARD BOX", 255),
                    Pad("FLAMMABLE LIQUID", 50),
                    Pad("J SMITH", 35)});
}

std::vector<Expected> ExpectedFile() {
  const std::string main06Phone = Pad("16135550100", 15);
  return {
      // File header and manifest record.
      Rec(77, {"0200", "48", Blanks(24), Pad("ZAL10.0.0", 10), "20261215", "000000000000042", "00",
               "123", "000000001"}),
      Rec(47, {"*AA", Pad("123456", 10), "CA", Pad("TAX1", 15), " ", "0001234", "056", "000004"}),

      // A: domestic, two packages (COD; four dangerous-goods lines), a shipped notice.
      Rec(135, {"*BA", Pad(kTrackA1, 35), "00002", "+0000000000000174", "0", "+0000000000000200",
                "KGS", "07", "COL", "10", Pad("ANNE ROY", 35), "3", "CM", "CAD", "000002"}),
      Rec(282, {"*CA", "18", Pad("LUC GAGNON", 35), Pad("BOREAL TOOLS", 35), Pad("22 RUE KING", 35),
                Blanks(35), Blanks(35), Pad("MONTREAL", 30), Pad("QC", 5), Pad("H3B2Y5", 9), "CA",
                Pad("19055551234", 15), Blanks(16), Blanks(10), Blanks(15)}),
      Rec(43, {"*FA", "001", "PO", Pad("PO 123", 35)}),
      Rec(376, {"*GA", "006", "03", Pad("luc@boreal.example", 50), Blanks(5),
                Pad("NORTHWIND PARTS", 35), Blanks(50), Pad("fail@northwind.example", 50), " ",
                Blanks(15), Blanks(35), Blanks(35), Blanks(15), "02", Blanks(75)}),
      Rec(156, {"*NA", "001", Pad("Your parcelis on its way", 150)}),
      Rec(306, {"*NA", "005", Pad("HANDLE WITH CARE", 150), Blanks(150)}),
      Rec(9, {"*QA", "ISC", "036"}),
      Rec(9, {"*QA", "ISC", "033"}),
      Rec(169, {"*PA", Pad(kTrackA1, 35), "02", "+0000124", Pad("LUC GAGNON", 35),
                Pad("19055551234", 15), Blanks(35), " ", "+0000100", "+00003050", "+00002000",
                "+00001000"}),
      Rec(41, {"*EA", "COD", "00", "+000000000000002550", "CAD", "12345678901"}),
      Rec(43, {"*FA", "003", "  ", Pad("REF-A1", 35)}),
      Rec(169, {"*PA", Pad(kTrackA2, 35), "02", "+0000050", Pad("LUC GAGNON", 35),
                Pad("19055551234", 15), Blanks(35), " ", "+0000050", "+00001000", "+00001000",
                "+00001000"}),
      Goods("UN1993"),
      Goods("UN1994"),
      Goods("UN1995"),
      Rec(11, {"*QA", "002", "1", "0", "+05"}),
      Rec(9, {"*SA", "000017"}),

      // D: electronic return label, freight billed to a third party.
      Rec(135, {"*BA", Pad(kTrackD1, 35), "00001", "+0000000000000030", " ", "+0000000000000040",
                "KGS", "07", "PRE", "10", Pad("ANNE ROY", 35), "3", "CM", "CAD", "000001"}),
      Rec(282, {"*CA", "01", Pad("ANNE ROY", 35), Pad("NORTHWIND PARTS", 35), Pad("1 MAIN ST", 35),
                Blanks(35), Blanks(35), Pad("OTTAWA", 30), Pad("ON", 5), Pad("K1A0B1", 9), "CA",
                main06Phone, Blanks(16), Blanks(10), Blanks(15)}),
      Rec(282, {"*CA", "07", Pad("ANNE ROY", 35), Pad("NORTHWIND PARTS", 35), Pad("1 MAIN ST", 35),
                Blanks(35), Blanks(35), Pad("OTTAWA", 30), Pad("ON", 5), Pad("K1A0B1", 9), "CA",
                main06Phone, "1" + Pad("15551234", 15), Pad("123456", 10), Blanks(15)}),
      Rec(282, {"*CA", "18", Pad("PAT LEE", 35), Pad("RETURN CUSTOMER", 35), Pad("9 ELM ST", 35),
                Blanks(35), Blanks(35), Pad("OTTAWA", 30), Pad("ON", 5), Pad("K2P1L4", 9), "CA",
                Blanks(15), Blanks(16), Blanks(10), Blanks(15)}),
      Rec(282, {"*CA", "37", Pad("ANNE ROY", 35), Pad("NORTHWIND PARTS", 35), Pad("1 MAIN ST", 35),
                Blanks(35), Blanks(35), Pad("OTTAWA", 30), Pad("ON", 5), Pad("K1A0B1", 9), "CA",
                main06Phone, Blanks(16), Pad("123456", 10), Pad("TAX1", 15)}),
      Rec(6, {"*EA", "ERL"}),
      Rec(43, {"*FA", "001", "PO", Pad("RMA-9", 35)}),
      Rec(43, {"*FA", "002", "  ", Pad("ORIG-1", 35)}),
      Rec(376, {"*GA", "001", "03", Pad("pat@lee.example", 50), "ENGUS", Pad("RETURN CUSTOMER", 35),
                Blanks(50), Blanks(50), " ", Blanks(15), Blanks(35), Blanks(35), Blanks(15), "  ",
                Blanks(75)}),
      Rec(376, {"*GA", "004", "03", Pad("a@x.example", 50), Blanks(5), Pad("RETURN CUSTOMER", 35),
                Blanks(50), Pad("bounce@northwind.example", 50), " ", Blanks(15), Blanks(35),
                Blanks(35), Blanks(15), "  ", Blanks(75)}),
      Rec(376, {"*GA", "004", "03", Pad("b@y.example", 50), Blanks(5), Pad("RETURN CUSTOMER", 35),
                Blanks(50), Pad("bounce@northwind.example", 50), " ", Blanks(15), Blanks(35),
                Blanks(35), Blanks(15), "  ", Blanks(75)}),
      Rec(10, {"*QA", "WPW", "40", "10"}),
      Rec(169,
          {"*PA", Pad(kTrackD1, 35), "02", "+0000030", Pad("ANNE ROY", 35), Pad("16135550100", 15),
           Pad("RETURNS", 35), " ", "+0000040", "+00002000", "+00001500", "+00001000"}),
      Rec(43, {"*FA", "005", "  ", Pad("RET-REF", 35)}),
      Rec(43, {"*FA", "008", "  ", Pad("RET-REF", 35)}),
      Rec(9, {"*SA", "000016"}),

      // B: Canada to the United States with customs documents; duties paid by a third party.
      Rec(135, {"*BA", Pad(kTrackB1, 35), "00001", "+0000000000000010", " ", "+0000000000000030",
                "KGS", "65", "F/D", "10", Pad("ANNE ROY", 35), "3", "CM", "CAD", "000001"}),
      Rec(282,
          {"*CA", "05", Pad("MAX KING", 35), Pad("NORTHWIND WAREHOUSE", 35), Pad("77 DOCK RD", 35),
           Blanks(35), Blanks(35), Pad("HAMILTON", 30), Pad("ON", 5), Pad("L8P4R5", 9), "CA",
           Pad("19055550111", 15), Blanks(16), Pad("654321", 10), Pad("SO-TAX", 15)}),
      Rec(282, {"*CA", "06", Pad("ANNE ROY", 35), Pad("NORTHWIND PARTS", 35), Pad("1 MAIN ST", 35),
                Blanks(35), Blanks(35), Pad("OTTAWA", 30), Pad("ON", 5), Pad("K1A0B1", 9), "CA",
                main06Phone, Blanks(16), Pad("123456", 10), Pad("TAX1", 15)}),
      Rec(282, {"*CA", "08", Pad("JOHN DOE", 35), Pad("ACME INC", 35), Pad("500 BROADWAY", 35),
                Blanks(35), Blanks(35), Pad("NEW YORK", 30), Pad("NY", 5), Pad("10012", 9), "US",
                Pad("12125550147", 15), Blanks(16), Pad("D4455", 10), Blanks(15)}),
      Rec(282, {"*CA", "18", Pad("JOHN DOE", 35), Pad("ACME INC", 35), Pad("500 BROADWAY", 35),
                Blanks(35), Blanks(35), Pad("NEW YORK", 30), Pad("NY", 5), Pad("10012", 9), "US",
                Pad("12125550147", 15), Blanks(16), Blanks(10), Pad("US-TAX-9", 15)}),
      Rec(28, {"*EA", "EVS", "+000000000000020000", "CAD"}),
      Rec(6, {"*EA", "SAT"}),
      Rec(16, {"*EA", "RLI", Pad("LID42", 10)}),
      Rec(7, {"*EA", "PLI", "0"}),
      Rec(6, {"*EA", "RES"}),
      Rec(75, {"*NA", "003", Pad("SAMPLES", 69)}),
      Rec(86, {"*IA", "123456AAAAD", "1", Pad("MACHINE PARTS", 50), Blanks(11), "123", Blanks(2),
               Blanks(5)}),
      Rec(554, {"*KA",
                Pad("84831000", 35),
                Pad("P-100", 35),
                "001",
                "CA",
                "CAD",
                "+000000000000015000",
                "+000000000001500000",
                "0000002",
                "PCS",
                Blanks(35),
                Blanks(8),
                Pad("GEAR", 35),
                Blanks(35),
                Blanks(35),
                Blanks(15),
                Blanks(10),
                Blanks(10),
                Blanks(3),
                "0000000000",
                Blanks(3),
                "0000000000",
                Blanks(10),
                "+000000",
                "001",
                "+000000000000000000",
                "  ",
                Pad("NEW", 140),
                Blanks(35)}),
      Rec(291, {"*LA", "20261215", "+000000000000015000", "CAD", Pad("INV-77", 35), Blanks(35),
                "+000000000000015000", "+000000000000015000", "DDU", Blanks(35), Blanks(35),
                "+000000000000000000", "+000000000000000000", "+000000000000000000",
                "+000000000000000000", " "}),
      Rec(40, {"*MA", "  ", "Y", Pad("X20261215000001", 28), " ", "  ", " ", "  "}),
      Rec(169,
          {"*PA", Pad(kTrackB1, 35), "04", "+0000010", Pad("JOHN DOE", 35), Pad("12125550147", 15),
           Blanks(35), " ", "+0000010", "+00001500", "+00001000", "+00000500"}),
      Rec(28, {"*EA", "EVS", "+000000000000020000", "CAD"}),
      Rec(17, {"*EA", "DAS", Blanks(11)}),
      Rec(9, {"*SA", "000019"}),

      // C: one consolidated shipment of two records, one package each.
      Rec(135, {"*BA", Pad(kTrackC1, 35), "00002", "+0000000000000100", " ", "+0000000000000140",
                "KGS", "00", "PRE", "10", Blanks(35), "3", "CM", "CAD", "000002"}),
      Rec(282,
          {"*CA", "18", Blanks(35), Pad("VARIOUS CONSIGNEES", 35),
           Pad("NORTHWIND-COMBINED SHIPMENT", 35), Blanks(35), Blanks(35), Pad("TORONTO", 30),
           Pad("ON", 5), Pad("M5V2T6", 9), "CA", Blanks(15), Blanks(16), Blanks(10), Blanks(15)}),
      Rec(169, {"*PA", Pad(kTrackC1, 35), "02", "+0000040", Pad("AL ONE", 35), Blanks(15),
                Blanks(35), " ", "+0000060", "+00001000", "+00001000", "+00001000"}),
      Rec(169, {"*PA", Pad(kTrackC2, 35), "02", "+0000060", Pad("BO TWO", 35), Blanks(15),
                Blanks(35), " ", "+0000080", "+00001000", "+00001000", "+00001000"}),
      Rec(9, {"*SA", "000005"}),
  };
}

TEST(UploadGolden, DayFileMatchesTheLayoutsRecordByRecord) {
  TestStation st;
  MakeDay(st);
  auto settings = st.Settings();
  TUploadEnvironment env;
  env.settings = settings.get();
  TUpload upload(env);
  upload.Run(true);

  const std::string file = ReadFile(platform::resolvePath(upload.UploadFilePath("42")));
  ASSERT_FALSE(file.empty());
  size_t pos = 0;
  const std::vector<Expected> expected = ExpectedFile();
  for (size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    ASSERT_LE(pos + e.length, file.size()) << "the file ends before record " << i;
    EXPECT_EQ(file.substr(pos, e.length), e.bytes)
        << "record " << i << " (" << e.bytes.substr(0, 6) << ") at offset " << pos;
    pos += e.length;
  }
  EXPECT_EQ(pos, file.size()) << "records after the last expected one: "
                              << file.substr(pos, std::min<size_t>(file.size() - pos, 60));

  // The data centre's own reading of the file agrees.
  dcserver::PldResult check = dcserver::CheckPldFile(file, {});
  EXPECT_EQ(check.code, 0) << check.text;
  EXPECT_EQ(check.shipments, 4u);
}

}  // namespace
}  // namespace kv::upload::test
