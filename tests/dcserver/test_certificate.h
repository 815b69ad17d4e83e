// Certificates made for one test run: a certificate authority of its own and a server
// certificate it signs, for the names the test chooses. Keys and certificates are written as PEM
// files into the test's temporary directory and removed with it; nothing here is ever trusted
// outside the test that made it.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace kv::testing {

struct TestCertificate {
  std::filesystem::path certFile;  // PEM certificate
  std::filesystem::path keyFile;   // PEM private key
};

namespace certdetail {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

inline Key NewKey() {
  return Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
}

inline bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) return false;
  const bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

inline void SetName(X509_NAME* name, const std::string& commonName) {
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
}

// A certificate for `key`, valid from an hour ago for a day, issued by `issuer` (null:
// self-issued); signed afterwards, once its extensions are in.
inline Cert Make(EVP_PKEY* key, const std::string& commonName, long serial, X509* issuer) {
  Cert cert(X509_new(), &X509_free);
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
  X509_set_pubkey(cert.get(), key);
  SetName(X509_get_subject_name(cert.get()), commonName);
  X509_set_issuer_name(cert.get(),
                       issuer ? X509_get_subject_name(issuer) : X509_get_subject_name(cert.get()));
  return cert;
}

inline bool Write(const std::filesystem::path& certFile, X509* cert,
                  const std::filesystem::path& keyFile, EVP_PKEY* key) {
  bool ok = true;
  if (FILE* f = std::fopen(certFile.c_str(), "wb")) {
    ok = PEM_write_X509(f, cert) == 1;
    ok = std::fclose(f) == 0 && ok;
  } else {
    return false;
  }
  if (keyFile.empty()) return ok;
  if (FILE* f = std::fopen(keyFile.c_str(), "wb")) {
    ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1 && ok;
    ok = std::fclose(f) == 0 && ok;
  } else {
    return false;
  }
  return ok;
}

}  // namespace certdetail

// A certificate authority (its certificate in `name`.pem) and a server certificate it signs for
// the subject alternative names `altNames` (OpenSSL's form: "IP:127.0.0.1, DNS:dc.test"), in
// `name`-server.pem and `name`-server.key. False when OpenSSL refused a step.
inline bool MakeTestCertificates(const std::filesystem::path& dir, const std::string& name,
                                 const std::string& altNames, TestCertificate& ca,
                                 TestCertificate& server) {
  using namespace certdetail;
  Key caKey = NewKey();
  Key serverKey = NewKey();
  if (!caKey || !serverKey) return false;
  Cert caCert = Make(caKey.get(), name + " test authority", 1, nullptr);
  bool ok = AddExtension(caCert.get(), caCert.get(), NID_basic_constraints, "critical,CA:TRUE");
  ok =
      ok && AddExtension(caCert.get(), caCert.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  ok = ok && AddExtension(caCert.get(), caCert.get(), NID_subject_key_identifier, "hash");
  ok = ok && X509_sign(caCert.get(), caKey.get(), EVP_sha256()) > 0;

  Cert serverCert = Make(serverKey.get(), "data centre", 2, caCert.get());
  ok = ok && AddExtension(serverCert.get(), caCert.get(), NID_basic_constraints, "CA:FALSE");
  ok = ok && AddExtension(serverCert.get(), caCert.get(), NID_ext_key_usage, "serverAuth");
  ok = ok && AddExtension(serverCert.get(), caCert.get(), NID_subject_alt_name, altNames.c_str());
  ok = ok &&
       AddExtension(serverCert.get(), caCert.get(), NID_authority_key_identifier, "keyid:always");
  ok = ok && X509_sign(serverCert.get(), caKey.get(), EVP_sha256()) > 0;
  if (!ok) return false;

  ca = {dir / (name + ".pem"), {}};
  server = {dir / (name + "-server.pem"), dir / (name + "-server.key")};
  return Write(ca.certFile, caCert.get(), {}, nullptr) &&
         Write(server.certFile, serverCert.get(), server.keyFile, serverKey.get());
}

}  // namespace kv::testing
