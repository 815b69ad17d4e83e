// Result and message files: TMsg, the byte-file reader and writer for every file that
// is not a table (the upload file and its control file, the data-centre request and answer
// files, the result files "success.txt" and "error.txt").
//
// Bytes are written and read as they are (the station's code page, Windows-1252); a line ends
// with carriage return and line feed. File names are station paths (platform::resolvePath:
// "\" or "/", doubled separators, names matched without regard to case) of any length.
//
// Two positions: the file position of the operating system, where writes and ReadField happen,
// and the current position, the start of the current line for reading, moved only by ReadLine,
// Skip and SetPosition. Nothing here raises: a file that did not open reads as empty (ReadLine
// gives an empty text and sets the end flag, ReadField an empty text, ReadNumber 0) and writes
// to it are lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::station {

// The fixed-width encodings of the upload format, as TMsg writes them.
//
// Text(n): the first n bytes of text, padded on the right with blanks to exactly n.
std::string EncodeField(std::string_view text, int width);
// Number(n): the value truncated toward zero, in decimal, padded on the left with "0" to n (a
// minus sign stays where it was, after the added zeros: -7 in 4 is "00-7"); a value wider than n
// keeps its leftmost n characters. Not-a-number and infinities count as 0.
std::string EncodeNumber(int width, double value);
// Signed(i,d): "+" for zero and positive values, "-" for negative ones, then the absolute value
// with d decimals (rounded half away from zero on its shortest decimal form), the decimal
// separator removed and blanks turned into "0": i + d digits, i + d + 1 characters in all
// (12.5 with i=5, d=2 is "+0001250"). A value too wide keeps its leftmost characters. The result
// never depends on the locale.
std::string EncodeSigned(int integerDigits, int decimals, double value);
// The reading side of Number(n): leading blanks skipped, then digits only; any other character
// (a sign or a trailing blank included), no digit at all, or an overflow gives 0.
long ParseNumber(std::string_view text);

class TMsg {
 public:
  // write=false: open the existing file for reading. write=true, overwrite=true: delete it if it
  // exists and create it empty. write=true, overwrite=false: create it empty if missing, open it
  // for reading and writing and move to its end (append).
  TMsg(std::string_view fileName, bool write, bool overwrite);
  ~TMsg();
  TMsg(const TMsg&) = delete;
  TMsg& operator=(const TMsg&) = delete;

  const std::string& FileName() const { return fileName_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Writing, at the file position, each in one piece.
  void WriteField(std::string_view text, int width);
  void WriteNumber(int width, double value);
  void WriteSigned(int integerDigits, int decimals, double value);
  void WriteText(std::string_view text);
  void WriteLine(std::string_view text);  // text, CR, LF; counts the line
  void WriteKeyValue(std::string_view name, std::string_view value);  // name=value CR LF
  void WriteBuffer(const char* buffer);                               // up to the zero byte
  int LineCount() const { return lineCount_; }

  // Reading.
  // From the current position up to the next line feed, without CR and LF; the current position
  // moves past the line feed; the end flag tells whether the read reached the end of the file.
  void ReadLine(std::string& text);
  std::string ReadLine();
  bool AtEnd() const { return atEnd_; }
  // `length` (at most 255) bytes at the file position; empty when fewer are left.
  std::string ReadField(int length);
  // `length` (at most 255) bytes at current position + offset; empty when fewer are left.
  std::string ReadFieldAt(int64_t offset, int length);
  long ReadNumber(int length) { return ParseNumber(ReadField(length)); }
  long ReadNumberAt(int64_t offset, int length) { return ParseNumber(ReadFieldAt(offset, length)); }
  // count <= 0: the current position moves past the next line feed (to the end when there is
  // none); otherwise forward by count bytes.
  void Skip(int64_t count);
  // The current position and the file position become offset.
  void SetPosition(int64_t offset);
  int64_t Position() const { return position_; }
  // The file's size in bytes (0 when it did not open); the file position returns to the current
  // position.
  int64_t GetSize();
  // The whole file as one zero-terminated text, held in the read buffer until the next call;
  // the file position returns to the current position.
  const std::string& ReadAll();

  static constexpr int kMaxFieldLength = 255;

 private:
  bool ReadAt(int64_t offset, int length, std::string& out);
  void Write(std::string_view bytes);
  int64_t LineEndFrom(int64_t start, std::string* text);

  std::string fileName_;
  int fd_ = -1;
  bool atEnd_ = false;
  int64_t position_ = 0;
  std::string readBuffer_;
  int lineCount_ = 0;
};

// Result files (Wirepost decides their contents): one line, written with WriteLine to a file
// created with write and overwrite in ProgramDir. Each returns whether the file was written.
inline constexpr const char* kSuccessFileName = "success.txt";
inline constexpr const char* kErrorFileName = "error.txt";
bool WriteResultFile(std::string_view programDir, std::string_view fileName, std::string_view line);
inline bool WriteSuccessFile(std::string_view programDir, std::string_view line) {
  return WriteResultFile(programDir, kSuccessFileName, line);
}
inline bool WriteErrorFile(std::string_view programDir, std::string_view line) {
  return WriteResultFile(programDir, kErrorFileName, line);
}

}  // namespace kv::station
