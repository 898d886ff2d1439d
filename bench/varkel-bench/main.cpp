// varkel-bench: runs whole engine operations the way a job does, so they can
// be timed against peer tools on the same data. Output goes to standard
// output (results) and standard error (timings).
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
void Usage()
{
    std::fprintf(stderr, "usage: varkel-bench COMMAND [ARGS...]\ncommands:\n");
    for (const auto& c : GetBenchCommands())
        std::fprintf(stderr, "  %-10s %s\n", c.name, c.help);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        Usage();
        return 2;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : GetBenchCommands())
        if (std::strcmp(argv[1], c.name) == 0)
        {
            const int status = c.run(args);
            return status == 0 && g_unreadable.load() ? 1 : status;
        }
    std::fprintf(stderr, "varkel-bench: unknown command '%s'\n", argv[1]);
    Usage();
    return 2;
}
