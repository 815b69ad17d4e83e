// The table engine's interface as the station's programs call it: integer handles for engine
// contexts, tables, fields, tags and queries, and return codes instead of exceptions.
//
// Return codes of positioning calls: 0 success / found / positioned, 1 before the first record,
// 2 positioned after (a seek stopped on the next higher key), 3 end of file, -1 error (the
// context's error text says what went wrong). Handles are never 0; 0 stands for "none".
//
// Tables closed with d4close stay open in a small per-process pool, so opening the same table
// again is cheap; a pooled table is checked against the file on disk before reuse, and every
// positioning call sees what other programs have written.
#pragma once

#include <string>
#include <string_view>

namespace kv::xbase {

// Engine contexts.
int code4initP();
int code4close(int cb);  // closes every table the context still has open
// Holds the tables' paths (on) or lets them go again (off; holds nest): while held, an open of
// a table by a path opened before in the hold takes the file that path named then, without
// looking at the directory again, as a table kept open meanwhile would (a file put in its place
// is not seen until the hold ends). For a run of many opens of the same few tables, such as the
// rating of many shipments in a row. Returns how many holds are left.
int code4holdPaths(bool on);
// The paths held for as long as it lives (code4holdPaths).
class TPathsHeld {
 public:
  TPathsHeld() { code4holdPaths(true); }
  ~TPathsHeld() { code4holdPaths(false); }
  TPathsHeld(const TPathsHeld&) = delete;
  TPathsHeld& operator=(const TPathsHeld&) = delete;
};
// Switches the error report for missing field names (on by default); returns the old value.
int code4errFieldName(int cb, int value);
// The last error of a context (or of the engine, for cb 0), "" when none.
std::string code4errorText(int cb);
void code4errorClear(int cb);
void code4errorSet(int cb, std::string_view text);
// The engine context a table was opened in; 0 for an invalid handle.
int d4context(int t);

// Opens a table by path with or without ".dbf"; 0 when it cannot be opened (see the error text).
int d4open(int cb, std::string_view path);
int d4close(int t);

int d4top(int t);
int d4bottom(int t);
int d4skip(int t, long count);
int d4eof(int t);
int d4bof(int t);
int d4go(int t, long recno);
long d4recNo(int t);
long d4recCount(int t);
long d4recCountDo(int t);
int d4seek(int t, std::string_view key);
int d4seekNext(int t, std::string_view key);
int d4seekDouble(int t, double key);
int d4seekNextDouble(int t, double key);

int d4appendBlank(int t);
// A batch of appends (see Table::beginBulk): the appends between d4batchBegin and d4batchEnd
// take the table's write lock once and reach other programs together, when d4batchEnd returns
// 0. A failure on the way (of an append or of d4batchEnd) gives up the whole batch: none of its
// records are added, and that call and d4batchEnd return -1 with the error text. d4close ends
// a batch still open as d4batchEnd does.
int d4batchBegin(int t);
int d4batchEnd(int t);
int d4delete(int t);
int d4recall(int t);
int d4deleted(int t);
int d4pack(int t);
int d4zap(int t);
int d4reindex(int t);
int d4flush(int t);

int d4lock(int t, long recno);
int d4lockFile(int t);
int d4lockAll(int t);
int d4unlock(int t);

// Field handles: 0 when the table has no such field.
int d4field(int t, std::string_view name);
int d4numFields(int t);
int d4fieldJ(int t, int position);  // 1-based
std::string f4name(int f);
char f4type(int f);
int f4len(int f);
int f4decimals(int f);
std::string f4str(int f);  // the raw text of the field, blanks kept
// The same bytes where the current record holds them, without a copy: valid until the table
// moves, appends or closes; empty for an invalid handle.
std::string_view f4raw(int f);
double f4double(int f);
long f4long(int f);
int f4true(int f);
int f4assign(int f, std::string_view text);
int f4assignInt(int f, long value);
int f4assignDouble(int f, double value);
int f4assignLogical(int f, bool value);

// Tags. The production index handle of a table is the table handle itself.
int d4index(int t, std::string_view name);
int d4tag(int t, std::string_view name);  // tag handle, 0 when none
int d4tagDefault(int t);                  // the first tag, 0 when none
int d4tagSelected(int t);
int d4tagSelect(int t, int tag);  // tag 0 selects record order
int d4tagSelectP(int t, std::string_view name);
std::string t4alias(int tag);
// Adds a tag to the table's production index (creating the index when there is none).
int i4tagAdd(int index, std::string_view name, std::string_view keyExpr, std::string_view forExpr,
             bool unique, bool descending);

// Queries: a filter expression over one table, walked in the table's selected order.
int relate4init(int t);
int relate4querySet(int relation, std::string_view expr);
int relate4top(int relation);
int relate4skip(int relation, long count);
int relate4free(int relation);

// Today as "yyyymmdd", the form date fields hold.
void date4today(std::string& buffer);

}  // namespace kv::xbase
