#include "bench/varkel-bench/Commands.h"

const std::vector<BenchCommand>& GetBenchCommands()
{
    static const std::vector<BenchCommand> commands = {
        {"selftest", "run a few base functions and print ok", RunSelfTest},
        {"walk", "[--depth N] PATH...: walk like a search job, print every resource", RunWalk},
        {"search", "[--case] [--word] [--scores] TEXT PATH...: search without an index", RunSearch},
        {"dupes",
         "--by size|timesize|crc32|md5 [--min N] [--read-all] [--threads T] PATH...: equal files",
         RunDupes},
        {"sizes", "PATH...: total bytes of the files below each path", RunSizes},
        {"classify", "--learn FILE.cls [--small] DIR... | FILE.cls... PATH...: document classes",
         RunClassify},
        {"copy", "[--move] [--layout N] [--answer A] TARGET PATH...: copy like a copy job",
         RunCopy},
        {"index", "--out FILE.idx [--small] [--phrase] [--temp DIR] PATH...: build an index file",
         RunIndex},
        {"mft", "VOLUME: read every MFT record, print record and name of each named one", RunMft},
        {"ntfsread", "VOLUME RECORD[:STREAM]: write one stream's content, read from the volume",
         RunNtfsRead},
    };
    return commands;
}
