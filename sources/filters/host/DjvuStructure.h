// What the DjVu filter reads of a DjVu file's chunk structure itself,
// before the library sees the bytes: the components of a bundled document
// (where each one starts, from the directory's uncompressed head), the
// components each one includes (INCL chunks), and the hidden-text chunks
// (TXTa), whose zones it clips to the page's text in place. The library
// trusts all three: a zone that covers more text than the page has, or two
// include files that include each other, crash it.
//
// Every count, size and offset is checked against the bytes there are; a
// file that is no DjVu file, or whose chunks run past its end, is left to
// the library as it is (that part of it unread here).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct DjvuLayout
{
    // A bundled document: the offset of each component's FORM chunk in
    // directory order (the order of the library's component numbers).
    bool bundled = false;
    std::vector<uint32_t> componentOffsets;
    // The ids each FORM chunk includes, by the chunk's offset (the file's
    // own FORM for a single file or a component file).
    std::map<uint32_t, std::vector<std::string>> includes;
    // Text zones clipped.
    uint32_t clippedZones = 0;
};

// Reads the chunks of a DjVu file, with or without its "AT&T" mark, and
// clips its TXTa zones in place. False when the bytes hold no DjVu FORM.
bool ScanDjvu(std::string& bytes, DjvuLayout& layout);

// Whether following the includes from any component comes back to it;
// cycle is then one component on the loop.
bool HasIncludeCycle(const std::map<std::string, std::vector<std::string>>& includes,
                     std::string& cycle);
