#include "app/core/EditorDefault.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(EditorDefault, VisualElseEditorElseTheDesktopElseBuiltIn)
{
    // The programs this fake $PATH holds.
    const auto resolveIn = [](std::set<std::string> installed)
    {
        return [installed](const std::string& name)
        { return installed.count(name) ? "/usr/bin/" + name : std::string(); };
    };
    const std::set<std::string> desktop = {"gedit", "kate", "code", "vim", "xdg-open",
                                           "my editor"};
    const std::set<std::string> bare = {"gedit"};
    std::set<std::string> terminal = desktop;
    terminal.insert({"x-terminal-emulator", "nano"});
    struct Case
    {
        const char* visual; // null: unset
        const char* editor;
        std::set<std::string> installed;
        const char* program;
        const char* source;
        bool passedOver;
    };
    const Case cases[] = {
        {"gedit", "kate", desktop, "gedit", "VISUAL", false},
        {nullptr, "kate", desktop, "kate", "EDITOR", false},
        {"", " kate ", desktop, "kate", "EDITOR", false},
        {"my editor", nullptr, desktop, "my editor", "VISUAL", false}, // one program
        {"/opt/x/bin/ed1t", nullptr, desktop, "xdg-open", "desktop", true},
        {nullptr, nullptr, desktop, "xdg-open", "desktop", false},
        {nullptr, nullptr, bare, "", "built-in", false},
        // A terminal editor where the desktop has a terminal to run it in.
        {"vim", nullptr, terminal, "vim", "VISUAL", false},
        {nullptr, "nano", terminal, "nano", "EDITOR", false},
        // Arguments, a terminal editor without a terminal, a missing
        // program: the next rule.
        {"code -w", "gedit", desktop, "gedit", "EDITOR", true},
        {"vim", nullptr, desktop, "xdg-open", "desktop", true},
        {"/usr/bin/nano", "kate", desktop, "kate", "EDITOR", true},
        {"no-such-editor", "no-such-either", bare, "", "built-in", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.visual ? c.visual : "(unset)") + " / " +
                     (c.editor ? c.editor : "(unset)"));
        const EditorDefault choice = ChooseEditorDefault(c.visual, c.editor, resolveIn(c.installed));
        EXPECT_EQ(WideToUtf8(choice.program), c.program);
        EXPECT_STREQ(choice.source, c.source);
        EXPECT_EQ(!choice.passedOver.empty(), c.passedOver) << WideToUtf8(choice.passedOver);
    }
}

TEST(EditorDefault, ATerminalEditorStartsInTheTerminalWithEachFileOneArgument)
{
    using Args = std::vector<WString>;
    const Args files = {u"/d/a b.txt", u"/d/$(x).txt"};
    struct Case
    {
        const char16_t* editor;
        const char16_t* terminal;
        const char16_t* program;
        Args args;
        bool problem;
    };
    const Case cases[] = {
        {u"gedit", u"/usr/bin/x-terminal-emulator", u"gedit", files, false},
        {u"vim", u"/usr/bin/x-terminal-emulator", u"/usr/bin/x-terminal-emulator",
         {u"-e", u"vim", u"/d/a b.txt", u"/d/$(x).txt"}, false},
        {u"/usr/bin/nano", u"/t", u"/t", {u"-e", u"/usr/bin/nano", u"/d/a b.txt", u"/d/$(x).txt"},
         false},
        {u"vi", u"", u"", {}, true},
    };
    for (const Case& c : cases)
    {
        const EditorLaunch launch = PlanEditorLaunch(c.editor, files, c.terminal);
        EXPECT_EQ(launch.program, c.program) << WideToUtf8(c.editor);
        EXPECT_EQ(launch.args, c.args) << WideToUtf8(c.editor);
        EXPECT_EQ(!launch.problem.empty(), c.problem) << WideToUtf8(launch.problem);
    }
}
