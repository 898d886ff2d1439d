/*
 * Passes one-line notes to the installed sink or, without one, to a standard stream with a line
 * feed; the printf form builds its text first and goes the same way.
 */
#include "sources/filters/DocDiagnostics.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace
{
std::mutex g_sinkLock;
DocDiagnosticSink g_sink = nullptr;
void* g_context = nullptr;
} // namespace

void DocDiagnostic(DocStream where, std::string_view line)
{
    // The lock stays held while the sink runs, so a sink must not call back into these functions.
    std::lock_guard lock(g_sinkLock);
    if (g_sink)
    {
        g_sink(where, line, g_context);
        return;
    }
    FILE* out = where == DocStream::Output ? stdout : stderr;
    std::fwrite(line.data(), 1, line.size(), out);
    std::fputc('\n', out);
}

void DocDiagnosticF(DocStream where, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0)
        return;
    // vsnprintf returns the untruncated length, so a note of 600 characters is cut to the 511 that
    // fit.
    DocDiagnostic(where, std::string_view(line, std::min<size_t>(size_t(n), sizeof line - 1)));
}

void SetDocDiagnosticSink(DocDiagnosticSink sink, void* context)
{
    std::lock_guard lock(g_sinkLock);
    g_sink = sink;
    g_context = context;
}
