// Archives made to write outside the folder they are extracted to: nothing
// lands or goes outside it, the bad items fail and the good ones extract.
#include "platform/Utf8.h"
#include "sources/archives/ArchiveOperations.h"
#include "tests/sources/archives/ArchiveFixtures.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>

namespace hostile_archives_test
{
namespace
{
// Every item below the folder (links not followed) with what it holds: a
// file's bytes, a link's target, "<dir>" for a folder.
std::map<std::string, std::string> Snapshot(const std::string& folder)
{
    std::map<std::string, std::string> items;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    {
        const std::string rel = it->path().lexically_relative(folder).string();
        if (it->is_symlink())
            items[rel] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_directory())
            items[rel] = "<dir>";
        else
            items[rel] = ReadWholeFile(it->path());
    }
    return items;
}

// The snapshot without the destination's own items.
std::map<std::string, std::string> Outside(const std::string& root, const std::string& dest)
{
    auto items = Snapshot(root);
    for (auto it = items.begin(); it != items.end();)
        it = it->first.rfind(dest + "/", 0) == 0 ? items.erase(it) : std::next(it);
    return items;
}

// A zip of the entries (name -> data) written by Python, names as given.
bool MakeZip(const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& entries)
{
    std::string script = "import zipfile\nz = zipfile.ZipFile('" + path + "', 'w')\n";
    for (const auto& [name, data] : entries)
        script += "zi = zipfile.ZipInfo('x')\nzi.filename = '" + name + "'\nz.writestr(zi, '" +
                  data + "')\n";
    return Python(script + "z.close()\n");
}
} // namespace

TEST(HostileArchives, NothingIsWrittenOutsideTheDestination)
{
    TempTree t;
    t.Folder("outside");
    t.File("outside/keep.txt", "keep");
    t.Folder("dest/dir1");
    t.File("dest/victim-target", "mine");
    // Planted inside the destination before the extraction.
    t.Link("dest/planted", t.Path("outside"));
    t.Link("dest/plantfile", t.Path("outside/keep.txt"));
    const std::string probe = "/etc/varkel-hostile-probe";
    ASSERT_FALSE(std::filesystem::exists(probe));

    const std::string outsideAbs = t.Path("outside/abs.txt");
    ASSERT_TRUE(MakeZip(t.Path("slip.zip"), {{"good.txt", "good"},
                                             {"../x.txt", "bad"},
                                             {"../outside/keep.txt", "bad"},
                                             {outsideAbs, "bad"},
                                             {probe, "bad"},
                                             {"a/../../y.txt", "bad"},
                                             {"a/./b.txt", "fine"},
                                             {"planted/z.txt", "bad"},
                                             {"plantfile", "bad"},
                                             {"dir1", "bad"},
                                             {"nulXname", "bad"},
                                             {"last.txt", "last"}}));
    // A NUL inside a stored name (Python would cut it off): patched in.
    {
        std::string bytes = ReadWholeFile(t.Path("slip.zip"));
        for (size_t at = bytes.find("nulXname"); at != std::string::npos;
             at = bytes.find("nulXname", at))
            bytes[at + 3] = '\0';
        std::ofstream(t.Path("slip.zip"), std::ios::binary) << bytes;
    }
    // A tar whose link entry would lead the next entry out.
    ASSERT_TRUE(Python("import tarfile, io\n"
                       "t = tarfile.open('" +
                       t.Path("link.tar") +
                       "', 'w')\n"
                       "l = tarfile.TarInfo('l')\nl.type = tarfile.SYMTYPE\n"
                       "l.linkname = '" +
                       t.Path("outside") +
                       "'\nt.addfile(l)\n"
                       "f = tarfile.TarInfo('l/x.txt')\nf.size = 3\n"
                       "t.addfile(f, io.BytesIO(b'bad'))\n"
                       "g = tarfile.TarInfo('after.txt')\ng.size = 2\n"
                       "t.addfile(g, io.BytesIO(b'ok'))\nt.close()\n"));

    const auto before = Outside(t.Root(), "dest");
    // The names as the library gives them.
    WString list;
    ASSERT_TRUE(ListArchiveItems(Utf8ToWide(t.Path("slip.zip")), list, WString()));
    std::vector<WString> items;
    for (size_t from = 0, star = list.find(u'*'); star != WString::npos;
         from = star + 1, star = list.find(u'*', from))
        items.push_back(Utf8ToWide(t.Path("slip.zip/")) + list.substr(from, star - from));
    ASSERT_GE(items.size(), 10u);
    // Each item alone: one that fails must not stop the others being tried.
    size_t extracted = 0;
    for (const WString& item : items)
        extracted += ExtractArchiveItems({item}, Utf8ToWide(t.Path("dest"))) ? 1 : 0;
    for (const char* item : {"l", "l/x.txt", "after.txt"})
        extracted += ExtractArchiveItems({Utf8ToWide(t.Path("link.tar/") + item)},
                                         Utf8ToWide(t.Path("dest")))
                         ? 1
                         : 0;

    EXPECT_EQ(Outside(t.Root(), "dest"), before);
    EXPECT_FALSE(std::filesystem::exists(probe));
    const auto dest = Snapshot(t.Path("dest"));
    const std::map<std::string, std::string> expected = {
        {"good.txt", "good"},
        {"a", "<dir>"},
        {"a/b.txt", "fine"},
        {"last.txt", "last"},
        {"dir1", "<dir>"},
        {"victim-target", "mine"},
        {"planted", "-> " + t.Path("outside")},
        {"plantfile", "-> " + t.Path("outside/keep.txt")},
        // The link entry became a file holding its target; nothing went
        // through it.
        {"l", t.Path("outside")},
        {"after.txt", "ok"},
        // The library hands the name over cut at its NUL: it stays inside.
        {"nul", "bad"},
    };
    EXPECT_EQ(dest, expected);
    EXPECT_EQ(extracted, 6u);
}

TEST(HostileArchives, ADecompressionBombUnderAFileSizeLimit)
{
    TempTree t;
    // 64 MiB of zeros pack into a few KiB.
    {
        std::ofstream zeros(t.Path("zeros.bin"), std::ios::binary);
        const std::string block(1 << 20, '\0');
        for (int i = 0; i < 64; ++i)
            zeros << block;
    }
    ASSERT_TRUE(SevenZip({"a", "-tzip", t.Path("bomb.zip"), "zeros.bin"}, t.Root()));
    ::unlink(t.Path("zeros.bin").c_str());
    t.Folder("dest");
    t.File("dest/zeros.bin", "the old file");
    t.File("dest/neighbour.txt", "untouched");

    // Writes past 8 MiB fail with EFBIG instead of killing the process.
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    struct sigaction old
    {
    };
    ::sigaction(SIGXFSZ, &ignore, &old);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlimit small = {8u << 20, limit.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool result =
        ExtractArchiveItems({Utf8ToWide(t.Path("bomb.zip/zeros.bin"))}, Utf8ToWide(t.Path("dest")));
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(result);
    const std::map<std::string, std::string> expected = {{"zeros.bin", "the old file"},
                                                         {"neighbour.txt", "untouched"}};
    EXPECT_EQ(Snapshot(t.Path("dest")), expected) << "no partial file, nothing else harmed";
}
} // namespace hostile_archives_test
