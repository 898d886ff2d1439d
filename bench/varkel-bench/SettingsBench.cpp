// varkel-bench settings [--load FILE] [--fill] --save FILE
//
// Builds the settings model (the defaults, or FILE loaded), adds the
// benchmark's 10,000 entries with --fill, and writes it. The load and save
// times go to standard error.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-bench/Commands.h"
#include "bench/varkel-bench/SettingsFill.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace
{
double SettingsMillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

// Returns 2 for a bad command line and 1 when a file cannot be read or written, so a script can
// tell the two apart.
int RunSettings(const std::vector<std::string>& args)
{
    std::string load, save;
    bool fill = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // An option that needs a value matches only when another argument follows; a trailing
        // --load therefore ends in the error branch below.
        if (args[i] == "--load" && i + 1 < args.size())
            load = args[++i];
        else if (args[i] == "--save" && i + 1 < args.size())
            save = args[++i];
        else if (args[i] == "--fill")
            fill = true;
        else
        {
            std::fprintf(stderr, "varkel-bench settings: unexpected '%s'\n", args[i].c_str());
            return 2;
        }
    }
    if (save.empty())
    {
        std::fprintf(stderr, "varkel-bench settings: --save FILE is required\n");
        return 2;
    }
    CProgramOptions options;
    if (!load.empty())
    {
        const auto start = std::chrono::steady_clock::now();
        if (!options.LoadIniFile(Utf8ToWide(load)))
        {
            std::fprintf(stderr, "varkel-bench settings: cannot read '%s'\n", load.c_str());
            return 1;
        }
        std::fprintf(stderr, "LoadIniFile: %.2f ms\n", SettingsMillisecondsSince(start));
    }
    // Filling comes after the load, so the generated entries go on top of those from the file, and
    // the filter list is cut or grown to exactly 50. It lies between the two timed steps and
    // counts in neither.
    if (fill)
        FillBenchSettings(options);
    const auto start = std::chrono::steady_clock::now();
    if (!options.SaveIniFile(Utf8ToWide(save)))
    {
        // errno still has to hold the cause of the failed save here, so put no other call between
        // the two.
        std::fprintf(stderr, "varkel-bench settings: cannot write '%s': %s\n", save.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::fprintf(stderr, "SaveIniFile: %.2f ms\n", SettingsMillisecondsSince(start));
    return 0;
}
