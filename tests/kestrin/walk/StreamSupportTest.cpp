#include "kestrin/walk/ResourceEnumFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

// A file system that said it keeps no user attributes is asked no more; the
// others still are, however many said so before them, and a walk that
// wants no named streams asks none.
TEST(StreamSupport, FileSystemsThatKeepNoStreamsAreAskedNoMore)
{
    StreamSupport support;
    EXPECT_TRUE(support.Possible(7));
    support.NoteUnsupported(7);
    support.NoteUnsupported(7);
    EXPECT_FALSE(support.Possible(7));
    EXPECT_TRUE(support.Possible(8));

    // Many file systems without them: none of the others is taken for one.
    for (uint64_t device = 100; device < 140; ++device)
        support.NoteUnsupported(device);
    EXPECT_FALSE(support.Possible(100));
    for (uint64_t device = 8; device < 100; ++device)
        EXPECT_TRUE(support.Possible(device)) << device;

    support.SetWanted(false);
    EXPECT_FALSE(support.Wanted());
    EXPECT_FALSE(support.Possible(8));
}

// Reading threads ask while another notes a file system: a device noted is
// seen as such from then on, by every thread.
TEST(StreamSupport, ConcurrentReadersSeeWhatAnotherNotes)
{
    StreamSupport support;
    std::atomic<uint64_t> noted{0};
    std::atomic<bool> wrong{false};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back(
            [&]
            {
                while (noted.load() < 16)
                {
                    const uint64_t done = noted.load();
                    for (uint64_t device = 1; device <= done; ++device)
                        if (support.Possible(device))
                            wrong = true;
                    if (!support.Possible(1000))
                        wrong = true;
                }
            });
    for (uint64_t device = 1; device <= 16; ++device)
    {
        support.NoteUnsupported(device);
        noted.store(device);
    }
    for (std::thread& t : readers)
        t.join();
    EXPECT_FALSE(wrong.load());
}
