// varkel-bench classify: learning document classes and classifying files.
//
// classify --learn FILE.cls [--small] CLASSDIR...
//   The classifier job: walks the sample folders of one class and writes its
//   n-gram statistics (triples, or pairs with --small) to FILE.cls.
// classify FILE.cls... PATH...
//   Loads the class files (each class named by its file's title) and prints
//   "class<TAB>path" for every file given or found below a folder given;
//   "*" where no class fits.
#include "base/FileQueries.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/classify/ClassProcessor.h"
#include "kestrin/classify/ClassesInfo.h"
#include "kestrin/classify/Classifier.h"
#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/streams/DataStreamI.h"
#include "kestrin/tree/Index2File.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace
{
// Collects the files a walk meets (no content is read).
class FileLister : public RPDefault
{
public:
    explicit FileLister(std::vector<WString>& files) : m_files(files) {}
    bool NeedsContent() override { return false; }
    void SetDataStream(DataStreamI* stream) override { m_pStream = stream; }
    void DetachDataStream() override { m_pStream = nullptr; }
    bool ResourceDone(uint32_t record, uint32_t, bool recordedBefore) override
    {
        if (recordedBefore || !m_pStream || !m_pStream->HasFindData() || !m_pIndex2File)
            return true;
        const DWORD attributes = m_pStream->GetFindDataRecord().dwFileAttributes;
        if (!(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                            FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_STREAM_ITEM)))
            m_files.push_back(m_pIndex2File->GetResourcePath(record));
        return true;
    }

private:
    std::vector<WString>& m_files;
    DataStreamI* m_pStream = nullptr;
};

bool EndsWith(const std::string& s, const char* tail)
{
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int ClassifyUsage()
{
    std::fprintf(stderr, "usage: varkel-bench classify --learn FILE.cls [--small] CLASSDIR...\n"
                         "       varkel-bench classify FILE.cls... PATH...\n");
    return 2;
}

int Learn(const std::vector<std::string>& args)
{
    if (args.size() < 3)
        return ClassifyUsage();
    const WString clsFile = Utf8ToWide(args[1]);
    uint32_t kind = 3;
    std::vector<WString> folders;
    for (size_t i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--small")
            kind = 2;
        else
            folders.push_back(Utf8ToWide(args[i]));
    }
    NormalizeStartFolders(folders, false);
    if (folders.empty())
        return ClassifyUsage();
    const auto start = std::chrono::steady_clock::now();
    ClassProcessor processor;
    processor.SetIndexKind(kind);
    const size_t slash = clsFile.rfind(u'/');
    processor.SetFolder(slash == WString::npos ? WString() : clsFile.substr(0, slash + 1));
    processor.SetFileName(slash == WString::npos ? clsFile : clsFile.substr(slash + 1));
    // The job's one walk over all the sample folders: the processor sums
    // them and writes the file at its end.
    BenchJob job(FiltersManager::ModeByExtension);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(uint8_t(processor.GetBlockSize())));
    job.Walk(folders, processor, tree.get());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!processor.IsWritten())
    {
        std::fprintf(stderr, "classify: %s could not be written\n", args[1].c_str());
        return 1;
    }
    std::fprintf(stderr, "classify: learned %s in %.3f s\n", args[1].c_str(), seconds);
    return 0;
}
} // namespace

int RunClassify(const std::vector<std::string>& args)
{
    if (!args.empty() && args[0] == "--learn")
        return Learn(args);
    Classifier classifier;
    size_t i = 0;
    for (; i < args.size() && EndsWith(args[i], ".cls"); ++i)
        if (!classifier.GetClassesInfo().AddClassFile(Utf8ToWide(args[i])))
            std::fprintf(stderr, "classify: %s is not a readable class file\n", args[i].c_str());
    if (i == 0 || i == args.size())
        return ClassifyUsage();
    const auto start = std::chrono::steady_clock::now();
    std::vector<WString> files;
    for (; i < args.size(); ++i)
    {
        const WString path = Utf8ToWide(args[i]);
        if (!IsFolder(path))
        {
            files.push_back(path);
            continue;
        }
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        BenchJob job(FiltersManager::ModeNone);
        FileLister lister(files);
        job.Walk({path}, lister, tree.get());
    }
    WString name;
    for (const WString& file : files)
    {
        classifier.Classify(name, file);
        std::printf("%s\t%s\n", WideToUtf8(name).c_str(), WideToUtf8(file).c_str());
    }
    std::fflush(stdout);
    std::fprintf(stderr, "classify: %zu files in %.3f s\n", files.size(),
                 std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    return 0;
}
