/*
 * Checks which editor is chosen when the user has set none in the program: VISUAL, then EDITOR,
 * then the desktop's opener, then the built-in one. The lookup of installed programs is passed in
 * as a function, so the result does not depend on the machine that runs the test.
 */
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
        // The inner function keeps its own copy of the set, because the parameter is gone once the
        // outer one returns. An empty answer means not installed.
        return [installed](const std::string& name)
        { return installed.count(name) ? "/usr/bin/" + name : std::string(); };
    };
    const std::set<std::string> desktop = {"gedit", "kate", "code", "vim", "xdg-open",
                                           "my editor"};
    // Without xdg-open the desktop rule cannot apply, which leaves the built-in editor, shown by
    // an empty program.
    const std::set<std::string> bare = {"gedit"};
    struct Case
    {
        const char* visual; // null: unset
        const char* editor;
        std::set<std::string> installed;
        const char* program;
        const char* source;
        // True when a variable named something that could not be used; an unset or empty one does
        // not count.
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
        // Arguments, a terminal editor, a missing program: the next rule.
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
