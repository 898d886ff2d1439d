/*
 * Picks the editor setting by trying VISUAL, then EDITOR, then xdg-open, and stops at the first
 * that can be used. Refusal judges each variable's value, and its reason is collected for the log.
 * The lookup of programs is passed in, so the choice itself depends only on its arguments.
 */
#include "app/core/EditorDefault.h"

#include "platform/DetachedProcess.h"
#include "platform/Utf8.h"

#include <cstdlib>

namespace
{
std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Why the variable's value cannot be the setting; empty when it can.
std::string Refusal(const std::string& value,
                    const std::function<std::string(const std::string&)>& resolve,
                    std::string& program)
{
    // The whole value is compared: "vim" stops here, while "vim -w" matches no name and is refused
    // below for its arguments unless a program of that name resolves.
    if (IsTerminalEditor(value))
        return "it runs in a terminal";
    // A program whose path holds blanks is still one program.
    program = resolve(value);
    if (!program.empty())
        return std::string();
    if (value.find_first_of(" \t\"'") != std::string::npos)
        return "it holds arguments";
    return "no such program";
}
} // namespace

bool IsTerminalEditor(const std::string& program)
{
    // Only the part after the last slash counts, so "/usr/bin/vim" is compared as "vim". The match
    // is exact: "vim.basic" is not found in the list.
    const size_t slash = program.rfind('/');
    const std::string name = slash == std::string::npos ? program : program.substr(slash + 1);
    static const char* const kTerminalEditors[] = {
        "vi",   "vim", "nvim", "view", "ex",    "ed",  "nano", "pico", "micro", "joe",
        "jed",  "ne",  "mg",   "zile", "mcedit", "hx", "helix", "kak", "vis",  "emacs-nox",
    };
    for (const char* editor : kTerminalEditors)
        if (name == editor)
            return true;
    return false;
}

EditorDefault ChooseEditorDefault(const char* visual, const char* editor,
                                  const std::function<std::string(const std::string&)>& resolve)
{
    EditorDefault choice;
    const struct
    {
        const char* name;
        const char* value;
    } variables[] = {{"VISUAL", visual}, {"EDITOR", editor}};
    for (const auto& variable : variables)
    {
        // An unset variable and a blank one are treated alike: skipped without a note in
        // passedOver.
        const std::string value = Trimmed(variable.value ? variable.value : "");
        if (value.empty())
            continue;
        std::string program;
        const std::string refusal = Refusal(value, resolve, program);
        if (refusal.empty())
        {
            // The value as the user wrote it: a name keeps following $PATH.
            choice.program = Utf8ToWide(value);
            choice.source = variable.name;
            return choice;
        }
        // Two refusals read, for example, "VISUAL=vim (it runs in a terminal); EDITOR=code -w (it
        // holds arguments)".
        if (!choice.passedOver.empty())
            choice.passedOver += u"; ";
        choice.passedOver +=
            Utf8ToWide(std::string(variable.name) + "=" + value + " (" + refusal + ")");
    }
    // When this fails too, program stays empty and source keeps its initial "built-in". The
    // reasons in passedOver are kept either way.
    if (!resolve("xdg-open").empty())
    {
        choice.program = u"xdg-open";
        choice.source = "desktop";
    }
    return choice;
}

EditorDefault ChooseEditorDefault()
{
    return ChooseEditorDefault(std::getenv("VISUAL"), std::getenv("EDITOR"), &ResolveProgram);
}
