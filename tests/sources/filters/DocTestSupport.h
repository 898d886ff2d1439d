// What the document-filter tests share: running a filter over bytes or a
// file, catching the readers' notes, and the Windows-1251 bytes a text is
// expected to arrive as.
#pragma once

#include "base/CodePageConverter.h"
#include "kestrin/streams/DataStreamMem.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "kestrin/filters/FilterI.h"
#include "platform/Utf8.h"
#include "sources/filters/DocDiagnostics.h"
#include "tests/kestrin/RecordingProcessor.h"

#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects the readers' notes while it lives.
class DiagnosticsCapture
{
public:
    DiagnosticsCapture() { SetDocDiagnosticSink(&DiagnosticsCapture::Sink, this); }
    ~DiagnosticsCapture() { SetDocDiagnosticSink(nullptr, nullptr); }
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

    bool Saw(DocStream where, const std::string& line) const
    {
        std::lock_guard lock(m_lock);
        for (const auto& l : m_lines)
            if (l.first == where && l.second == line)
                return true;
        return false;
    }
    // Whether a note on that stream starts with the text.
    bool SawPrefix(DocStream where, const std::string& prefix) const
    {
        std::lock_guard lock(m_lock);
        for (const auto& l : m_lines)
            if (l.first == where && l.second.compare(0, prefix.size(), prefix) == 0)
                return true;
        return false;
    }
    std::vector<std::pair<DocStream, std::string>> Lines() const
    {
        std::lock_guard lock(m_lock);
        return m_lines;
    }

private:
    static void Sink(DocStream where, std::string_view line, void* context)
    {
        auto* self = static_cast<DiagnosticsCapture*>(context);
        std::lock_guard lock(self->m_lock);
        self->m_lines.emplace_back(where, std::string(line));
    }

    mutable std::mutex m_lock;
    std::vector<std::pair<DocStream, std::string>> m_lines;
};

// The text a filter's ReadText gives for the bytes, with room bytes of
// buffer.
inline std::string ReadTextOf(FilterI& filter, const std::string& bytes, uint32_t room = 1u << 22)
{
    std::string copy = bytes;
    DataStreamMem stream;
    stream.SetMemory(reinterpret_cast<BYTE*>(copy.data()), uint32_t(copy.size()));
    std::string out(room, '\0');
    uint32_t size = room;
    if (!filter.ReadText(reinterpret_cast<BYTE*>(out.data()), size, &stream))
        return "<failed>";
    out.resize(size);
    return out;
}

// The text the processor receives when the filter processes a file, the
// way a walk runs it.
inline std::string ProcessFile(FilterI& filter, const std::string& path,
                               RecordingProcessor* into = nullptr)
{
    RecordingProcessor own;
    RecordingProcessor& processor = into ? *into : own;
    DataStreamPlain stream;
    stream.SetFullName(Utf8ToWide(path));
    stream.SetName(Utf8ToWide(path.substr(path.rfind('/') + 1)));
    filter.Process(&processor, &stream);
    return processor.Text();
}

// The Windows-1251 bytes of a text.
inline std::string Cp1251(const std::u16string& text)
{
    CodePageConverter converter;
    converter.Open(1251);
    std::string out;
    converter.FromWide(text, out);
    return out;
}
