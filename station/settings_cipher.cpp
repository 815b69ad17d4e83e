#include "station/settings_cipher.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace kv::station {

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kNonceBytes = 12;
constexpr size_t kTagBytes = 16;

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

std::string toHex(const unsigned char* data, size_t n) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[data[i] >> 4]);
    out.push_back(digits[data[i] & 0x0F]);
  }
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool fromHex(std::string_view hex, std::vector<unsigned char>& out) {
  if (hex.size() % 2 != 0) return false;
  out.clear();
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hexDigit(hex[i]);
    const int lo = hexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

bool readWhole(int fd, std::string& out) {
  char buf[256];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > 4096) return false;
  }
}

bool writeWhole(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

TSettingsCipher::TSettingsCipher(std::string keyFile, bool readOnly)
    : keyFile_(std::move(keyFile)), readOnly_(readOnly) {}

TSettingsCipher::~TSettingsCipher() {
  OPENSSL_cleanse(key_, sizeof key_);
}

bool TSettingsCipher::LoadKey(bool create) {
  if (haveKey_) return true;
  const std::string path = platform::resolvePath(keyFile_).string();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT && create && !readOnly_) {
    unsigned char fresh[kKeyBytes];
    if (RAND_bytes(fresh, static_cast<int>(kKeyBytes)) != 1) return false;
    const std::string text = toHex(fresh, kKeyBytes) + "\n";
    OPENSSL_cleanse(fresh, sizeof fresh);
    const int wfd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (wfd >= 0) {
      const bool ok = writeWhole(wfd, text) && ::fsync(wfd) == 0;
      ::close(wfd);
      if (!ok) {
        ::unlink(path.c_str());
        return false;
      }
    } else if (errno != EEXIST) {
      return false;
    }
    // Created now, or by another program in the meantime: read back what is on disk.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) return false;
  std::string text;
  const bool ok = readWhole(fd, text);
  ::close(fd);
  if (!ok) return false;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  std::vector<unsigned char> bytes;
  if (text.size() != kKeyBytes * 2 || !fromHex(text, bytes)) {
    OPENSSL_cleanse(text.data(), text.size());
    return false;
  }
  std::copy(bytes.begin(), bytes.end(), key_);
  OPENSSL_cleanse(bytes.data(), bytes.size());
  OPENSSL_cleanse(text.data(), text.size());
  haveKey_ = true;
  return true;
}

std::optional<std::string> TSettingsCipher::Encipher(std::string_view plain,
                                                     std::string_view context) {
  if (!LoadKey(true)) return std::nullopt;
  unsigned char nonce[kNonceBytes];
  if (RAND_bytes(nonce, static_cast<int>(kNonceBytes)) != 1) return std::nullopt;
  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  std::vector<unsigned char> out(plain.size() + kTagBytes);
  int len = 0;
  int total = 0;
  if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                          nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key_, nonce) != 1) {
    return std::nullopt;
  }
  if (!context.empty() && EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                                            reinterpret_cast<const unsigned char*>(context.data()),
                                            static_cast<int>(context.size())) != 1) {
    return std::nullopt;
  }
  if (!plain.empty()) {
    if (EVP_EncryptUpdate(ctx.get(), out.data(), &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) != 1) {
      return std::nullopt;
    }
    total = len;
  }
  if (EVP_EncryptFinal_ex(ctx.get(), out.data() + total, &len) != 1) return std::nullopt;
  total += len;
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          out.data() + total) != 1) {
    return std::nullopt;
  }
  total += static_cast<int>(kTagBytes);
  return std::string(kPrefix) + toHex(nonce, kNonceBytes) +
         toHex(out.data(), static_cast<size_t>(total));
}

std::optional<std::string> TSettingsCipher::Decipher(std::string_view stored,
                                                     std::string_view context) {
  if (stored.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  std::vector<unsigned char> bytes;
  if (!fromHex(stored.substr(kPrefix.size()), bytes)) return std::nullopt;
  if (bytes.size() < kNonceBytes + kTagBytes) return std::nullopt;
  if (!LoadKey(false)) return std::nullopt;
  const unsigned char* nonce = bytes.data();
  const unsigned char* body = bytes.data() + kNonceBytes;
  const size_t bodyLen = bytes.size() - kNonceBytes - kTagBytes;
  unsigned char tag[kTagBytes];
  std::copy(body + bodyLen, body + bodyLen + kTagBytes, tag);

  CtxPtr ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  std::string plain(bodyLen, '\0');
  int len = 0;
  int total = 0;
  if (EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceBytes),
                          nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key_, nonce) != 1) {
    return std::nullopt;
  }
  if (!context.empty() && EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                                            reinterpret_cast<const unsigned char*>(context.data()),
                                            static_cast<int>(context.size())) != 1) {
    return std::nullopt;
  }
  if (bodyLen > 0) {
    if (EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &len, body,
                          static_cast<int>(bodyLen)) != 1) {
      OPENSSL_cleanse(plain.data(), plain.size());
      return std::nullopt;
    }
    total = len;
  }
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag) != 1 ||
      EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + total,
                          &len) != 1) {
    OPENSSL_cleanse(plain.data(), plain.size());
    return std::nullopt;
  }
  total += len;
  plain.resize(static_cast<size_t>(total));
  return plain;
}

}  // namespace kv::station
