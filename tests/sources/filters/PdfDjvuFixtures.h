// The PDF and DjVu documents of the tests, made once per test program by
// the scripts beside the tests (ReportLab and DjVuLibre's tools) in the
// test temp folder, and the runs of the filters and peer tools over them.
#pragma once

#include "base/OperationProgress.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "platform/Utf8.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef VARKEL_FILTER_FIXTURES
#error "VARKEL_FILTER_FIXTURES must name the fixtures folder"
#endif

namespace pdfdjvu
{
inline std::string ScriptDir()
{
    return std::string(VARKEL_FILTER_FIXTURES) + "/..";
}

// Runs a shell command; true when it exits 0.
inline bool Run(const std::string& command)
{
    return std::system(command.c_str()) == 0;
}

// Standard output of a shell command.
inline std::string Output(const std::string& command)
{
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r"))
    {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, p)) > 0)
            out.append(chunk, n);
        ::pclose(p);
    }
    return out;
}

// The folder with text.pdf and long.pdf, made on first use.
inline const std::string& PdfDir()
{
    static const std::string dir = []
    {
        const std::string d = ::testing::TempDir() + "pdf-fixtures/";
        Run("rm -rf '" + d + "' && mkdir -p '" + d + "'");
        EXPECT_TRUE(Run("/usr/bin/python3 '" + ScriptDir() + "/make_pdfs.py' '" + d + "'"));
        return d;
    }();
    return dir;
}

// The folder with text.djvu, blank.djvu, long.djvu and indirect/, made on
// first use.
inline const std::string& DjvuDir()
{
    static const std::string dir = []
    {
        const std::string d = ::testing::TempDir() + "djvu-fixtures/";
        Run("rm -rf '" + d + "' && mkdir -p '" + d + "'");
        EXPECT_TRUE(Run("'" + ScriptDir() + "/make_djvus.sh' '" + d + "' 10 >/dev/null"));
        return d;
    }();
    return dir;
}

// The folder with the hostile documents of tests/fuzz's script: pdf/ with
// usecmap-loop, million-q, nested-forms and hex-chain, djvu/ with
// include-loop, zone-past-text and climbing-dirm. Made on first use.
inline const std::string& HostileDir()
{
    static const std::string dir = []
    {
        const std::string d = ::testing::TempDir() + "hostile-documents/";
        Run("rm -rf '" + d + "' && mkdir -p '" + d + "pdf' '" + d + "djvu'");
        EXPECT_TRUE(Run("/usr/bin/python3 '" + ScriptDir() +
                        "/../../fuzz/make-hostile-documents.py' '" + d + "pdf' '" + d + "djvu'"));
        return d;
    }();
    return dir;
}

// Says stop on its n-th question (the filters ask once after each page).
class StopAfter : public IStopEnum
{
public:
    explicit StopAfter(int n) : m_left(n) {}
    bool IsStopRequested() override { return --m_left <= 0; }
    void RequestStop() override { m_left = 0; }

private:
    int m_left;
};

// A plain-file stream over the path, as the walk makes it.
inline void PointAt(DataStreamPlain& stream, const std::string& path)
{
    stream.SetFullName(Utf8ToWide(path));
    stream.SetName(Utf8ToWide(path.substr(path.rfind('/') + 1)));
}

// What Process hands the processor for the file, and its answer.
inline std::string ProcessPath(FilterI& filter, const std::string& path, bool* result = nullptr,
                               RecordingProcessor* into = nullptr)
{
    RecordingProcessor own;
    RecordingProcessor& processor = into ? *into : own;
    DataStreamPlain stream;
    PointAt(stream, path);
    const bool ok = filter.Process(&processor, &stream);
    if (result)
        *result = ok;
    return processor.Text();
}

// What ReadText puts into a buffer of room bytes; "<failed>" when it
// answers false.
inline std::string ReadPath(FilterI& filter, const std::string& path, uint32_t room = 1u << 20)
{
    DataStreamPlain stream;
    PointAt(stream, path);
    std::string out(room, '\0');
    uint32_t size = room;
    if (!filter.ReadText(reinterpret_cast<BYTE*>(out.data()), size, &stream))
        return "<failed>";
    out.resize(size);
    return out;
}

inline std::string Slurp(const std::string& path)
{
    std::string out;
    if (FILE* f = std::fopen(path.c_str(), "rb"))
    {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.append(chunk, n);
        std::fclose(f);
    }
    return out;
}

inline void Spit(const std::string& path, const std::string& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}
} // namespace pdfdjvu
