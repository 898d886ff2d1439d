// varkel-bench usage [--settings FILE] [--send HOST:PORT] [--rounds N]
//
// Composes the run's usage report over the settings of FILE (loaded when
// it exists, saved afterwards, as a run of the program would), for a
// 1920x1080 screen of 24 bits, and prints its address. With --send the
// report goes to that server and the time of each send is printed to
// standard error, for comparison with curl against the same address.
#include "app/core/ProgramOptions.h"
#include "app/core/UsageReport.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

int RunUsage(const std::vector<std::string>& args)
{
    std::string settings, endpoint;
    int rounds = 1;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--settings" && i + 1 < args.size())
            settings = args[++i];
        else if (args[i] == "--send" && i + 1 < args.size())
            endpoint = args[++i];
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
        {
            std::fprintf(stderr, "varkel-bench usage: unexpected '%s'\n", args[i].c_str());
            return 2;
        }
    }
    CProgramOptions options;
    FileStatus status;
    if (!settings.empty() && GetFileStatus(settings, status, true) &&
        !options.LoadIniFile(Utf8ToWide(settings)))
    {
        std::fprintf(stderr, "varkel-bench usage: cannot read '%s'\n", settings.c_str());
        return 1;
    }
    SetUsageReportEndpoint(endpoint);
    SetUsageReportScreen(1920, 1080, 24);
    UsageAnalyticsAppPreferences preferences(options.m_mapUsageAnalytics);
    WString address;
    for (int round = 0; round < rounds; ++round)
    {
        CUsageActivator::GetInstance().Reset();
        const auto start = std::chrono::steady_clock::now();
        UsageReport report(preferences);
        address = report.Send();
        if (!endpoint.empty())
        {
            WaitForUsageReports(15000);
            std::fprintf(
                stderr, "send: %.3f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }
    std::printf("%s\n", WideToUtf8(address).c_str());
    StopUsageReports();
    if (!settings.empty() && !options.SaveIniFile(Utf8ToWide(settings)))
    {
        std::fprintf(stderr, "varkel-bench usage: cannot write '%s'\n", settings.c_str());
        return 1;
    }
    return 0;
}
