// The messages between the program and its filter host, the helper process
// "varkel-filter-host" that runs the filters of outside formats (see
// FilterHost.h). Both sides are built from this one header; the host greets
// with the protocol's version and the program uses only a host of its own.
//
// A request names the filter, the operation and the document: an open
// descriptor of a local file, or the document's bytes sent after it. While
// the host runs the filter, every call the filter makes on its processor
// comes back as a message, and the ones that answer (data, the name, the
// stop question) wait for the program's answer, so the processor sees the
// very calls it would see in process. A filter that reads files beside the
// document (the pages of an indirect DjVu document) asks for each by name;
// the program opens it in the document's folder and answers with the open
// file: the host itself never holds a folder, so a host taken over by a
// document cannot reach any other file through one.
#pragma once

#include "base/Types.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace filterhost
{
constexpr uint32_t kProtocolVersion = 2;
// The host's program file, beside the program that starts it.
constexpr char kProgramName[] = "varkel-filter-host";
// The option that makes the program a host serving descriptor 3.
constexpr char kServeOption[] = "--serve";
// Followed by the address-space limit in bytes.
constexpr char kAddressSpaceOption[] = "--address-space";
// The host's exit code when its address space ran out.
constexpr int kExitOutOfMemory = 86;

enum Message : uint32_t
{
    // Host to program.
    kHello = 1,  // u32 version
    kAccepted,   // the request was read
    kCharset,    // UTF-16LE name: SetCharset
    kData,       // bytes: ProcessData, answered
    kName,       // ProcessName of the file name, answered
    kAskStop,    // whether a stop was asked for, answered
    kText,       // a piece of ReadText's text
    kLog,        // u32 level, UTF-16LE line: a line for the program's log
    kDone,       // u8 result, UTF-16LE charset: the filter returned
    kComponent, // bytes: a file of the document's folder by name, answered
                // (u8 1 with the open file, or u8 0)

    // Program to host.
    kRequest = 100, // Request; descriptor: the local file
    kBytes,         // the next bytes of a document sent whole
    kEnd,           // the document's bytes are complete
    kAnswer,        // u8: the processor's answer
};

enum class Operation : uint8_t
{
    Process = 1,
    ReadText = 2,
};

enum class Source : uint8_t
{
    Descriptor = 1, // the request's descriptor
    Bytes = 2,      // kBytes messages up to kEnd
};

struct Request
{
    Operation operation = Operation::Process;
    Source source = Source::Descriptor;
    bool processNames = false;
    bool hasFolder = false; // files beside the document may be asked for
    uint32_t cpuSeconds = 0;
    uint32_t room = 0;  // ReadText's buffer
    uint64_t size = 0;  // the document's size as the program's stream knows it
    WString filter;     // the filter's name
    WString defaultCharset;
    WString fullName;
    WString name;
};

std::string EncodeRequest(const Request& request);
bool DecodeRequest(std::string_view body, Request& request);

// Whether a name the host asks for may be opened in the document's folder:
// a plain file name, never a path ("/"), never "..".
bool IsDocumentFileName(std::string_view name);

// UTF-16LE bodies (charset names, log lines).
std::string EncodeText(WStringView text);
bool DecodeText(std::string_view body, WString& text);
} // namespace filterhost
