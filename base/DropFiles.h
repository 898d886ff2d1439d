// What a drag or a copy of files carries to other programs, and the effect a
// drop onto one of our windows takes.
//
// DropFilesBuilder collects paths (the caller appends them) and builds one
// "text/uri-list" block from them: one URI a line, each line ended by CR LF
// as the format asks. Local paths become "file://" URIs; addresses (smb://,
// ftp://, http://) keep their scheme. Every byte that is not a plain URI
// character is written as %XX of the name's own bytes, so names with blanks,
// "%" or bytes that are not UTF-8 reach the receiver exactly. The block stays
// valid until the next Build or until the builder is destroyed.
#pragma once

#include "platform/WinTypes.h"

#include <cstddef>
#include <string>
#include <vector>

class DropFilesBuilder
{
public:
    void Add(const WString& path) { m_paths.push_back(path); }
    size_t GetSize() const { return m_paths.size(); }
    const WString& operator[](size_t i) const { return m_paths[i]; }
    void RemoveAll() { m_paths.clear(); }

    // Builds the block from the paths added so far. A path that cannot be
    // named by a URI (empty, relative, holding a NUL) is reported as an
    // assertion and left out; the others still go in.
    void Build();

    const char* GetBlock() const { return m_block.data(); }
    size_t GetBlockSize() const { return m_block.size(); }
    const std::string& GetBlockText() const { return m_block; }

    // The MIME type of the block.
    static constexpr const char* MimeType = "text/uri-list";

    // One path as its URI (without the line end); empty when the path
    // cannot be named by one.
    static std::string PathToUri(const WString& path);

private:
    std::vector<WString> m_paths;
    std::string m_block;
};

// Drop effects and key states, with the values other programs use.
constexpr uint32_t DROPEFFECT_NONE = 0;
constexpr uint32_t DROPEFFECT_COPY = 1;
constexpr uint32_t DROPEFFECT_MOVE = 2;
constexpr uint32_t DROPEFFECT_LINK = 4;
constexpr uint32_t MK_SHIFT = 0x0004;
constexpr uint32_t MK_CONTROL = 0x0008;

// The effect of a drop from the keys held and the effects the source
// allows: Ctrl prefers copy, then move; Shift asks for move; without keys
// move is preferred, then copy.
uint32_t ChooseDropEffect(uint32_t keyState, uint32_t allowedEffects);
