// The data-centre requests besides the upload: commissioning, the configuration message, added
// shippers, and the mail check with its answers (book numbers, error reports, settings and
// program updates).
//
// Request files are written in ProgramDir and start with a fixed header:
//   short (23 characters, commissioning): "0000", "S", SH_ACCTNO as Text(10), body length as
//     eight digits;
//   long (74 characters, configuration message and add-shipper request): "0000", request type
//     Text(15), today yyyymmdd, sequence number Number(15), mailbox id Text(24), body length
//     Number(8).
// The body length (the characters after the header) is filled in after the body is written.
//
// The sequence numbers come from "pldsetup" in ProgramDir, the counter Dayclose also takes its
// upload numbers from: 1 to 99999, then 1 again, read and stored under the record's lock.
//
// Answers from the data centre are untrusted: an answer file the link names outside ProgramDir
// is neither read nor deleted, short or malformed files and unknown message types are skipped
// with a status line, and nothing but KORVALIN.INI, the SHIPPER records and RECV\UPDATE.EXE is
// changed by them.
//
// The commissioning password is the enciphered setting [Internet Settings] "Commission Password"
// (keys::CommissionPassword); there is no built-in value: without it commissioning fails.
//
// Passwords the data centre gives (the mailbox password PLDPWD, the dial-up password PLDPASS1)
// are stored in the SHIPPER record's fields in the form the station's other programs read, and
// never written to a status line.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "link/link_glue.h"

namespace kv::station {
class TSystemSettings;
}

namespace kv::transmit {

class TWirepostApp;

// What a request works with.
struct TRequestContext {
  station::TSystemSettings* settings = nullptr;
  link::TLinkComponents* link = nullptr;
  // Status lines for the window (may be empty).
  std::function<void(const std::string&)> status;
  // Connecting (unset: ConnectDataCentre with the settings above).
  std::function<bool(std::string& errorText)> connect;

  void Status(const std::string& line) const {
    if (status) status(line);
  }
};

// The context of the running Wirepost.
TRequestContext RequestContextOf(TWirepostApp& app);

// ---- Sequence numbers and request files ------------------------------------------------------

// Takes the next number from "pldsetup" in `dir` (a table without a record gets one): the first
// record's SEQNO plus 1, 1 after 99999 (and after anything out of range), stored before it is
// returned, all under the record's lock. 0 with `error` when the table cannot be opened,
// locked or written.
long NextRequestSequence(std::string_view dir, std::string& error);

inline constexpr int kShortHeaderLength = 23;
inline constexpr int kLongHeaderLength = 74;

// The long header with the body length "00000000".
std::string LongRequestHeader(std::string_view type, std::string_view date, long sequence,
                              std::string_view mailboxId);
// The short header with the body length "00000000".
std::string ShortRequestHeader(std::string_view account);

// Reads `source` (station path), puts its length minus `headerLength` as eight digits into the
// last eight characters of the header and writes the result to `target` (replacing it; target
// may be source). False with `error` when the file is shorter than the header or cannot be
// read or written.
bool FillBodyLength(std::string_view source, std::string_view target, int headerLength,
                    std::string& error);

// The link's "MailboxID" named value ("" when the link cannot give it).
std::string MailboxId(link::TLinkComponents& link);

// Reads the book numbers of an answer file into the SHIPPER record on which `table` stands, from
// `offset` on: lines beginning with "BOOK" (any case) until two were seen; the fifth character
// is the slot, the value the text after the first "=" (at most ten characters) as a number, 0
// when not one. Slot 1: PAGE 0, BOOK1, COMMD true; slot 2: BOOK2; others counted only. A BOOK
// line without "=" is counted and skipped with a status line. The record is written to disk and
// the file deleted. Returns the number of BOOK lines seen.
int ReadBookNumbers(const TRequestContext& context, std::string_view answerFile, int table,
                    long offset = 0);

// ---- The requests ----------------------------------------------------------------------------

// Commissioning of the station's shippers: every cross-border shipper (NACB) when "Borderway"
// is set, else the main shipper. 0 on success, non-zero on failure (the link's last error, or a
// status line, tells why).
int Commission(const TRequestContext& context);

// The configuration message "config.msg" to PC_CONFIG_MSG. True when sent.
bool SendConfigMessage(const TRequestContext& context);

// One add-shipper request per SHIPPER record with COMMD and NACB false, in table order; the
// first failure stops. True unless connecting or a send failed.
bool AddShippers(const TRequestContext& context);

// The mail check, with the connection open: true when messages were received and afterwards no
// shipper with COMMD true has BOOK1 below 1; false when the mailbox was empty from the start.
bool CheckMailbox(const TRequestContext& context);

}  // namespace kv::transmit
