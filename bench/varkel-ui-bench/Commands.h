// The commands of varkel-ui-bench, the offscreen Qt benchmark driver; each
// lives in its own source file and adds itself to the table in Commands.cpp.
// main() has made the QApplication (offscreen unless QT_QPA_PLATFORM says
// otherwise) before a command runs.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

// Ties a command's name and help text to the function that runs it, and declares those functions
// so that the table can name them across source files. They share one signature, argument strings
// in and an int out, so a single pointer type holds any of them. RunComposer and RunExplorer, for
// instance, return 0 once their figures are printed and 1 when the setup or a step fails. The
// sample helper at the end is inline so that several sources can include it without a clash at
// link time.
struct UiBenchCommand
{
    // Not owned: the text must live as long as the table, as a string literal does.
    const char* name;
    const char* help;
    // args starts after the command's name: RunComposer reads options from index 0, and
    // RunConsoleView puts the name back in front when it starts itself again.
    int (*run)(const std::vector<std::string>& args);
};

const std::vector<UiBenchCommand>& GetUiBenchCommands();

int RunMessages(const std::vector<std::string>& args);
int RunIcons(const std::vector<std::string>& args);
int RunStartup(const std::vector<std::string>& args);
int RunPanelList(const std::vector<std::string>& args);
int RunList(const std::vector<std::string>& args);
int RunThumbs(const std::vector<std::string>& args);
int RunRelay(const std::vector<std::string>& args);
int RunPanel(const std::vector<std::string>& args);
int RunFindDialog(const std::vector<std::string>& args);
int RunExplorer(const std::vector<std::string>& args);
int RunHexView(const std::vector<std::string>& args);
int RunViewerNav(const std::vector<std::string>& args);
int RunCodePage(const std::vector<std::string>& args);
int RunSetupDialogs(const std::vector<std::string>& args);
int RunIndexParams(const std::vector<std::string>& args);
int RunPrompt(const std::vector<std::string>& args);
int RunComposer(const std::vector<std::string>& args);
int RunTree(const std::vector<std::string>& args);
int RunQuickReplace(const std::vector<std::string>& args);
int RunFindStyles(const std::vector<std::string>& args);
int RunFKeys(const std::vector<std::string>& args);
int RunRetranslate(const std::vector<std::string>& args);
int RunAttributes(const std::vector<std::string>& args);
int RunClipboard(const std::vector<std::string>& args);
int RunPictures(const std::vector<std::string>& args);
int RunFullScreen(const std::vector<std::string>& args);
int RunBookmarkJump(const std::vector<std::string>& args);
int RunSplash(const std::vector<std::string>& args);
int RunNavBar(const std::vector<std::string>& args);
int RunStalledReport(const std::vector<std::string>& args);
int RunHotKey(const std::vector<std::string>& args);
int RunRestore(const std::vector<std::string>& args);
int RunFolderSize(const std::vector<std::string>& args);
int RunOptions(const std::vector<std::string>& args);
int RunProjectSettings(const std::vector<std::string>& args);
int RunFrameConfig(const std::vector<std::string>& args);
int RunDupes(const std::vector<std::string>& args);
int RunTable(const std::vector<std::string>& args);
int RunConsoleView(const std::vector<std::string>& args);
int RunInfoPane(const std::vector<std::string>& args);
int RunInfoPanePeak(const std::vector<std::string>& args);
int RunColumnFilter(const std::vector<std::string>& args);
int RunFileOp(const std::vector<std::string>& args);
int RunSelectionKeep(const std::vector<std::string>& args);
int RunCloseWindow(const std::vector<std::string>& args);

// The middle of a command's timings (0 for none).
inline double Median(std::vector<double> values)
{
    // The vector came in by value, so sorting leaves the caller's samples in their order.
    std::sort(values.begin(), values.end());
    // An even count gives the upper of the two middle values: for {1, 2, 3, 4} the index is 4 / 2
    // = 2, which holds 3.
    return values.empty() ? 0 : values[values.size() / 2];
}
