/*
 * Works out how far an ELF file's own structures reach, and checks headers. The file header is
 * read first and says where the two tables lie; a table's extent is tested against the file size
 * before its entries are read, and the entries then push the end outward. Reads are positioned, so
 * the descriptor's own offset neither matters nor moves.
 */
#include "platform/ElfImage.h"

#include <cstring>
#include <elf.h>
#include <unistd.h>
#include <vector>

namespace
{
bool ReadExactlyAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    size_t done = 0;
    while (done < size)
    {
        const ssize_t n = ::pread(fd, static_cast<char*>(buffer) + done, size - done,
                                  off_t(offset + done));
        // End of file (0) fails like an error, so true means the whole buffer was filled.
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool IsElf64(const Elf64_Ehdr& header)
{
    return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_ident[EI_DATA] == ELFDATA2LSB &&
           header.e_ident[EI_VERSION] == EV_CURRENT;
}

// end = max(end, offset + count * size), false when it overflows or passes
// the file.
bool Extend(uint64_t& end, uint64_t offset, uint64_t count, uint64_t size, uint64_t fileSize)
{
    // Dividing tests for overflow without causing it. With offset 64, 13 entries of 56 bytes end
    // at 64 + 728 = 792.
    if (size != 0 && count > (UINT64_MAX - offset) / size)
        return false;
    const uint64_t last = offset + count * size;
    if (last > fileSize)
        return false;
    if (last > end)
        end = last;
    return true;
}
} // namespace

bool GetElfImageEnd(int fd, uint64_t fileSize, uint64_t& end)
{
    Elf64_Ehdr header;
    if (fileSize < sizeof header || !ReadExactlyAt(fd, 0, &header, sizeof header) ||
        !IsElf64(header))
        return false;
    end = sizeof header;
    if (header.e_phnum > 0)
    {
        // The entry size must equal the struct's, because the table is read straight into an array
        // of it.
        if (header.e_phentsize != sizeof(Elf64_Phdr) ||
            !Extend(end, header.e_phoff, header.e_phnum, sizeof(Elf64_Phdr), fileSize))
            return false;
        std::vector<Elf64_Phdr> segments(header.e_phnum);
        if (!ReadExactlyAt(fd, header.e_phoff, segments.data(),
                           segments.size() * sizeof(Elf64_Phdr)))
            return false;
        for (const Elf64_Phdr& s : segments)
            if (!Extend(end, s.p_offset, 1, s.p_filesz, fileSize))
                return false;
    }
    if (header.e_shnum > 0)
    {
        if (header.e_shentsize != sizeof(Elf64_Shdr) ||
            !Extend(end, header.e_shoff, header.e_shnum, sizeof(Elf64_Shdr), fileSize))
            return false;
        std::vector<Elf64_Shdr> sections(header.e_shnum);
        if (!ReadExactlyAt(fd, header.e_shoff, sections.data(),
                           sections.size() * sizeof(Elf64_Shdr)))
            return false;
        // SHT_NOBITS sections such as .bss have a size but no bytes in the file, so counting them
        // would put the end too far out.
        for (const Elf64_Shdr& s : sections)
            if (s.sh_type != SHT_NOBITS && !Extend(end, s.sh_offset, 1, s.sh_size, fileSize))
                return false;
    }
    return true;
}

uint16_t GetElfMachine(int fd)
{
    Elf64_Ehdr header;
    if (!ReadExactlyAt(fd, 0, &header, sizeof header) || !IsElf64(header))
        return 0;
    return header.e_machine;
}

bool IsSharedLibraryHeader(const unsigned char* bytes, size_t size, uint16_t machine)
{
    Elf64_Ehdr header;
    if (size < sizeof header)
        return false;
    // Copied because the caller's bytes need not be aligned for the struct.
    std::memcpy(&header, bytes, sizeof header);
    return IsElf64(header) && header.e_type == ET_DYN && header.e_machine == machine &&
           header.e_ehsize == sizeof header;
}
