// The tracking request: every number of TRACKREQ asked of the data centre in one run, the
// answers stored in TRACKHDR and TRACKDET (track_tables.h).
//
// For each number the request file "appmesg.txt" in ProgramDir is written anew (87 characters:
// "0001", a sequence number from "pldsetup" as Number(10), "T", the number as Text(40), 32
// blanks) and its text sent with TrackRequest kind 18, the answer asked for as a file. An answer
// that comes back as text is written to "trackrsp.txt" in ProgramDir first; either way the
// answer file is read, stored and deleted. An answer file the link names outside ProgramDir is
// neither read nor deleted.
#pragma once

#include <string>
#include <string_view>

#include "transmit/requests.h"

namespace kv::transmit::tracking {

inline constexpr int16_t kTrackRequestKind = 18;
inline constexpr size_t kTrackRequestLength = 87;

// Writes "appmesg.txt" in `programDir` for `number` with the sequence number `sequence`, and
// gives its text in `request`. False with `error` when the file cannot be written.
bool WriteTrackRequestFile(std::string_view programDir, std::string_view number, long sequence,
                           std::string& request, std::string& error);

// The tracking request over every TRACKREQ row not marked deleted, in record order:
//  - a number whose connection fails is passed over with no answer, and the run goes on (the
//    connection's error text stays in `errorText`, and a status line names the number);
//  - a number without a sequence number or request file is passed over with a status line;
//  - a failed TrackRequest ends the run: false, with the link's error text ("code: text");
//  - what an answer holds that cannot be read whole is reported by status lines, one each, and
//    the rest of the answer is stored.
// TRACKDET is packed at the end (a failed pack is a status line). False with `errorText` also
// when TRACKREQ, TRACKHDR or TRACKDET cannot be opened or an answer cannot be stored (nothing
// more is asked then).
bool TrackRequest(const TRequestContext& context, std::string& errorText);

}  // namespace kv::transmit::tracking
