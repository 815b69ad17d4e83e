// The upload file as it is written to disk. Nothing partial is ever left under the file's name:
// the records go to a temporary file beside it ("<name>.part"), every write is checked, and only
// when all of them succeeded, the data is on disk and the file's size equals the bytes written
// does the temporary file replace the upload file. A failure at any step leaves an earlier file
// of that name as it was and removes the temporary file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kv::upload {

class TUploadFileWriter {
 public:
  // path: the upload file, a station path.
  explicit TUploadFileWriter(std::string_view path);
  // Removes the temporary file unless Commit succeeded.
  ~TUploadFileWriter();
  TUploadFileWriter(const TUploadFileWriter&) = delete;
  TUploadFileWriter& operator=(const TUploadFileWriter&) = delete;

  // Creates the temporary file; false with the reason when it cannot be created.
  bool Open(std::string& error);
  // Appends the bytes; false from the first failed write on (later calls write nothing).
  bool Write(std::string_view bytes);
  // Flushes the data to disk, checks the size on disk and renames the temporary file to the
  // upload file. False with the reason (the first failed write's, when there was one).
  bool Commit(std::string& error);

  int64_t Written() const { return written_; }
  const std::filesystem::path& Path() const { return final_; }

 private:
  bool Fail(const std::string& what, int err);
  void Discard();

  std::filesystem::path final_;
  std::filesystem::path temp_;
  int fd_ = -1;
  int64_t written_ = 0;
  bool committed_ = false;
  std::string error_;  // the first failure
};

}  // namespace kv::upload
