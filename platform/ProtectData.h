// Sealing of small secrets for the current user (the settings' mail login):
// what the Windows data protection service gives the original, here as
// AES-256-GCM under a random per-user key.
//
// The key is 32 random bytes in the file "Varkel.key" of a folder (the
// settings folder). Sealing makes it when it is missing (a new 0600 file,
// created exclusively and linked into place, so two programs starting at once
// agree on one key); both directions use it only when it is a regular file
// of this user with mode 0600 and exactly 32 bytes, and never follow a link
// to it. A key another account made, or one others can read, seals nothing
// and unseals nothing.
//
// A blob is: version byte 1, a 12-byte random nonce, the ciphertext (as long
// as the plain bytes) and the 16-byte tag. The associated data (the name the
// secret is stored under) is authenticated with it, so a blob moved to
// another name does not open.
//
//   std::string blob, plain;
//   if (ProtectData(folder, "EMAILS_CONFIG_PASSWORD", bytes, blob)) ...
//   if (UnprotectData(folder, "EMAILS_CONFIG_PASSWORD", blob, plain)) ...
#pragma once

#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr WChar kProtectKeyFileName[] = u"Varkel.key";
inline constexpr size_t kProtectKeySize = 32;
inline constexpr size_t kProtectNonceSize = 12;
inline constexpr size_t kProtectTagSize = 16;
inline constexpr uint8_t kProtectBlobVersion = 1;

using ProtectKey = std::array<uint8_t, kProtectKeySize>;
using ProtectNonce = std::array<uint8_t, kProtectNonceSize>;

// Where the key and the nonces come from; the default reads (and makes) the
// key file and takes nonces from the system's random source. Tests that need
// fixed blobs put their own in place.
class IProtectDataSource
{
public:
    // The key for the folder; `create` allows making it when it is missing.
    // False when no usable key is there (or could be made).
    virtual bool GetKey(const WString& folder, bool create, ProtectKey& key) = 0;
    virtual bool GetNonce(ProtectNonce& nonce) = 0;

protected:
    ~IProtectDataSource() = default;
};

// Null puts the default back. The source must outlive its use.
void SetProtectDataSource(IProtectDataSource* source);

// The default source's key of a folder, read and checked (see above); with
// `create`, made first when the file does not exist.
bool GetProtectKeyFromFile(const WString& folder, bool create, ProtectKey& key);

// The key files the default source makes on this thread while a record
// lives (the innermost one takes them). A save that failed stored nothing
// sealed with them: Forget removes each that is still the very file made
// (its device and inode), so a failed save leaves no key behind.
class ProtectKeysMade
{
public:
    ProtectKeysMade();
    ~ProtectKeysMade();
    ProtectKeysMade(const ProtectKeysMade&) = delete;
    ProtectKeysMade& operator=(const ProtectKeysMade&) = delete;

    void Forget();
    // Called by the key maker.
    void Made(const std::string& path, uint64_t device, uint64_t inode);

private:
    struct Key
    {
        std::string path;
        uint64_t device;
        uint64_t inode;
    };
    ProtectKeysMade* m_pOuter;
    std::vector<Key> m_keys;
};

// Seals the bytes; false (blob empty) when there is no key or the cipher fails.
bool ProtectData(const WString& keyFolder, std::string_view associatedData,
                 std::string_view plain, std::string& blob);
// Opens a blob sealed by ProtectData with the same key and associated data;
// false (plain empty) for any other blob.
bool UnprotectData(const WString& keyFolder, std::string_view associatedData,
                   std::string_view blob, std::string& plain);
