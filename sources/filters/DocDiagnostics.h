// Where the document readers' diagnostics go.
//
// The readers (compound files, Word, RTF, Write, PowerPoint, charset files)
// write short notes about what they met ("[File is encrypted. ...]", "Can't
// read BBD!") to the process's standard output or standard error, never to
// the user and never into the extracted text. A program whose standard
// output carries results (the command-line driver) or a test that checks the
// notes installs a sink of its own; the sink is process-wide and is called
// from whichever thread extracts.
#pragma once

#include <string_view>

enum class DocStream
{
    Output, // the process's standard output
    Error,  // the process's standard error
};

// One note, without its final line feed.
void DocDiagnostic(DocStream where, std::string_view line);
// The same, printf-formatted.
void DocDiagnosticF(DocStream where, const char* format, ...) __attribute__((format(printf, 2, 3)));

using DocDiagnosticSink = void (*)(DocStream where, std::string_view line, void* context);
// Installs a sink; null restores the standard streams.
void SetDocDiagnosticSink(DocDiagnosticSink sink, void* context);
