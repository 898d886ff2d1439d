// What the archive tests share: archives made by the real tools (7z, and
// Python's zipfile and tarfile for names 7z would not write), a scripted
// password prompt, the engine set up with the archive factory, and readers
// that drive an archive enumerator and its streams as the walk does.
#pragma once

#include "jobs/model/ResourceEnum7zFactory.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/tree/Index2File.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "platform/Utf8.h"
#include "sources/archives/ItemExtraction.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/ResourceEnum7z.h"
#include "tests/kestrin/DiskEngine.h"
#include "tests/kestrin/RecordingProcessor.h"
#include "tests/support/Command.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <deque>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

// 7z with its progress and messages off; true when it succeeded.
inline bool SevenZip(std::vector<std::string> args, const std::string& folder = std::string())
{
    args.insert(args.begin(), {"7z"});
    args.insert(args.begin() + 2, {"-bso0", "-bsp0", "-y"});
    return RunCommand(args, nullptr, folder) == 0;
}

inline bool Python(const std::string& script)
{
    return RunCommand({"/usr/bin/python3", "-c", script}) == 0;
}

// What `7z x -so` gives for one item.
inline std::string SevenZipExtract(const std::string& archive, const std::string& item,
                                   const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {"7z", "x", "-so", "-y", archive};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(item);
    std::string out;
    RunCommand(args, &out);
    return out;
}

// Bytes that do not compress, the same for the same seed.
inline std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = char(gen() & 0xFF);
    return out;
}

// The full path of every record of a walk's tree.
inline std::set<std::string> TreePaths(Index2FileBase& tree)
{
    std::set<std::string> paths;
    for (uint32_t r = 0; r < tree.GetSize(); ++r)
        paths.insert(WideToUtf8(tree.GetResourcePath(r)));
    return paths;
}

// The archive extraction threads of this process.
inline size_t ExtractionThreads()
{
    size_t n = 0;
    if (DIR* d = ::opendir("/proc/self/task"))
    {
        while (dirent* e = ::readdir(d))
        {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            if (name == kExtractionThreadName)
                ++n;
        }
        ::closedir(d);
    }
    return n;
}

// The password prompt of a test: answers from a script ("" cancels; an
// empty script cancels too) and records each question and its thread.
class ScriptedPrompt : public IReadPassword
{
public:
    explicit ScriptedPrompt(std::deque<std::string> answers) : m_answers(std::move(answers)) {}

    WString ReadPassword() override
    {
        std::lock_guard lock(m_lock);
        m_threads.push_back(std::this_thread::get_id());
        if (m_answers.empty())
            return WString();
        const std::string answer = m_answers.front();
        m_answers.pop_front();
        return Utf8ToWide(answer);
    }
    size_t Asked()
    {
        std::lock_guard lock(m_lock);
        return m_threads.size();
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard lock(m_lock);
        return m_threads;
    }

private:
    std::mutex m_lock;
    std::deque<std::string> m_answers;
    std::vector<std::thread::id> m_threads;
};

// Installs a scripted prompt (or none) for one test and empties the slot
// and the password store's entries of the test's archives afterwards.
class PromptScope
{
public:
    explicit PromptScope(ScriptedPrompt* prompt) { GetPasswordPromptSlot()->Install(prompt); }
    ~PromptScope()
    {
        GetPasswordPromptSlot()->Install(nullptr);
        for (const WString& path : m_forget)
            CPasswordManagerFor7z::GetInstance().SetPassword(path, WString());
    }
    void Forget(const std::string& archive) { m_forget.push_back(Utf8ToWide(archive)); }

private:
    std::vector<WString> m_forget;
};

// The disk engine of the engine tests, with archives entered.
class ArchiveEngine : public DiskEngine
{
public:
    ArchiveEngine() { RegisterResourceEnum7zFactory(m_runner.m_registry); }
};

// One entry of an archive enumerator, as the walk sees it.
struct Entry
{
    std::string name;       // getObjectName
    std::string recordName; // the find record's name
    bool folder = false;
    uint64_t size = 0;
    bool content = false;   // OpenCurrent offered content
    std::string nestedPath; // a folder entry's nested enumerator path
    std::string data;       // the content read through the stream
};

// Lists an enumerator over path (remaining depth `depth`) the way the walk
// does, reading every offered content through its stream when asked.
inline std::vector<Entry> ListArchive(const std::string& path, int32_t depth = -1,
                                      bool read = false)
{
    static FiltersManager filters;
    static const bool ready = [] { return filters.RegisterExtension(u"*", GetFilterBits()); }();
    (void)ready;
    std::vector<Entry> entries;
    ResourceEnum7z e;
    e.m_pFiltersManager = &filters;
    e.SetPath(Utf8ToWide(path));
    e.SetRemainingDepth(depth);
    if (!e.First())
        return entries;
    do
    {
        Entry entry;
        WString name;
        e.getObjectName(name);
        entry.name = WideToUtf8(name);
        const WIN32_FIND_DATAW& fd = *e.GetFindData();
        entry.recordName = WideToUtf8(fd.cFileName);
        entry.folder = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        entry.size = FindDataSize(fd);
        ResourceEnumI* nested = nullptr;
        if (e.OpenCurrent(nested) && nested)
        {
            entry.nestedPath = WideToUtf8(nested->GetPath());
            EXPECT_FALSE(nested->First()) << entry.name;
            delete nested;
        }
        entry.content = e.HasContent();
        if (entry.content && read)
        {
            DataStreamI* stream = e.GetDataStream();
            EXPECT_TRUE(stream->Open());
            while (stream->HasMore())
            {
                uint64_t request = kBlockRequest;
                const uint32_t n = stream->ReadBlock(request, 0);
                entry.data.append(reinterpret_cast<const char*>(stream->GetBufferData()), n);
            }
            stream->Close(true);
        }
        entries.push_back(entry);
    } while (e.Next());
    e.Close();
    return entries;
}

// The entries' names, folder entries marked with a trailing '/'.
inline std::vector<std::string> Names(const std::vector<Entry>& entries)
{
    std::vector<std::string> names;
    for (const Entry& e : entries)
        names.push_back(e.folder ? e.name + "/" : e.name);
    return names;
}
