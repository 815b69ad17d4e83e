// TUpload: hands each closed business day to the data centre as one package-level-detail file.
//
// A run walks the upload status table `pldstat` (DataDir) in record order; every row whose SENT
// is false is attempted: the day's file is built from the per-day archive tables (S, P, I and,
// when present, D and M of FILEDATE, in the archive directory GetTransDir gives), sent through
// the data-centre link, and the outcome written back into the row (TX_DATE, TX_TIME, RETRYS,
// ERRCODE, ERRMSG, and SENT on success). Files built but not sent are listed in `control.zal`
// (ProgramDir), recreated at the start of every run.
//
// Files:
//   ProgramDir\pld\pld<SEQNO>.txt   the upload file of a day (replaced when rebuilt); SEQNO is
//                                   the status row's number without blanks ("pld42.txt");
//                                   written as "pld42.txt.part" and renamed only once complete
//                                   (upload_file.h)
//   ProgramDir\control.zal          a 178-character header line, then one 198-character line
//                                   per unsent file of the run
//
// Results of a day (ERRCODE) and their texts (ERRMSG):
//   0    sent, already at the data centre (3005), or nothing selected  "Successful"
//   -1   no S table of the day            "Cannot find Shipment Table"
//   -2   no P table                       "Cannot find Package Table"
//   -99  no I table                       "Cannot find Invoice Table"
//   -9   no open connection               "Not Connected to Data Centre" (French with "FR")
//   -3   the upload file cannot be created  "Cannot create upload file"
//   -4   the upload file cannot be written  "Cannot write upload file: " and the system's reason
//        (a full disk, an I/O error); nothing is sent or listed in control.zal, an earlier
//        file of that name is left as it was, and the next run builds the whole file again
//   1    built only                       "Unknown error"
//   other  the link's error code           its text
// Results 5001 to 5004 (the station's commissioning is not valid) start commissioning again
// through the environment's hook; the row keeps the code, and its text starts with what became
// of it ("Commissioned again: ", "Commissioning again failed: ", or "Commission again: " without
// a hook), which a status line also tells.
//
// Nothing here throws; every failure ends up in the status row.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/datetime.h"
#include "transmit/upload/upload_options.h"

namespace kv::station {
class TSystemSettings;
class TMsg;
}  // namespace kv::station
namespace kv::link {
struct TLinkComponents;
}

namespace kv::upload {

inline constexpr int kUploadNotConnected = -9;
inline constexpr int kUploadFileNotCreated = -3;
inline constexpr int kUploadFileNotWritten = -4;
inline constexpr int kUploadBuildOnly = 1;

// What a run needs from the program around it.
struct TUploadEnvironment {
  // The settings object; the program's SystemSettings when null.
  station::TSystemSettings* settings = nullptr;
  // The link components; without them every send ends with -9 (not connected).
  link::TLinkComponents* link = nullptr;
  // Receives a line for each event worth showing in the status window.
  std::function<void(const std::string&)> status;
  // Commissioning (the data-centre request), started again after results 5001 to 5004; 0 on
  // success. Unset: a status line says that the station must be commissioned again.
  std::function<int()> commission;
};

class TUploadDay;
class TUploadFileWriter;

class TUpload {
 public:
  TUpload();  // SystemSettings, no link: builds, but every send reports "not connected"
  explicit TUpload(TUploadEnvironment environment);
  ~TUpload();
  TUpload(const TUpload&) = delete;
  TUpload& operator=(const TUpload&) = delete;

  // The run over pldstat. The caller has connected first (and skips the run when it could not).
  void Run(bool buildOnly);

  // Builds one day's file and, unless buildOnly, sends it; the result as listed above, the
  // message set for the results that carry one.
  int BuildAndSendDay(const std::string& manifest, const std::string& sequence,
                      platform::DateTime fileDate, bool metric, bool buildOnly,
                      std::string& message);

  // Sends one upload file; 0 on success (3005 counts as success), else the link's code (-9 when
  // not connected), with the message set.
  int SendFile(const std::string& account, const std::string& path, std::string& message,
               const std::string& closeDate, const std::string& sequence);

  // The path of the upload file of a sequence number (ProgramDir\pld\pld<n>.txt).
  std::string UploadFilePath(const std::string& sequence);

 private:
  const TUploadOptions& Options();
  void Status(const std::string& line);
  std::string MailboxId();
  void WriteControlHeader();
  void WriteControlLine(const std::string& sequence, const std::string& closeDate);
  void ChooseCredentials(const std::string& account);
  // Commissioning again after result 5001 to 5004: the status line, and the row's text.
  std::string Recommission(int result, const std::string& message);
  // Writes the header, the manifest record and every selected shipment's records; stops at the
  // first failed write.
  void WriteDay(TUploadDay& d, TUploadFileWriter& file, bool buildOnly);

  TUploadEnvironment env_;
  std::unique_ptr<TUploadOptions> options_;
  std::unique_ptr<station::TMsg> control_;
};

}  // namespace kv::upload
