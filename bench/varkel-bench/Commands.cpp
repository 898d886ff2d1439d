#include "bench/varkel-bench/Commands.h"

const std::vector<BenchCommand>& GetBenchCommands()
{
    static const std::vector<BenchCommand> commands = {
        {"selftest", "run a few base functions and print ok", RunSelfTest},
        {"walk", "[--depth N] PATH...: walk like a search job, print every resource", RunWalk},
        {"search", "[--case] [--word] [--scores] TEXT PATH...: search without an index",
         RunSearch},
        {"index", "--out FILE.idx [--small] [--phrase] [--temp DIR] PATH...: build an index file",
         RunIndex},
    };
    return commands;
}
