// The text editor windows a stepping Replace in Files works in: each file is
// opened in an editor window of its own (an open one of the file is taken
// as it is), shown as its own bytes rather than through a document filter,
// and its matches are selected and replaced through the text control, so
// every replacement is an edit the user can undo there and the viewer's
// save writes the file.
#pragma once

#include "jobs/find/ReplaceStep.h"
#include "platform/WinTypes.h"

#include <QPointer>

#include <vector>

class CViewVarkelViewer;
class TextView;

class CReplaceStepViewer : public IReplaceStepViewer
{
public:
    bool OpenFile(const std::string& path, WString& reason) override;
    bool GetText(WString& text) override;
    void GetSelection(uint64_t& start, uint64_t& end) override;
    void Select(uint64_t start, uint64_t end) override;
    bool ReplaceRange(uint64_t start, uint64_t end, const WString& text) override;
    bool IsModified() override;
    bool Save() override;

    // Whether the window is an editor a session showed a file in (its file
    // is no place to look in).
    bool IsSessionWindow(HWND window) const;

private:
    // The text control of the file shown last, while it still shows it.
    TextView* Text() const;

    QPointer<CViewVarkelViewer> m_pView;
    WString m_path;
    std::vector<QPointer<CViewVarkelViewer>> m_shown;
};
