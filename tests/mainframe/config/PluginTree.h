// A plug-in folder for one test, filled with copies of the test plug-ins
// under the names a case needs, and the record of their entry-point calls.
#pragma once

#include "tests/support/TempTree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

class PluginTree : public TempTree
{
public:
    // Every kind of test plug-in, by the name its calls record.
    static const char* Library(const std::string& kind)
    {
        if (kind == "filter")
            return TEST_PLUGIN_FILTER;
        if (kind == "factory")
            return TEST_PLUGIN_FACTORY;
        if (kind == "both")
            return TEST_PLUGIN_BOTH;
        return TEST_PLUGIN_NONE;
    }

    PluginTree()
    {
        Folder("Plugins", 0755);
        ::setenv("VARKEL_TEST_PLUGIN_CALLS", Path("calls.txt").c_str(), 1);
    }
    ~PluginTree() { ::unsetenv("VARKEL_TEST_PLUGIN_CALLS"); }

    std::string PluginFolder() const { return Path("Plugins"); }

    // A copy of the plug-in of that kind at rel (folders made as needed).
    std::string Copy(const std::string& kind, const std::string& rel, mode_t mode = 0644) const
    {
        const std::filesystem::path to = Path(rel);
        std::filesystem::create_directories(to.parent_path());
        std::filesystem::copy_file(Library(kind), to,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(to, std::filesystem::perms(mode));
        return to.string();
    }

    // The recorded calls, sorted.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> lines;
        std::ifstream in(Path("calls.txt"));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};
