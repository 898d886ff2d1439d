// varkel-bench archive list ARCHIVE [PREFIX]
// varkel-bench archive extract DEST ITEMPATH...
// varkel-bench archive create [--format NAME] [--level N] [--password P]
//                             [--he] [--volume BYTES] ARCHIVE BASE ITEM...
//   (without --format: the format the archive's name says, else 7z)
//
// The archive operations of the file manager and the viewers from the
// command line: the items below a folder of an archive, one per line; named
// items extracted to a folder; a new archive made of items named relative
// to BASE (a folder item brings everything below it, as the file manager's
// selection does; links are not entered). The exit status is the
// operation's result (0 success, 1 failure, 2 usage); the time goes to
// standard error.
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/FolderListing.h"
#include "platform/Utf8.h"
#include "sources/archives/ArchiveOperations.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: varkel-bench archive list ARCHIVE [PREFIX]\n"
                         "       varkel-bench archive extract DEST ITEMPATH...\n"
                         "       varkel-bench archive create [--format NAME] [--level N] "
                         "[--password P] [--he] [--volume BYTES] ARCHIVE BASE ITEM...\n");
    return 2;
}

WString Absolute(const std::string& arg)
{
    WString path = Utf8ToWide(arg);
    if (path.empty() || path[0] != u'/')
        path = GetCurrentFolder() + path;
    return path;
}

// The item and, for a folder, everything below it (names relative to base).
void AddItemTree(const std::string& base, const std::string& name, std::vector<WString>& items)
{
    items.push_back(Utf8ToWide(name));
    const std::string path = base + "/" + name;
    FileStatus status;
    if (!GetFileStatus(path, status, false) || !status.IsFolder())
        return;
    std::vector<FolderEntry> entries;
    if (!ListFolder(path, entries, false))
        return;
    for (const FolderEntry& entry : entries)
        AddItemTree(base, name + "/" + entry.name, items);
}

int Finish(bool ok, std::chrono::steady_clock::time_point start)
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "time %.3f s\n", seconds);
    return ok ? 0 : 1;
}

int RunList(const std::vector<std::string>& args)
{
    if (args.empty() || args.size() > 2)
        return Usage();
    const auto start = std::chrono::steady_clock::now();
    WString list;
    const bool ok = ListArchiveItems(Absolute(args[0]), list,
                                     args.size() > 1 ? Utf8ToWide(args[1]) : WString());
    std::string out;
    size_t from = 0;
    for (size_t star = list.find(u'*'); star != WString::npos; star = list.find(u'*', from))
    {
        out += WideToUtf8(WStringView(list).substr(from, star - from));
        out += '\n';
        from = star + 1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return Finish(ok, start);
}

int RunExtract(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return Usage();
    std::vector<WString> items;
    for (size_t i = 1; i < args.size(); ++i)
        items.push_back(Absolute(args[i]));
    const auto start = std::chrono::steady_clock::now();
    return Finish(ExtractArchiveItems(items, Absolute(args[0])), start);
}

int RunCreate(const std::vector<std::string>& args)
{
    WString format;
    WString password;
    uint32_t level = 5;
    bool encryptHeaders = false;
    uint64_t volume = 0;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const bool more = i + 1 < args.size();
        if (args[i] == "--format" && more)
            format = Utf8ToWide(args[++i]);
        else if (args[i] == "--level" && more)
            level = uint32_t(std::strtoul(args[++i].c_str(), nullptr, 10));
        else if (args[i] == "--password" && more)
            password = Utf8ToWide(args[++i]);
        else if (args[i] == "--he")
            encryptHeaders = true;
        else if (args[i] == "--volume" && more)
            volume = std::strtoull(args[++i].c_str(), nullptr, 10);
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 3)
        return Usage();
    const std::string base = WideToUtf8(Absolute(rest[1]));
    std::vector<WString> items;
    for (size_t i = 2; i < rest.size(); ++i)
        AddItemTree(base, rest[i], items);
    // The format follows the archive's name unless one is given.
    const WString archive = Absolute(rest[0]);
    if (format.empty())
        format = FindArchiveFormatForName(archive);
    if (format.empty())
        format = u"7z";
    const auto start = std::chrono::steady_clock::now();
    ArchiveWriteReport report;
    const bool ok = CreateArchive(format, password, archive, Utf8ToWide(base), items, level,
                                  encryptHeaders, volume, nullptr, nullptr, &report);
    if (!ok)
    {
        if (report.writeFailed)
            std::fprintf(stderr, "archive create: %s: %s\n", WideToUtf8(archive).c_str(),
                         std::strerror(report.error));
        for (const WString& file : report.failedFiles)
            std::fprintf(stderr, "archive create: not read: %s\n", WideToUtf8(file).c_str());
    }
    return Finish(ok, start);
}
} // namespace

int RunArchive(const std::vector<std::string>& args)
{
    if (args.empty())
        return Usage();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "list")
        return RunList(rest);
    if (args[0] == "extract")
        return RunExtract(rest);
    if (args[0] == "create")
        return RunCreate(rest);
    return Usage();
}
