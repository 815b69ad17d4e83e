// The settings update of the mailbox (message type "57" whose content starts with "[ODTRIGGER]"):
// a profile of sections and name=value lines written into KORVALIN.INI.
//
// Every line is written under the same section and name, the value being the text after the
// first "=" (at most 255 characters); lines without "=" or without a section are skipped. Three
// kinds of line are not written as they come:
//
// - a key the station keeps enciphered (the settings of kind Enciphered, and the dial-up
//   passwords of [ISP Accounts]) is written enciphered with the station's settings cipher; when it
//   cannot be enciphered nothing is written and a status line says so;
// - the data-centre address ([ASYNC] "HostIP") and the proxy ([Internet Settings] "Proxy
//   Address" and "Proxy Port") are written only when the link would accept them (the checks of
//   link_settings.h, the proxy address and port checked as the pair they make after the update);
//   a refused line keeps the old value and gets a status line with the reason;
// - every other key is written as it came.
//
// Status lines name each updated key, never its value.
#pragma once

#include <string>

namespace kv::transmit {

struct TRequestContext;

// Applies the update in `file` (a station path) to KORVALIN.INI; returns the number of settings
// written.
int ApplySettingsUpdate(const TRequestContext& c, const std::string& file);

}  // namespace kv::transmit
