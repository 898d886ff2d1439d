// Writes the seed corpus of the echo-reply fuzz target into the folder given
// as the only argument: replies as a raw socket and as a ping socket receive
// them, one that counts and a few that do not.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::vector<uint8_t> Reply(bool ipHeader, uint8_t type, uint16_t id, uint16_t seq)
{
    // The fuzz target's first byte: bit 0 a header, bit 1 the target sent it.
    std::vector<uint8_t> bytes = {uint8_t((ipHeader ? 1 : 0) | 2)};
    if (ipHeader)
        bytes.insert(bytes.end(),
                     {0x45, 0, 0, 64, 0, 0, 0x40, 0, 64, 1, 0, 0, 127, 0, 0, 7, 127, 0, 0, 1});
    bytes.insert(bytes.end(),
                 {type, 0, 0, 0, uint8_t(id), uint8_t(id >> 8), uint8_t(seq), uint8_t(seq >> 8)});
    bytes.insert(bytes.end(), 36, 'E');
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: echo_fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::vector<std::vector<uint8_t>> seeds = {
        Reply(true, 0, 0x4321, 7),  Reply(false, 0, 0x4321, 7), Reply(true, 8, 0x4321, 7),
        Reply(false, 0, 0x4321, 6), Reply(true, 0, 0x1234, 7),
    };
    for (size_t i = 0; i < seeds.size(); ++i)
    {
        std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(i), std::ios::binary);
        out.write(reinterpret_cast<const char*>(seeds[i].data()), std::streamsize(seeds[i].size()));
        if (!out)
            return 1;
    }
    return 0;
}
