// The station's texts in English or French, by the two-letter language code of the setting
// [System Settings] "Language" ("US" by default):
//   ChooseText     a pair of fixed texts in the code;
//   LookupMessage  a numbered message of the LANGUAGE table;
//   TFormTexts     the captions, hints, texts and list items of a window from the same table
//                  (TranslateForm, in station/ui, applies them to a Qt window).
//
// The LANGUAGE table is "LANGUAGE.DBF" in the programs' directory, with two tags:
//   "MESSAGEID"  the language code right-aligned in 2 characters and the message number right-
//                aligned in 5 ("FR" and 8208 give "FR 8208");
//   "FORM"       the language code, the window's name, the control's name and the property
//                name, left-aligned in 2, 20, 43 and 8 characters (73 in all). Names longer
//                than their width are not cut: the key grows.
// Each record holds its text in the character field "text"; several records with one "FORM"
// key are the items of a list property, in index order. Texts come back as the table holds them
// (Windows-1252) without their trailing blanks.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/table_context.h"

namespace kv::station {

// The French text when the code is exactly "FR" (upper case), otherwise the English one.
std::string ChooseText(std::string_view language, std::string_view english,
                       std::string_view french);

// The keys of the two tags.
std::string MessageKey(std::string_view language, int number);
std::string FormKey(std::string_view language, std::string_view window, std::string_view control,
                    std::string_view property);

// A numbered message. With the code "US" a non-empty default text is the answer and the table
// is not read. Otherwise the record's text; empty when LANGUAGE.DBF is missing from
// `directory` or has no record for the key (the default text does not stand in then).
std::string LookupMessage(std::string_view language, int number, std::string_view directory,
                          std::string_view defaultText);

// The "FORM" records of one window, with the table open (once) for the object's lifetime.
// With no LANGUAGE.DBF in the directory nothing is found. Names are trimmed of blanks before
// they go into the key.
class TFormTexts {
 public:
  TFormTexts(std::string_view language, std::string_view window, std::string_view directory);
  ~TFormTexts();
  TFormTexts(const TFormTexts&) = delete;
  TFormTexts& operator=(const TFormTexts&) = delete;

  bool IsOpen() const { return table_ != 0; }
  const std::string& Window() const { return window_; }

  // A single property (Caption, Hint, Text): the record's text, nothing when there is none.
  std::optional<std::string> Find(std::string_view control, std::string_view property);
  // A list property (Items, Tabs, Lines): the texts of every record with the key, in index
  // order; empty when there is none.
  std::vector<std::string> FindList(std::string_view control, std::string_view property);

 private:
  TEngineUse engine_;
  int table_ = 0;
  std::string language_;
  std::string window_;
};

}  // namespace kv::station
