#include "transmit/upload/upload_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"

namespace kv::upload {

TUploadFileWriter::TUploadFileWriter(std::string_view path)
    : final_(platform::resolvePath(path)), temp_(final_.string() + ".part") {}

TUploadFileWriter::~TUploadFileWriter() {
  if (!committed_) Discard();
}

void TUploadFileWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
}

bool TUploadFileWriter::Fail(const std::string& what, int err) {
  if (error_.empty()) {
    error_ = what + " " + final_.filename().string() + ": " + std::strerror(err) + " (" +
             std::to_string(written_) + " bytes written)";
  }
  return false;
}

bool TUploadFileWriter::Open(std::string& error) {
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    Fail("Cannot create", errno);
    error = error_;
    return false;
  }
  return true;
}

bool TUploadFileWriter::Write(std::string_view bytes) {
  if (fd_ < 0 || !error_.empty()) return false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Fail("Cannot write", n < 0 ? errno : ENOSPC);
    written_ += n;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool TUploadFileWriter::Commit(std::string& error) {
  if (fd_ < 0 && error_.empty()) Fail("Cannot write", EBADF);
  if (error_.empty() && ::fsync(fd_) != 0) Fail("Cannot write", errno);
  struct stat st {};
  if (error_.empty() && ::fstat(fd_, &st) != 0) Fail("Cannot write", errno);
  if (error_.empty() && st.st_size != written_) Fail("Cannot write", EIO);
  if (fd_ >= 0) {
    const int rc = ::close(fd_);
    fd_ = -1;
    if (rc != 0) Fail("Cannot write", errno);
  }
  if (error_.empty() && std::rename(temp_.c_str(), final_.c_str()) != 0) {
    Fail("Cannot replace", errno);
  }
  if (!error_.empty()) {
    error = error_;
    Discard();
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace kv::upload
