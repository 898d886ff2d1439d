// NTFS images for the reader's tests, made without mounting anything: a
// sparse file in the test's private temporary folder, formatted by mkntfs
// and filled by the fixture tool built in the tree (NtfsFixtureTool.c, its
// script language is described there), and the ntfs-3g tools as oracles.
//
// The standard image of a variant holds, below the root:
//   /docs/a.txt          5000 bytes, seed 1, with the streams "alt" (3000
//                        bytes, seed 3) and "tiny" (20 bytes, seed 4)
//   /docs/small.txt      100 bytes, seed 2 (resident)
//   /docs/sub/deep.bin   70000 bytes, seed 5
//   /big/f00000..f00319  320 files of 10 bytes (seed = number): a folder
//                        whose index needs INDEX_ALLOCATION blocks
//   /sparse.bin          1000000 bytes, data only at 0:4096 and
//                        500000:10000 (seed 6)
//   /comp.txt            300000 bytes compressed, units of random, text and
//                        zeros (seed 7); only where clusters are <= 4 KiB
//   /i1, /i2             50000 bytes each, written 8 KiB at a time in turn
//                        (seeds 8 and 9): runs that alternate on the disk
//   /frag.bin            100000 bytes, a run per 4 KiB (seed 10)
//   /empty               0 bytes
//   /mftfragNNNNNN       empty files that made the $MFT fragmented; with
//                        1 KiB records until its runs moved behind an
//                        ATTRIBUTE_LIST (a second extent), with 4 KiB
//                        records eight breaks
// Seeded bytes are those of SeededBytes.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct NtfsVariant
{
    uint32_t sectorSize = 512;
    uint32_t clusterSize = 4096;

    // "s512c4096"
    std::string Name() const;
    uint32_t RecordSize() const { return sectorSize == 4096 ? 4096 : 1024; }
    bool HasMftAttributeList() const { return RecordSize() == 1024; }
    bool HasCompression() const { return clusterSize <= 4096; }
};

// The layouts the tests cover: 512-byte sectors with 512 B, 1 KiB, 4 KiB and
// 64 KiB clusters, 4 KiB sectors with 4 KiB and 64 KiB clusters.
const std::vector<NtfsVariant>& NtfsVariants();

// Runs a program (a path, or a name looked up on PATH) with `input` on its
// standard input and, when `output` is given, its standard output captured.
// The exit status, or -1 when it could not be started. Its standard error
// is shown only when it fails.
int RunProgram(const std::vector<std::string>& argv, const std::string& input = std::string(),
               std::string* output = nullptr);

// A sparse file of `size` bytes formatted by mkntfs with the variant's
// sector and cluster size, then filled by the fixture tool with `script`.
bool MakeNtfsImage(const std::string& path, const NtfsVariant& variant, const std::string& script,
                   uint64_t size = uint64_t(64) << 20);

std::string StandardNtfsScript(const NtfsVariant& variant);
// The standard image of the variant, made on first use in this test
// program's temporary folder; empty (and a test failure) when it could not
// be made. Tests that damage an image work on a copy (CopyNtfsImage).
const std::string& StandardNtfsImage(const NtfsVariant& variant);
// A copy of an image under a new name in the temporary folder.
std::string CopyNtfsImage(const std::string& image, const std::string& name);

// Bytes [offset, offset + size) of a seeded file.
std::string SeededBytes(uint64_t seed, uint64_t offset, size_t size);

// Every (record, name) that `ntfsls -R -a -i` lists (with -s also the
// system files and the folders below them), without the "." and ".."
// entries of the listed folders; the root's own name "." stays.
std::set<std::pair<uint64_t, std::string>> NtfsLsNames(const std::string& image, bool system);

// ntfscat of a file or of one of its named streams.
std::string NtfsCat(const std::string& image, const std::string& path,
                    const std::string& stream = std::string());
// A field of `ntfsinfo -m` ("Cluster Size", "MFT Record Size", ...).
std::string NtfsInfoField(const std::string& image, const std::string& field);

// Raw bytes of an image file.
std::vector<uint8_t> ReadImageBytes(const std::string& image, uint64_t offset, size_t size);
bool WriteImageBytes(const std::string& image, uint64_t offset, const std::vector<uint8_t>& bytes);
// The byte offset of record n of an image's $MFT, for records of its first
// run (the first 16 records always are).
uint64_t MftRecordOffset(const std::string& image, uint64_t n);
