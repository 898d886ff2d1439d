// varkel-bench config [--plugins DIR]
//
// The search library's start-up configuration on an empty extension map,
// with the plug-ins under DIR (the program's own "Plugins" folder without
// it). Prints the seeded map as "extension<TAB>name" in key order, then
// "plugin<TAB>path" for every library kept loaded; the time Initialize took
// (wall and CPU) goes to standard error.
#include "bench/varkel-bench/Commands.h"
#include "mainframe/config/KestrinConfig.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <ctime>

int RunConfig(const std::vector<std::string>& args)
{
    KestrinConfig config;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--plugins" && i + 1 < args.size())
            config.SetPluginFolder(Utf8ToWide(args[++i]));
        else
        {
            std::fprintf(stderr, "varkel-bench config: unexpected '%s'\n", args[i].c_str());
            return 2;
        }
    }
    ExtFilterMap map;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    config.Initialize(map);
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (const auto& [extension, name] : map)
        std::printf("%s\t%s\n", WideToUtf8(extension).c_str(), WideToUtf8(name).c_str());
    for (const auto& plugin : config.GetPlugins())
        std::printf("plugin\t%s\n", WideToUtf8(plugin.path).c_str());
    std::fprintf(stderr, "Initialize: %.2f ms (%.2f ms CPU), %zu extensions, %zu plug-ins\n", ms,
                 cpuMs, map.size(), config.GetPlugins().size());
    return 0;
}
