#include "bench/varkel-bench/Commands.h"

const std::vector<BenchCommand>& GetBenchCommands()
{
    static const std::vector<BenchCommand> commands = {
        {"selftest", "run a few base functions and print ok", RunSelfTest},
        {"walk", "[--depth N] PATH...: walk like a search job, print every resource", RunWalk},
        {"copy", "[--move] [--layout N] [--answer A] TARGET PATH...: copy like a copy job", RunCopy},
    };
    return commands;
}
