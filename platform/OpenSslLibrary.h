// OpenSSL, loaded the first time a secret is sealed or opened, a TLS session
// starts or a mail needs random bytes or a MAC, rather than when the program
// starts: libcrypto's and libssl's loading and relocation cost every command
// a large share of its start, though most never seal or send anything.
//
// LoadOpenSslApi answers the entry points, or null when the libraries cannot
// be loaded (OpenSslLoadError then says why); callers fail as they would on
// an OpenSSL error.
#pragma once

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstddef>
#include <string>

#define VARKEL_CRYPTO_FUNCTIONS(X)                                                                 \
    X(ERR_clear_error)                                                                             \
    X(ERR_error_string_n)                                                                          \
    X(ERR_get_error)                                                                               \
    X(ERR_peek_error)                                                                              \
    X(EVP_CIPHER_CTX_ctrl)                                                                         \
    X(EVP_CIPHER_CTX_free)                                                                         \
    X(EVP_CIPHER_CTX_new)                                                                          \
    X(EVP_DecryptFinal_ex)                                                                         \
    X(EVP_DecryptInit_ex)                                                                          \
    X(EVP_DecryptUpdate)                                                                           \
    X(EVP_EncryptFinal_ex)                                                                         \
    X(EVP_EncryptInit_ex)                                                                          \
    X(EVP_EncryptUpdate)                                                                           \
    X(EVP_Q_mac)                                                                                   \
    X(EVP_aes_256_gcm)                                                                             \
    X(RAND_bytes)                                                                                  \
    X(X509_VERIFY_PARAM_set1_host)                                                                 \
    X(X509_VERIFY_PARAM_set1_ip_asc)                                                               \
    X(X509_VERIFY_PARAM_set_hostflags)                                                             \
    X(X509_verify_cert_error_string)

#define VARKEL_SSL_FUNCTIONS(X)                                                                    \
    X(SSL_CTX_ctrl)                                                                                \
    X(SSL_CTX_free)                                                                                \
    X(SSL_CTX_load_verify_locations)                                                               \
    X(SSL_CTX_new)                                                                                 \
    X(SSL_CTX_set_default_verify_paths)                                                            \
    X(SSL_CTX_set_verify)                                                                          \
    X(SSL_connect)                                                                                 \
    X(SSL_ctrl)                                                                                    \
    X(SSL_free)                                                                                    \
    X(SSL_get0_param)                                                                              \
    X(SSL_get_error)                                                                               \
    X(SSL_get_verify_result)                                                                       \
    X(SSL_new)                                                                                     \
    X(SSL_read)                                                                                    \
    X(SSL_set_fd)                                                                                  \
    X(SSL_shutdown)                                                                                \
    X(SSL_write)                                                                                   \
    X(TLS_client_method)

struct OpenSslApi
{
#define VARKEL_OPENSSL_MEMBER(name) decltype(&::name) name = nullptr;
    VARKEL_CRYPTO_FUNCTIONS(VARKEL_OPENSSL_MEMBER)
    VARKEL_SSL_FUNCTIONS(VARKEL_OPENSSL_MEMBER)
#undef VARKEL_OPENSSL_MEMBER
};

// The first call loads the libraries; the answer stays for the life of the
// process.
const OpenSslApi* LoadOpenSslApi();
// The entry points of a process that has loaded them (LoadOpenSslApi answered).
inline const OpenSslApi& OpenSsl()
{
    return *LoadOpenSslApi();
}
// Why the libraries could not be loaded (empty while they could).
std::string OpenSslLoadError();
// The folder the loader takes the libraries from (empty: found the usual
// way). A test may name another before the first use; false once the
// libraries were asked for.
bool SetOpenSslLibraryFolder(const std::string& folder);
// Random bytes from OpenSSL's generator; false when it fails or is missing.
bool OpenSslRandomBytes(unsigned char* out, size_t size);
