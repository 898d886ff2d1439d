// The commands of varkel-bench; each lives in its own source file and adds
// itself to the table in Commands.cpp.
#pragma once

#include <string>
#include <vector>

// One table row, an aggregate without constructors. The rows depend on the field order, and since
// name and help share a type, swapping those two would still compile.
struct BenchCommand
{
    // Points to a literal and owns nothing. Compare it as text, through std::string or strcmp,
    // because == on two const char* compares addresses.
    const char* name;
    const char* help;
    // Returns a status: RunCopy, for one, gives 2 for bad arguments, 1 for a failed or stopped
    // walk and 0 otherwise.
    int (*run)(const std::vector<std::string>& args);
};

const std::vector<BenchCommand>& GetBenchCommands();

int RunSelfTest(const std::vector<std::string>& args);
int RunWalk(const std::vector<std::string>& args);
int RunSearch(const std::vector<std::string>& args);
int RunDupes(const std::vector<std::string>& args);
int RunSizes(const std::vector<std::string>& args);
int RunClassify(const std::vector<std::string>& args);
// Needs at least two words besides the options, the target first: {"--move", "T", "a", "b"} moves
// a and b into T.
int RunCopy(const std::vector<std::string>& args);
int RunFileOp(const std::vector<std::string>& args);
int RunIndex(const std::vector<std::string>& args);
int RunEdit(const std::vector<std::string>& args);
int RunConfig(const std::vector<std::string>& args);
int RunText(const std::vector<std::string>& args);
int RunMakeDocs(const std::vector<std::string>& args);
int RunMft(const std::vector<std::string>& args);
int RunNetScan(const std::vector<std::string>& args);
int RunFtp(const std::vector<std::string>& args);
int RunNtfsRead(const std::vector<std::string>& args);
int RunLines(const std::vector<std::string>& args);
int RunFind(const std::vector<std::string>& args);
int RunReplace(const std::vector<std::string>& args);
int RunReplaceFiles(const std::vector<std::string>& args);
int RunSort(const std::vector<std::string>& args);
int RunWatch(const std::vector<std::string>& args);
int RunRows(const std::vector<std::string>& args);
int RunSettings(const std::vector<std::string>& args);
int RunArchive(const std::vector<std::string>& args);
int RunJob(const std::vector<std::string>& args);
int RunRslt(const std::vector<std::string>& args);
int RunHexdump(const std::vector<std::string>& args);
int RunMime(const std::vector<std::string>& args);
int RunMimeThroughput(const std::vector<std::string>& args);
int RunSmtpSend(const std::vector<std::string>& args);
int RunColFilter(const std::vector<std::string>& args);
int RunSavePaths(const std::vector<std::string>& args);
int RunTable(const std::vector<std::string>& args);
int RunConsole(const std::vector<std::string>& args);
// Sets SHELL to /bin/sh in this process's environment, so the console and its peers run the same
// shell.
int RunConsoleThroughput(const std::vector<std::string>& args);
// Sorts the delays and picks percentiles by index: with the default 1000 keys, p50 is entry 499
// and p99 entry 989.
int RunConsoleEcho(const std::vector<std::string>& args);
int RunUsage(const std::vector<std::string>& args);
int RunExtCmd(const std::vector<std::string>& args);
int RunArchiveJob(const std::vector<std::string>& args);
int RunContentCopy(const std::vector<std::string>& args);
