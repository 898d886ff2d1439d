/*
 * Seals and opens small byte strings with AES-256-GCM under a key kept in a file of the caller's
 * folder. ProtectData and UnprotectData load OpenSSL, ask the current source for the key and run
 * the cipher, and hand out a result only when each step succeeded. The default source reads the
 * key file; when sealing finds none, it makes one and reads it back from disk. The source pointer
 * is shared by the whole process, while the chain of ProtectKeysMade records, which note new key
 * files, belongs to one thread.
 */
#include "platform/ProtectData.h"

#include "platform/FileCopy.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"

#include "platform/OpenSslLibrary.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Cipher contexts exist only once OpenSSL was loaded (ProtectData and
// UnprotectData make sure of it first).
std::string KeyPath(const WString& folder)
{
    return WideToUtf8(folder) + "/" + WideToUtf8(kProtectKeyFileName);
}

// Reads the key only from a file that nobody else could have put there or
// read: a regular file (not through a link) of this user, mode 0600, 32 bytes.
bool ReadKeyFile(const std::string& path, ProtectKey& key, int& error)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO under this name; the type check below then
    // refuses it.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.IsValid())
    {
        error = errno;
        return false;
    }
    // A failure from here on leaves 0, not ENOENT, so GetProtectKeyFromFile does not try to make a
    // key where a refused file already lies.
    error = 0;
    struct stat st{};
    if (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 07777) != 0600 || st.st_size != off_t(kProtectKeySize))
        return false;
    size_t got = 0;
    while (got < key.size())
    {
        const ssize_t n = ::read(file.Get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // The file can shrink after the size check; a partial key is wiped, not returned.
    if (got != key.size())
    {
        ::explicit_bzero(key.data(), key.size());
        return false;
    }
    return true;
}

// The innermost live record of this thread, or null when nobody wants to know of new keys.
thread_local ProtectKeysMade* t_keysMade = nullptr;

// A new key is written into a new file without a name (or a temporary
// where the file system has no unnamed files) and takes its name only when
// complete: a second program making one at the same moment either wins the
// name or reads the one that did.
bool MakeKeyFile(const std::string& path)
{
    ProtectKey key;
    if (!OpenSslRandomBytes(key.data(), key.size()))
        return false;
    // KeyPath puts a '/' before the name: "/a/b/Varkel.key" splits into "/a/b" and "Varkel.key",
    // and a slash at 0 means the root folder.
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    FileHandle folder(::open(slash == 0 ? "/" : path.substr(0, slash).c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::string temp;
    FileHandle file(folder.IsValid() && slash != std::string::npos
                        ? CreateNewFileInFolder(folder.Get(), name, 0600, temp)
                        : -1);
    if (!file.IsValid())
    {
        ::explicit_bzero(key.data(), key.size());
        return false;
    }
    // The umask can take bits from the mode given at creation, and ReadKeyFile accepts exactly
    // 0600.
    bool written = ::fchmod(file.Get(), 0600) == 0;
    size_t put = 0;
    while (written && put < key.size())
    {
        const ssize_t n = ::write(file.Get(), key.data() + put, key.size() - put);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            written = false;
        else
            put += size_t(n);
    }
    ::explicit_bzero(key.data(), key.size());
    // Synced before the file gets its name, so a crash does not leave the name on a key whose
    // bytes were never stored.
    written = written && ::fsync(file.Get()) == 0;
    struct stat made{};
    written = written && ::fstat(file.Get(), &made) == 0;
    // Never over a key that exists (made meanwhile): that one stays.
    const bool ours = written && PlaceNewFile(file.Get(), folder.Get(), temp, name);
    // EEXIST means another program's key took the name first. That counts as success, since the
    // caller reads the file afterwards. errno is tested here, before the close and unlink below
    // can change it.
    const bool linked = ours || (written && errno == EEXIST);
    file.Reset();
    // An unnamed file vanishes with its descriptor; a named temporary must be removed.
    if (!ours && !temp.empty())
        ::unlinkat(folder.Get(), temp.c_str(), 0);
    // Just a key placed by this call is noted; otherwise Forget could delete the one another
    // program made.
    if (ours && t_keysMade)
        t_keysMade->Made(path, uint64_t(made.st_dev), uint64_t(made.st_ino));
    return linked;
}

class FileKeySource : public IProtectDataSource
{
public:
    bool GetKey(const WString& folder, bool create, ProtectKey& key) override
    {
        return GetProtectKeyFromFile(folder, create, key);
    }
    bool GetNonce(ProtectNonce& nonce) override
    {
        return OpenSslRandomBytes(nonce.data(), nonce.size());
    }
};

FileKeySource g_fileSource;
std::atomic<IProtectDataSource*> g_source{nullptr};

IProtectDataSource& Source()
{
    // Loaded once, so a concurrent SetProtectDataSource cannot turn the pointer null between the
    // test and the use.
    IProtectDataSource* source = g_source.load();
    return source ? *source : g_fileSource;
}

struct CipherContextFree
{
    void operator()(EVP_CIPHER_CTX* ctx) const { OpenSsl().EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// Clears the key when the function that holds it returns.
struct KeyHolder
{
    ProtectKey key{};
    // explicit_bzero, because a plain memset on an object about to die may be optimized away.
    ~KeyHolder() { ::explicit_bzero(key.data(), key.size()); }
};
} // namespace

// Records form a stack through m_pOuter, so they must end on the thread that made them and in
// reverse order.
ProtectKeysMade::ProtectKeysMade() : m_pOuter(t_keysMade)
{
    t_keysMade = this;
}

ProtectKeysMade::~ProtectKeysMade()
{
    t_keysMade = m_pOuter;
}

void ProtectKeysMade::Made(const std::string& path, uint64_t device, uint64_t inode)
{
    m_keys.push_back({path, device, inode});
}

void ProtectKeysMade::Forget()
{
    for (const Key& key : m_keys)
    {
        // lstat looks at the name itself: a link or another file that has since taken the name
        // differs in device or inode and stays.
        struct stat now{};
        if (::lstat(key.path.c_str(), &now) == 0 && uint64_t(now.st_dev) == key.device &&
            uint64_t(now.st_ino) == key.inode)
            ::unlink(key.path.c_str());
    }
    m_keys.clear();
}

void SetProtectDataSource(IProtectDataSource* source)
{
    g_source.store(source);
}

bool GetProtectKeyFromFile(const WString& folder, bool create, ProtectKey& key)
{
    const std::string path = KeyPath(folder);
    int error = 0;
    if (ReadKeyFile(path, key, error))
        return true;
    if (!create || error != ENOENT || !MakeKeyFile(path))
        return false;
    // Read back instead of returning the bytes just made: the file may hold the other program's
    // key, and it passes the same checks.
    return ReadKeyFile(path, key, error);
}

bool ProtectData(const WString& keyFolder, std::string_view associatedData,
                 std::string_view plain, std::string& blob)
{
    blob.clear();
    const OpenSslApi* api = LoadOpenSslApi();
    if (!api)
        return false;
    const OpenSslApi& ssl = *api;
    KeyHolder holder;
    ProtectNonce nonce;
    // Each call draws a new nonce, since GCM loses its protection when a nonce repeats under one
    // key.
    if (!Source().GetKey(keyFolder, true, holder.key) || !Source().GetNonce(nonce))
        return false;
    CipherContext ctx(ssl.EVP_CIPHER_CTX_new());
    // For 10 plain bytes this is 1 + 12 + 10 + 16 = 39: version at 0, nonce from 1, ciphertext
    // from 13, tag from 23.
    std::string out(1 + nonce.size() + plain.size() + kProtectTagSize, '\0');
    out[0] = char(kProtectBlobVersion);
    std::copy(nonce.begin(), nonce.end(), out.begin() + 1);
    auto* cipherText = reinterpret_cast<unsigned char*>(out.data() + 1 + nonce.size());
    int len = 0, final = 0;
    // The order matters: the nonce length is set before the nonce is, the associated data (null
    // output) goes in before the plain bytes, and the tag exists only after the final call.
    if (!ctx ||
        ssl.EVP_EncryptInit_ex(ctx.get(), ssl.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) !=
            1 ||
        ssl.EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, holder.key.data(), nonce.data()) != 1 ||
        ssl.EVP_EncryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(associatedData.data()),
                              int(associatedData.size())) != 1 ||
        ssl.EVP_EncryptUpdate(ctx.get(), cipherText, &len,
                              reinterpret_cast<const unsigned char*>(plain.data()),
                              int(plain.size())) != 1 ||
        ssl.EVP_EncryptFinal_ex(ctx.get(), cipherText + len, &final) != 1 ||
        size_t(len + final) != plain.size() ||
        ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, int(kProtectTagSize),
                                cipherText + plain.size()) != 1)
    {
        ::explicit_bzero(out.data(), out.size());
        return false;
    }
    blob = std::move(out);
    return true;
}

bool UnprotectData(const WString& keyFolder, std::string_view associatedData,
                   std::string_view blob, std::string& plain)
{
    plain.clear();
    constexpr size_t overhead = 1 + kProtectNonceSize + kProtectTagSize;
    // The overhead is 29 bytes; a blob of just that length holds an empty secret, and a shorter
    // one would make the size below wrap around.
    if (blob.size() < overhead || uint8_t(blob[0]) != kProtectBlobVersion)
        return false;
    const OpenSslApi* api = LoadOpenSslApi();
    if (!api)
        return false;
    const OpenSslApi& ssl = *api;
    KeyHolder holder;
    // No key is made here: a new one could not open an existing blob.
    if (!Source().GetKey(keyFolder, false, holder.key))
        return false;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data() + 1);
    const auto* cipherText = nonce + kProtectNonceSize;
    const size_t size = blob.size() - overhead;
    std::string out(size, '\0');
    auto* outBytes = reinterpret_cast<unsigned char*>(out.data());
    unsigned char tag[kProtectTagSize];
    std::copy(cipherText + size, cipherText + size + kProtectTagSize, tag);
    CipherContext ctx(ssl.EVP_CIPHER_CTX_new());
    int len = 0, final = 0;
    // The tag is set before the final call, which compares it; a wrong key, changed byte or
    // different associated data fails there, so plain is filled only afterwards.
    if (!ctx ||
        ssl.EVP_DecryptInit_ex(ctx.get(), ssl.EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(kProtectNonceSize),
                                nullptr) != 1 ||
        ssl.EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, holder.key.data(), nonce) != 1 ||
        ssl.EVP_DecryptUpdate(ctx.get(), nullptr, &len,
                              reinterpret_cast<const unsigned char*>(associatedData.data()),
                              int(associatedData.size())) != 1 ||
        ssl.EVP_DecryptUpdate(ctx.get(), outBytes, &len, cipherText, int(size)) != 1 ||
        ssl.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, int(kProtectTagSize), tag) != 1 ||
        ssl.EVP_DecryptFinal_ex(ctx.get(), outBytes + len, &final) != 1 ||
        size_t(len + final) != size)
    {
        // A failed tag leaves decrypted bytes behind: they are not the secret
        // of this key, but nothing unauthenticated stays in memory.
        ::explicit_bzero(out.data(), out.size());
        return false;
    }
    plain = std::move(out);
    return true;
}
