// What the copy tests share: a copy hook that answers the overwrite question
// from a script, a driver that feeds it the way the walk and the data
// streams do, and a listing of a tree (folders, files with their contents,
// streams) to compare source and target trees by.

#pragma once

#include "../support/TempTree.h"

#include "base/FileQueries.h"
#include "base/OperationProgress.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/FileHandle.h"
#include "platform/Utf8.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <algorithm>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/xattr.h>
#include <vector>

// Answers the overwrite question as the file manager does: only when the
// target exists and no answer for all stands, from a script of (answer,
// for-all) pairs; an empty script answers Skip.
class ScriptedCopy : public CopyDataI
{
public:
    bool AskOverwrite() override
    {
        const bool exists = TargetExists();
        if (m_bForAll && m_nToDoTask != ToDoUndecided)
            return exists;
        if (!exists)
        {
            m_nToDoTask = ToDoOverwrite;
            return false;
        }
        m_asked.push_back(WideToUtf8(m_strFilePathTo));
        m_nToDoTask = ToDoSkip;
        if (!m_answers.empty())
        {
            m_nToDoTask = m_answers.front().first;
            m_bForAll = m_answers.front().second;
            m_answers.pop_front();
        }
        return true;
    }

    std::deque<std::pair<int32_t, bool>> m_answers;
    std::vector<std::string> m_asked;
};

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One resource through the hook as a data stream gives it: open, blocks,
// close; the blocks stop early when a stop is requested, as the filter loop
// does. `full` is a file path or "file:stream"; a file goes in open, as a
// walk's stream opens it in its folder, a stream by its path.
inline void FeedResource(CopyDataI& copy, const std::string& full, const std::string& name,
                         IStopEnum* stop = nullptr, size_t block = 4096)
{
    WIN32_FIND_DATAW data;
    if (!GetFindData(Utf8ToWide(full), data))
        return;
    std::string content;
    FileHandle source;
    const size_t colon = full.rfind(':');
    if (data.dwFileAttributes & FILE_ATTRIBUTE_STREAM_ITEM)
    {
        const std::string attr = "user." + full.substr(colon + 1);
        const std::string file = full.substr(0, colon);
        content.resize(size_t(FindDataSize(data)));
        ::lgetxattr(file.c_str(), attr.c_str(), content.data(), content.size());
    }
    else
    {
        content = ReadAll(full);
        source.Reset(::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    }
    copy.CreateTargetFile(Utf8ToWide(full), Utf8ToWide(name), data, source.Get());
    for (size_t pos = 0; pos < content.size() && !IsStopRequested(stop); pos += block)
    {
        uint32_t n = uint32_t(std::min(block, content.size() - pos));
        copy.WriteData(n, reinterpret_cast<const BYTE*>(content.data() + pos));
    }
    copy.CloseTargetFile();
}

inline std::vector<std::string> StreamNames(const std::string& path)
{
    std::vector<std::string> names;
    std::string list(65536, '\0');
    const ssize_t n = ::llistxattr(path.c_str(), list.data(), list.size());
    for (ssize_t pos = 0; pos < n;)
    {
        const std::string name = list.c_str() + pos;
        pos += ssize_t(name.size()) + 1;
        if (name.rfind("user.", 0) == 0)
            names.push_back(name.substr(5));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A copy job's walk: the engine's spider over real folders, every resource
// read whole through the "Bytes Filter", the hook in the spider's
// parameters. With readAlong false the processor does not look at the
// bytes, so plain files are copied by the kernel.
inline bool WalkAndCopy(CopyDataI& copy, const std::vector<std::string>& starts,
                        IStopEnum* stop = nullptr, bool readAlong = true)
{
    ResourceEnumFolderFactory folders;
    ResourceEnumFileFactory files;
    WalkRunner runner;
    runner.m_registry.RegisterFactory(u"*?folder", &folders);
    runner.m_registry.RegisterFactory(u"*?file", &files);
    runner.m_filters.m_nMode = FiltersManager::ModeBytes;
    runner.m_filters.RegisterExtension(u"*", GetFilterBits());
    runner.m_filters.SetStopEnum(stop);
    runner.SetStopEnum(stop);
    runner.m_params.Add(&copy);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    std::vector<WString> paths;
    for (const std::string& s : starts)
        paths.push_back(Utf8ToWide(s));
    auto processor = std::make_unique<RecordingProcessor>();
    processor->m_bNeedsContent = readAlong;
    return runner.Walk(paths, std::move(processor), tree.get());
}

// How a test copies: by the walk alone, or as the copy job does, plain local
// items first on several threads (CopyLocalTrees) and the walk taking what
// they left.
enum class CopyDriver
{
    Walk,
    Trees,
};

inline void PrintTo(CopyDriver driver, std::ostream* os)
{
    *os << (driver == CopyDriver::Walk ? "walk" : "trees");
}

inline bool CopyWith(CopyDriver driver, CopyDataI& copy, const std::vector<std::string>& starts,
                     IStopEnum* stop = nullptr,
                     TreeCopy::Existing existing = TreeCopy::Existing::LeaveOver)
{
    std::vector<WString> sources;
    for (const std::string& start : starts)
        sources.push_back(Utf8ToWide(start));
    if (driver == CopyDriver::Trees)
        copy.CopyLocalTrees(sources, 4, existing);
    std::vector<std::string> rest;
    for (const WString& source : sources)
        rest.push_back(WideToUtf8(source));
    return rest.empty() || WalkAndCopy(copy, rest, stop);
}

// Every item below `root`, sorted: "dir/" for folders, "file=content" for
// files, "file:stream=value" for streams, "link->target" for links.
inline std::vector<std::string> Listing(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    auto streams = [&](const std::string& path, const std::string& rel)
    {
        for (const std::string& s : StreamNames(path))
        {
            std::string value(65536, '\0');
            const ssize_t n =
                ::lgetxattr(path.c_str(), ("user." + s).c_str(), value.data(), value.size());
            value.resize(n < 0 ? 0 : size_t(n));
            out.push_back(rel + ":" + s + "=" + value);
        }
    };
    if (!fs::is_directory(fs::symlink_status(root, ec)))
    {
        if (fs::exists(fs::symlink_status(root, ec)))
        {
            out.push_back("=" + ReadAll(root));
            streams(root, "");
        }
        return out;
    }
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
         it.increment(ec))
    {
        const std::string rel = it->path().lexically_relative(root).string();
        const auto st = it->symlink_status();
        if (fs::is_symlink(st))
            out.push_back(rel + "->" + fs::read_symlink(it->path()).string());
        else if (fs::is_directory(st))
            out.push_back(rel + "/");
        else
            out.push_back(rel + "=" + ReadAll(it->path().string()));
        streams(it->path().string(), rel);
    }
    std::sort(out.begin(), out.end());
    return out;
}
