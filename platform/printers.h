// The printers the system offers, by name, and its default printer.
//
// Platform layer, printers. The list is the CUPS destinations as "lpstat -e" gives them (one name
// a line, in CUPS's order), the default the destination of "lpstat -d". Both run with LC_ALL=C
// and a time limit of a few seconds. Without CUPS (no lpstat, no server, a time-out) the list is
// empty and there is no default: never an error. $KV_LPSTAT names another program to run in
// place of lpstat (tests). The list is asked afresh on every call; callers that resolve several
// names keep one list.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

std::vector<std::string> printerNames();
// The CUPS destinations followed by the station's PDF destination `pdfDestination` (a name the
// settings give to documents that go to PDF files), unless it is empty or CUPS lists that name
// already. The list the print dispatcher counts printer positions in.
std::vector<std::string> printerNames(std::string_view pdfDestination);
std::string defaultPrinter();  // empty when there is none

// The readings of lpstat's output, on their own.
std::vector<std::string> parsePrinterList(std::string_view lpstatE);
std::string parseDefaultPrinter(std::string_view lpstatD);

}  // namespace kv::platform
