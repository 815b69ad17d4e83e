// The bilingual texts: ChooseText, the keys of the LANGUAGE table, LookupMessage and the window
// texts of TFormTexts, on a real LANGUAGE table.
#include "station/texts.h"

#include <gtest/gtest.h>

#include "tests/station/station_test_util.h"
#include "tests/station/texts_test_tables.h"

namespace kv::station {
namespace {

using test::LanguageRow;
using test::MakeLanguageTable;
using test::TempDir;

TEST(ChooseText, FrenchOnlyForTheCodeFR) {
  const std::pair<const char*, const char*> cases[] = {{"FR", "non"}, {"fr", "no"}, {"Fr", "no"},
                                                       {"US", "no"},  {"", "no"},   {"FRA", "no"},
                                                       {" FR", "no"}};
  for (const auto& [code, expected] : cases) {
    EXPECT_EQ(ChooseText(code, "no", "non"), expected) << '"' << code << '"';
  }
}

TEST(LanguageKeys, AreLaidOutByWidth) {
  EXPECT_EQ(MessageKey("FR", 8208), "FR 8208");
  EXPECT_EQ(MessageKey("US", 5), "US    5");
  EXPECT_EQ(MessageKey("F", 12345), " F12345");

  const std::string key = FormKey("FR", " TfrmMain ", "btnOk", "Caption");
  EXPECT_EQ(key.size(), 73u);
  EXPECT_EQ(key, "FR" + std::string("TfrmMain") + std::string(12, ' ') + "btnOk" +
                     std::string(38, ' ') + "Caption ");

  // Names longer than their width are not cut: the key grows.
  const std::string longWindow(25, 'W');
  const std::string longControl(50, 'c');
  const std::string grown = FormKey("FR", longWindow, longControl, "Hint");
  EXPECT_EQ(grown, "FR" + longWindow + longControl + "Hint    ");
}

class LanguageTable : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeLanguageTable(dir_.str(), {
                                      {"FR", 8208, "", "", "", "Envoi en cours   "},
                                      {"US", 8208, "", "", "", "Sending"},
                                      {"FR", 82, "", "", "", "Court"},
                                      {"FR", 0, "TfrmTrack", "TfrmTrack", "Caption", "Suivi"},
                                      {"FR", 0, "TfrmTrack", "btnGo", "Caption", "Chercher"},
                                      {"FR", 0, "TfrmTrack", "cboKind", "Items", "Colis"},
                                      {"FR", 0, "TfrmTrack", "cboKind", "Items", "Envoi"},
                                      {"FR", 0, "TfrmTrack", "btnGo", "Hint", "Lance la recherche"},
                                      {"FR", 0, "TfrmTrack", "cboKind", "Items",
                                       "R\xE9"
                                       "f\xE9rence"},
                                      {"US", 0, "TfrmTrack", "cboKind", "Items", "Package"},
                                  });
  }
  TempDir dir_;
};

TEST_F(LanguageTable, LookupMessage) {
  const std::string d = dir_.str();
  EXPECT_EQ(LookupMessage("FR", 8208, d, ""), "Envoi en cours");  // trailing blanks cut
  EXPECT_EQ(LookupMessage("FR", 8208, d, "Sending file"), "Envoi en cours");
  EXPECT_EQ(LookupMessage("FR", 82, d, ""), "Court");      // not confused with 8208
  EXPECT_EQ(LookupMessage("FR", 9999, d, "Default"), "");  // a miss gives empty, not the default
  EXPECT_EQ(LookupMessage("US", 8208, d, "Built in"), "Built in");  // the default, no look-up
  EXPECT_EQ(LookupMessage("US", 8208, d, ""), "Sending");
  EXPECT_EQ(LookupMessage("fr", 8208, d, ""), "");
}

TEST(LookupMessageWithoutTable, GivesTheDefaultForUSOnly) {
  TempDir dir;
  EXPECT_EQ(LookupMessage("US", 8208, dir.str(), "Sending"), "Sending");
  EXPECT_EQ(LookupMessage("FR", 8208, dir.str(), "Sending"), "");
  EXPECT_EQ(LookupMessage("US", 8208, dir.str(), ""), "");
  EXPECT_EQ(LookupMessage("FR", 8208, dir.str() + "/missing", ""), "");
}

TEST_F(LanguageTable, FormTextsFindSinglesAndLists) {
  TFormTexts texts("FR", "TfrmTrack", dir_.str());
  ASSERT_TRUE(texts.IsOpen());
  EXPECT_EQ(texts.Find("TfrmTrack", "Caption"), "Suivi");
  EXPECT_EQ(texts.Find(" btnGo ", "Caption"), "Chercher");  // names trimmed
  EXPECT_EQ(texts.Find("btnGo", "Hint"), "Lance la recherche");
  EXPECT_EQ(texts.Find("btnGo", "Text"), std::nullopt);
  EXPECT_EQ(texts.Find("btn", "Caption"), std::nullopt);  // not a prefix match of "btnGo"
  // Every row of the key, in index order (the order they were added among equal keys).
  EXPECT_EQ(texts.FindList("cboKind", "Items"), (std::vector<std::string>{"Colis", "Envoi",
                                                                          "R\xE9"
                                                                          "f\xE9rence"}));
  EXPECT_TRUE(texts.FindList("lstNone", "Items").empty());

  TFormTexts english("US", "TfrmTrack", dir_.str());
  EXPECT_EQ(english.FindList("cboKind", "Items"), std::vector<std::string>{"Package"});
  EXPECT_EQ(english.Find("TfrmTrack", "Caption"), std::nullopt);
}

TEST(FormTextsWithoutTable, FindNothing) {
  TempDir dir;
  TFormTexts texts("FR", "TfrmTrack", dir.str());
  EXPECT_FALSE(texts.IsOpen());
  EXPECT_EQ(texts.Find("TfrmTrack", "Caption"), std::nullopt);
  EXPECT_TRUE(texts.FindList("cboKind", "Items").empty());
}

}  // namespace
}  // namespace kv::station
