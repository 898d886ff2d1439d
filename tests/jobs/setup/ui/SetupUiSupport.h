// What the set-up control and dialog tests share: scripted file dialogs, a
// window that records what its controls tell it, a way to drive a modal
// dialog as a user would, and the region checks of grabbed pictures.
#pragma once

#include "app/core/DirectoryManager.h"
#include "jobs/setup/ui/SetupFileDialogs.h"
#include "platform/Ids.h"
#include "platform/SystemFolders.h"
#include "platform/Utf8.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/View.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

// Answers file dialogs from a script and records what each asked. Like a
// real dialog that the user browses with, it leaves the process in
// another current folder, so callers that must restore it are checked.
class ScriptedFileDialogs : public ISetupFileDialogs
{
public:
    ScriptedFileDialogs() { SetSetupFileDialogs(this); }
    ~ScriptedFileDialogs() { SetSetupFileDialogs(nullptr); }

    // The next dialog answers this path; an empty one is Cancel.
    void Answer(const WString& path) { m_answers.push_back(path); }

    bool Ask(const FileDialogRequest& request, WString& chosen) override
    {
        requests.push_back(request);
        SetWorkingFolder("/");
        if (m_answers.empty())
            return false;
        chosen = m_answers.front();
        m_answers.pop_front();
        return !chosen.empty();
    }

    std::vector<FileDialogRequest> requests;

private:
    std::deque<WString> m_answers;
};

// A window holding a control: records the WM_COMMAND and the property
// grid's notifications it hears.
class RecordingHost : public CView
{
public:
    RecordingHost()
    {
        Create(nullptr, 77);
        resize(420, 520);
    }
    ~RecordingHost() override { ReleaseHandle(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_COMMAND)
            commands.push_back({LOWORD(wParam), HIWORD(wParam), lParam});
        else if (message == WM_PROPERTYGRID_NOTIFY)
            gridNotes.push_back({wParam, lParam});
        return CView::WindowProc(message, wParam, lParam);
    }

    struct Command
    {
        WORD id;
        WORD code;
        LPARAM lParam;
    };
    std::vector<Command> commands;
    std::vector<std::pair<WPARAM, LPARAM>> gridNotes;
};

// Runs the dialog modally while the script acts on it, as a user would,
// once it shows. A script that leaves it open gets it cancelled, so a
// failing test never hangs. Answers what DoModal answered.
inline int RunDialog(CDialog& dialog, const std::function<void()>& script)
{
    QTimer::singleShot(0, &dialog,
                       [&dialog, script]
                       {
                           if (!QTest::qWaitForWindowExposed(&dialog))
                               ADD_FAILURE() << "the dialog never showed";
                           script();
                           if (dialog.isVisible())
                               dialog.reject();
                       });
    return dialog.DoModal();
}

// The focus widget of the running application (where keys go).
inline QWidget* FocusWidget()
{
    return QApplication::focusWidget();
}

// Whether the part of the picture under the widget shows something.
inline bool RegionHasContent(const QImage& picture, const QWidget* top, const QWidget* part)
{
    const QRect rect(part->mapTo(top, QPoint(0, 0)), part->size());
    return ImageHasContent(picture.copy(rect));
}

inline std::string U8(const QString& text)
{
    return text.toStdString();
}
