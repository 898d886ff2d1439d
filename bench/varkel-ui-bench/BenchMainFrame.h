// The real main window for the benchmarks that drive it: a settings file of
// its own in a temporary folder, the administrator probe answered, loaded,
// shown at the given size and destroyed at the end.
#pragma once

#include "app/core/ProgramOptions.h"
#include "base/ProfileStore.h"
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QTemporaryDir>

struct BenchFrame
{
    QTemporaryDir dir;
    CWinApp app{u"Varkel"};
    CMainFrame* frame = nullptr;

    bool Open(int width = 1280, int height = 800)
    {
        if (!dir.isValid())
            return false;
        CMainFrame::SetAdminProbe([] { return true; });
        const WString path = dir.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
        GetProfileStore().Clear();
        CProgramOptions::GetInstance().LoadIniFile(path);
        CProgramOptions::GetInstance().m_strSettingsFilePath = path;
        GetProfileStore().SetFilePath(path);
        EnsureGuiMessageQueue();
        frame = CreateMainFrame();
        if (!frame->LoadFrame(IDR_MAINFRAME))
            return false;
        frame->m_bStartingUp = 0;
        app.m_pMainWnd = frame;
        frame->resize(width, height);
        frame->show();
        QCoreApplication::processEvents();
        return true;
    }
    // Destroys the window; the frame object goes with it.
    void Close()
    {
        if (frame && frame->m_hWnd)
            frame->DestroyWindow();
        frame = nullptr;
        app.m_pMainWnd = nullptr;
    }
    ~BenchFrame()
    {
        Close();
        QCoreApplication::processEvents();
    }
};
