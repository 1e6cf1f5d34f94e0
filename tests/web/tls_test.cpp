// The face over TLS when a certificate and key are set: a client that
// trusts only that certificate gets through and has the host name
// verified, plain HTTP on the same port gets no answer, and the page's
// cookie is Secure.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>

#include "testing/temp_folder.h"
#include "tests/web/face_fixture.h"

namespace kelvo::web::testing {
namespace {

// A self-signed certificate for 127.0.0.1 (and its key) as PEM files.
bool WriteSelfSignedCertificate(const std::string& certFile, const std::string& keyFile) {
  // The deleters free the key and the certificate on every return, the early failures included.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
  if (!key || !cert) return false;
  // Version value 2 is X.509 v3, which the extensions added below need.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
  // The start lies a minute in the past, so a small clock difference does not make the certificate
  // not yet valid. It stays valid for an hour.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
  X509_set_pubkey(cert.get(), key.get());
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  // Issuer and subject are the same name, so the certificate is self-signed.
  X509_set_issuer_name(cert.get(), name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  // The certificate is given as both issuer and subject of the extension context, as a self-signed
  // certificate needs.
  X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
  // The IP entry in subjectAltName is what host name verification compares with 127.0.0.1. CA:TRUE
  // lets the client take this certificate as its only trust anchor.
  for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                   std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    X509_add_ext(cert.get(), extension, -1);
    // X509_add_ext adds a copy, so this copy is freed on each pass.
    X509_EXTENSION_free(extension);
  }
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) return false;
  // Both files are opened before either is checked. Each one that opened is closed whatever the
  // write gave.
  FILE* certOut = std::fopen(certFile.c_str(), "w");
  FILE* keyOut = std::fopen(keyFile.c_str(), "w");
  // The key is written with no cipher, so the server can read it without a passphrase.
  const bool written = certOut && keyOut && PEM_write_X509(certOut, cert.get()) == 1 &&
                       PEM_write_PrivateKey(keyOut, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  if (certOut) std::fclose(certOut);
  if (keyOut) std::fclose(keyOut);
  return written;
}

class TlsTest : public FaceTest {
 protected:
  kelvo::testing::TempFolder folder;
  // These paths are built from folder, so folder must stay declared before them.
  std::string cert = (folder.Path() / "cert.pem").string();
  std::string key = (folder.Path() / "key.pem").string();

  // The client trusts only the written certificate and verifies the server against it. The
  // 5-second timeouts make a stalled handshake fail instead of hanging.
  std::unique_ptr<httplib::SSLClient> TlsClient(httplib::Headers headers) {
    // The host is given as the IP, so verification matches the subjectAltName IP entry.
    auto client = std::make_unique<httplib::SSLClient>("127.0.0.1", face->Port());
    client->set_ca_cert_path(cert.c_str());
    client->enable_server_certificate_verification(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(5);
    client->set_default_headers(std::move(headers));
    return client;
  }
};

TEST_F(TlsTest, ServesOnlyTlsWithTheGivenCertificate) {
  // The files must exist before StartFace, because the settings name them.
  ASSERT_TRUE(WriteSelfSignedCertificate(cert, key));
  boxes.Add(u"Lab", "SIM-000001", service::PowerState::kOn);
  HttpSettings settings = Loopback();
  settings.tlsCertFile = cert;
  settings.tlsKeyFile = key;
  settings.token = kToken;
  StartFace(settings);
  const std::string bearer = std::string("Bearer ") + kToken;
  auto client = TlsClient({{"Accept", "application/json"}, {"Authorization", bearer}});
  const auto listed = client->Get("/api/v1/boxes");
  ASSERT_TRUE(listed) << httplib::to_string(listed.error());
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(Json(listed)[0]["alias"], "Lab");
  const auto session = client->Post("/api/v1/session");
  ASSERT_TRUE(session);
  // A cookie sent over TLS must carry the Secure attribute.
  EXPECT_NE(session->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);

  // A plain client on the same port, with the same headers, so only the transport differs.
  auto plain = Client({{"Accept", "application/json"}, {"Authorization", bearer}});
  const auto refused = plain->Get("/api/v1/boxes");
  // Either no result or a status other than 200 passes. A 200 over plain HTTP fails.
  EXPECT_FALSE(refused && refused->status == 200) << "no answer over plain HTTP";
  // The first log line must name TLS.
  EXPECT_NE(log.Lines().front().find("(TLS)"), std::string::npos) << log.Lines().front();
}

}  // namespace
}  // namespace kelvo::web::testing
