// Field access for the shipment records: texts with their trailing blanks cut, numbers, flags,
// dates and times, each read or written by field name on the current record of an open table.
// The Opt... forms are for fields that older tables lack: they read a default and skip the
// write without an error report. Texts are written up to their first NUL character, as the
// engine's C callers always wrote them, so no NUL byte reaches a table.
//
// A SHIPMENT record has some three hundred fields, and the engine finds a field by name by
// walking the table's field list. Tables opened through TOpenTable therefore find their fields
// in a directory by name, built once per table layout (file, field count and a sample of field
// names) and shared by every later open of the same table; a table opened otherwise is asked
// by name as usual. On such tables a write is also skipped when the field already holds what it
// would write (the same text, flag, or number to within a quarter of its last decimal), so a
// record saved unchanged is not written, and its table not locked, again.
// The directories are kept for the program's one thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::shipment::io {

using platform::DateTime;

std::string Text(int t, std::string_view field);
std::string OptText(int t, std::string_view field);
long Int(int t, std::string_view field);
long OptInt(int t, std::string_view field, long def = 0);
double Num(int t, std::string_view field);
double OptNum(int t, std::string_view field, double def = 0.0);
bool Flag(int t, std::string_view field);
bool OptFlag(int t, std::string_view field, bool def = false);
// A date field; no value for a blank one.
std::optional<DateTime> Date(int t, std::string_view field);
// A time of day held as text "hhmm"; no value for a blank or malformed one.
std::optional<DateTime> Time(int t, std::string_view field);

void PutText(int t, std::string_view field, std::string_view value);
void OptPutText(int t, std::string_view field, std::string_view value);
void PutInt(int t, std::string_view field, long value);
void OptPutInt(int t, std::string_view field, long value);
void PutNum(int t, std::string_view field, double value);
void OptPutNum(int t, std::string_view field, double value);
void PutFlag(int t, std::string_view field, bool value);
void OptPutFlag(int t, std::string_view field, bool value);
// "yyyymmdd"; blank for no value.
void PutDate(int t, std::string_view field, std::optional<DateTime> value);
// "hhmm"; blank for no value.
void PutTime(int t, std::string_view field, std::optional<DateTime> value);

// True when the table file `path` + ".dbf" exists (station path, any case).
bool TableFileExists(std::string_view path);

// The text with leading and trailing blanks cut.
std::string Trim(std::string_view text);

// A table opened for one operation and closed when it ends. Close reports whether the last
// changes reached the disk.
class TOpenTable {
 public:
  TOpenTable() = default;
  // Opens `path` (station path without extension) in context `cb`, selecting `tag` when it is
  // not empty. Handle() is 0 when it could not be opened; `error` then says why.
  TOpenTable(int cb, std::string_view path, std::string_view tag, std::string& error);
  ~TOpenTable();
  TOpenTable(const TOpenTable&) = delete;
  TOpenTable& operator=(const TOpenTable&) = delete;

  int Handle() const { return t_; }
  const std::string& Path() const { return path_; }
  explicit operator bool() const { return t_ != 0; }
  // Closes the table; false with `error` set when its changes could not be written.
  bool Close(std::string& error);

  struct Directory;

 private:
  void Register();
  void Unregister();

  int cb_ = 0;
  int t_ = 0;
  std::string path_;
};

// The field handle of `field` in the open table `t`; 0 when the table has no such field (an
// optional lookup reports nothing then, the other one sets the engine's error text).
int FieldOf(int t, std::string_view field, bool optional);

// A batch of appends to the open table `t` (xbase::d4batchBegin): the records appended from
// BeginAppends to EndAppends take the table's write lock once and reach the file, the index and
// the header together, and other programs see all of them or none. Each returns false with
// `error` set when it fails; a batch that failed added none of its records.
bool BeginAppends(int t, std::string& error);
bool EndAppends(int t, std::string& error);

// Seeks `id` in the selected numeric tag over `field` and stops on the first record of that id
// not marked deleted. True when positioned on one.
bool SeekLive(int t, std::string_view field, long id);
// Moves to the next record, not marked deleted, whose `field` still equals `id`; false at the
// end of them.
bool NextLive(int t, std::string_view field, long id);

}  // namespace kv::shipment::io
