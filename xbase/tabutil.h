// The utility library over the table engine: opening tables by path, reading and writing fields
// by name, whole-table copies, the per-day archive directory, and the text and number routines
// the station's programs share. Failures are reported by result and by the engine context's
// error text (code4errorText); nothing here throws.
#pragma once

#include <string>
#include <string_view>

#include "platform/datetime.h"

namespace kv::xbase {

using platform::DateTime;

// The program's engine context.
int OpenData();
void CloseData(int cb);

// Opens a table (path without extension) and selects `tag` when it is not empty. The table is
// positioned on no record until d4top or d4seek. 0 when the table cannot be opened.
int mOpen(int cb, std::string_view path, std::string_view tag);

// Field reads by name. A missing field reads as empty, false, 0 or no date.
void fetch(int t, std::string_view field, std::string& out);
std::string fetch(int t, std::string_view field);
// The field's text with accented letters replaced by their plain letters (Windows-1252 in,
// ASCII letters out), for free-text fields written to the upload file.
void EngFetch(int t, std::string_view field, std::string& out);
std::string EngFetch(int t, std::string_view field);
bool tfetch(int t, std::string_view field);
long lfetch(int t, std::string_view field);
int ifetch(int t, std::string_view field);
double dfetch(int t, std::string_view field);
DateTime dtfetch(int t, std::string_view field);  // 0 for a blank date

// Field writes by name on the current record; a missing field is left alone.
void replace(int t, std::string_view field, std::string_view value);
void treplace(int t, std::string_view field, bool value);
void ireplace(int t, std::string_view field, long value);
void dreplace(int t, std::string_view field, double value);
void dtreplace(int t, std::string_view field, DateTime value);  // 0 writes a blank date

// Optional fields: tables in the field differ in age, so fields added by later versions are
// read with a default and written only when present, without an error report for their absence.
std::string OptFetch(int t, std::string_view field, std::string_view def);
double OptDFetch(int t, std::string_view field, double def);
long OptIFetch(int t, std::string_view field, long def);
bool OptTFetch(int t, std::string_view field, bool def);
void OptReplace(int t, std::string_view field, std::string_view value);
void OptDReplace(int t, std::string_view field, double value);
void OptIReplace(int t, std::string_view field, long value);
void OptTReplace(int t, std::string_view field, bool value);

// Appends the source's current record to the target, fields matched by name.
bool AppendRecord(int source, int target);
// Creates an empty table at `target` with the source's fields and the source's tags.
bool CopyStru(std::string_view source, std::string_view target);
// Copies a table file (and its production index when copying a .dbf).
bool CopyTable(std::string_view source, std::string_view target);
// Appends every record of the source table to the target table, fields matched by name.
bool cbAppendFrom(std::string_view source, std::string_view target);
// Removes every record of a table.
bool cbzap(std::string_view table);

// The archive directory of the per-day tables of `date`: the data directory's "ARCHIVE"
// directory and in it one directory per month, "yyyymm" ("DATA\ARCHIVE\202612\"), with a
// trailing backslash. Both programs use this one rule.
void GetTransDir(std::string_view dataDir, std::string& out, DateTime date);
std::string GetTransDir(std::string_view dataDir, DateTime date);
// The directory with exactly one trailing backslash.
void SafeDir(std::string_view dir, std::string& out);
std::string SafeDir(std::string_view dir);
bool MakeDir(std::string_view path);  // with every missing parent; true when it exists after
bool FileCopy(std::string_view source, std::string_view target);

// Text routines.
void CopyLeft(std::string_view text, int count, std::string& out);
void CopyRight(std::string_view text, int count, std::string& out);
void lPad(std::string_view text, int width, char pad, std::string& out);
void rPad(std::string_view text, int width, char pad, std::string& out);
void IntToStrPadL(long value, int width, char pad, std::string& out);
void LTrim(std::string_view text, std::string& out);
void RTrim(std::string_view text, std::string& out);
void DeSpace(std::string_view text, std::string& out);
void NumOnly(std::string_view text, std::string& out);
// Lays the digits of `digits` into the 0 positions of `mask` ("00:00:00").
void myFormat(std::string_view digits, std::string_view mask, std::string& out);
// The 11-character compact form of an 18-character tracking number "7Q" + account (6) +
// service (2) + package sequence (7) + check character: the account followed by the package
// sequence written in five letters A-Z (base 26, most significant first). Other numbers: the
// last 11 characters (shorter ones unchanged). Base26Decode gives back account and sequence.
void Base26(std::string_view trackingNumber, std::string& out);
std::string Base26(std::string_view trackingNumber);
bool Base26Decode(std::string_view compact, std::string& account, long& sequence);
int atoi(std::string_view text);  // leading blanks, sign and digits; 0 otherwise

long RoundUp(double value);            // the whole number at or above the value
long MathamaticalRound(double value);  // the nearest whole number, halves away from zero
void delay(int count);                 // a short pause of `count` tenths of a second

}  // namespace kv::xbase
