/*
 * Checks that a secret sealed under a folder's key file opens again only with the same folder,
 * name and untouched blob. ProtectData makes the key file at the first seal and UnprotectData
 * reads it back, so the file Varkel.key is the state the calls share, and the tests work in
 * temporary folders of their own. One test changes the blob, the name and the key in turn. Others
 * plant key files of different kinds, modes and owners before the first call, or let eight threads
 * race to make the key.
 */
#include "platform/ProtectData.h"

#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace protect_data_test
{
namespace
{
// Gives the bytes as they are, zeros included, and an empty string when the file cannot be opened.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ProtectData, SealsAndOpensAndTheKeyIsMadePrivate)
{
    TempTree tmp;
    const WString folder = Utf8ToWide(tmp.Root());
    // The length is given because the second byte is a zero, where a plain C string would stop:
    // ten bytes, with the two-byte letter counted as two.
    const std::string secret = std::string("p\0ss w\xC3\xB6rd", 10);
    std::string blob, again, plain;
    ASSERT_TRUE(ProtectData(folder, "NAME", secret, blob));
    // The sealed text is as long as the secret. Ten bytes in add exactly ten bytes to the version
    // byte, nonce and tag.
    ASSERT_EQ(blob.size(), 1 + kProtectNonceSize + secret.size() + kProtectTagSize);
    EXPECT_EQ(uint8_t(blob[0]), kProtectBlobVersion);
    // Searches for the part after the zero byte, a run of five bytes that could hardly turn up by
    // chance.
    EXPECT_EQ(blob.find("w\xC3\xB6rd"), std::string::npos) << "the plain text shows";
    ASSERT_TRUE(UnprotectData(folder, "NAME", blob, plain));
    EXPECT_EQ(plain, secret);
    // A new nonce each time.
    ASSERT_TRUE(ProtectData(folder, "NAME", secret, again));
    EXPECT_NE(again, blob);

    struct stat st{};
    ASSERT_EQ(::stat(tmp.Path("Varkel.key").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // The mask takes in the set-id and sticky bits too, so the mode has to be 0600 and nothing
    // else.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

TEST(ProtectData, AnyChangeToTheBlobTheNameOrTheKeyOpensNothing)
{
    TempTree tmp;
    tmp.Folder("other");
    const WString folder = Utf8ToWide(tmp.Root());
    // Starts out filled, so that the loop below can tell a failure that clears the output from one
    // that leaves it alone.
    std::string blob, plain = "left over";
    ASSERT_TRUE(ProtectData(folder, "NAME", "secret", blob));
    std::vector<std::string> damaged;
    // Flips the lowest bit of one byte at a time, so no part of the blob, the version byte
    // included, can change unnoticed.
    for (size_t i = 0; i < blob.size(); ++i)
    {
        damaged.push_back(blob);
        damaged.back()[i] ^= 0x01;
    }
    damaged.push_back(blob.substr(0, blob.size() - 1));
    damaged.push_back(blob + "x");
    damaged.push_back("");
    // One byte short of what even an empty secret takes: version, nonce and tag with nothing
    // between them.
    damaged.push_back(blob.substr(0, 1 + kProtectNonceSize + kProtectTagSize - 1));
    for (const std::string& d : damaged)
    {
        EXPECT_FALSE(UnprotectData(folder, "NAME", d, plain));
        EXPECT_TRUE(plain.empty());
    }
    EXPECT_FALSE(UnprotectData(folder, "OTHER_NAME", blob, plain));
    // Another account's key: a key of its own in another folder.
    std::string otherBlob;
    // This seal makes the key in the other folder. Without it the next call would fail for lack of
    // a key and say nothing about a wrong one.
    ASSERT_TRUE(ProtectData(Utf8ToWide(tmp.Path("other")), "NAME", "x", otherBlob));
    EXPECT_FALSE(UnprotectData(Utf8ToWide(tmp.Path("other")), "NAME", blob, plain));
    // Unsealing never makes a key.
    EXPECT_FALSE(UnprotectData(Utf8ToWide(tmp.Path("none")), "NAME", blob, plain));
}

TEST(ProtectData, OnlyAPrivateRegularKeyFileOfThisUserIsUsed)
{
    const std::string key(32, 'k');
    struct Case
    {
        const char* what;
        void (*make)(const TempTree&, const std::string&);
        bool usable;
    } const cases[] = {
        {"0600, 32 bytes", [](const TempTree& t, const std::string& k)
         { t.File("Varkel.key", k, 0600); }, true},
        {"readable by others", [](const TempTree& t, const std::string& k)
         { t.File("Varkel.key", k, 0644); }, false},
        {"group-readable", [](const TempTree& t, const std::string& k)
         { t.File("Varkel.key", k, 0640); }, false},
        {"31 bytes", [](const TempTree& t, const std::string& k)
         { t.File("Varkel.key", k.substr(1), 0600); }, false},
        {"33 bytes", [](const TempTree& t, const std::string& k)
         { t.File("Varkel.key", k + "x", 0600); }, false},
        {"a link to a good key", [](const TempTree& t, const std::string& k)
         {
             t.File("real.key", k, 0600);
             t.Link("Varkel.key", t.Path("real.key"));
         }, false},
        {"a folder", [](const TempTree& t, const std::string&) { t.Folder("Varkel.key"); },
         false},
        {"a FIFO", [](const TempTree& t, const std::string&)
         { ::mkfifo(t.Path("Varkel.key").c_str(), 0600); }, false},
    };
    for (const Case& c : cases)
    {
        // A new folder for each case, so that no key file is left over from the one before.
        TempTree tmp;
        c.make(tmp, key);
        ProtectKey read{};
        const WString folder = Utf8ToWide(tmp.Root());
        EXPECT_EQ(GetProtectKeyFromFile(folder, true, read), c.usable) << c.what;
        std::string blob;
        // Sealing has to fail along with reading the key; a success here would mean that some
        // other key had been used.
        EXPECT_EQ(ProtectData(folder, "N", "x", blob), c.usable) << c.what;
        if (c.usable)
        {
            EXPECT_EQ(std::string(read.begin(), read.end()), key);
        }
        else
        {
            // A bad key is never replaced by a new one: what it sealed stays.
            struct stat st{};
            // Looks at the entry itself and does not follow it, so a link counts as a link and the
            // FIFO is not opened.
            EXPECT_EQ(::lstat(tmp.Path("Varkel.key").c_str(), &st), 0) << c.what;
            if (S_ISREG(st.st_mode))
            {
                // Three letters are enough, because the files of 31 and 33 bytes do not equal the
                // key but still hold a run of k.
                EXPECT_NE(ReadAll(tmp.Path("Varkel.key")).find("kkk"), std::string::npos)
                    << c.what;
            }
        }
    }
}

TEST(ProtectData, AKeyOfAnotherOwnerIsRefused)
{
    // Only root may give a file away. Root can also read any file whatever its owner, so the
    // refusal has to come from a check of the owner.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give the key to another account";
    TempTree tmp;
    tmp.File("Varkel.key", std::string(32, 'k'), 0600);
    ASSERT_EQ(::chown(tmp.Path("Varkel.key").c_str(), 65534, 65534), 0);
    ProtectKey key{};
    EXPECT_FALSE(GetProtectKeyFromFile(Utf8ToWide(tmp.Root()), true, key));
}

TEST(ProtectData, ConcurrentFirstSealsAgreeOnOneKey)
{
    TempTree tmp;
    const WString folder = Utf8ToWide(tmp.Root());
    constexpr int kThreads = 8;
    // Sized before the threads start: each writes its own element only, so no lock is needed and
    // nothing moves.
    std::vector<std::string> blobs(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(
            [&, i]
            {
                ++ready;
                // Holds every thread until all eight are running, so that their first seals fall
                // together as closely as possible.
                while (ready.load() < kThreads)
                {
                }
                EXPECT_TRUE(ProtectData(folder, "N", "same", blobs[i]));
            });
    for (std::thread& t : threads)
        t.join();
    // All blobs have to open with the one key now on disk. A thread that had sealed with a key of
    // its own and lost the race would show up here.
    for (const std::string& blob : blobs)
    {
        std::string plain;
        EXPECT_TRUE(UnprotectData(folder, "N", blob, plain));
        EXPECT_EQ(plain, "same");
    }
    // No temporary key file is left behind.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(tmp.Root()))
        ++files;
    // The one file is the key itself.
    EXPECT_EQ(files, 1);
}
} // namespace
} // namespace protect_data_test
