/*
 * Keeps the one filter prompt the program installs and runs a prompt over a header filter's text,
 * writing the text back only when accepted.
 */
#include "filemanager/lists/ui/ColumnFilterPrompt.h"

#include "filemanager/lists/ui/HeaderCtrlVrk.h"

namespace
{
ColumnFilterPrompt& Prompt()
{
    // A function-local static is built on first use, whatever the start-up order.
    static ColumnFilterPrompt prompt;
    return prompt;
}
} // namespace

void SetColumnFilterPrompt(ColumnFilterPrompt prompt)
{
    Prompt() = std::move(prompt);
}

const ColumnFilterPrompt& GetColumnFilterPrompt()
{
    return Prompt();
}

bool EditHeaderFilter(CHeaderCtrlVrk* header, int logicalIndex, QWidget* parent,
                      const ColumnFilterPrompt& prompt)
{
    CFilterEdit* edit = header ? header->GetFilterEdit(logicalIndex) : nullptr;
    if (!edit || !prompt)
        return false;
    WString text = edit->text().left(1024).toStdU16String();
    if (!prompt(parent, text))
        return false;
    edit->SetFilterText(text);
    return true;
}
