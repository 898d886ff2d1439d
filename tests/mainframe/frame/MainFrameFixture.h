// A main window over a settings file in a temporary folder, with the log
// recorded; the frame is closed and deleted after each test.
#pragma once

#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "base/ProfileStore.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <mutex>

// QTest's QTRY_ macros report to QTest, not to GoogleTest: wait with this.
template <class F> bool WaitFor(F condition, int ms = 30000)
{
    return QTest::qWaitFor(condition, ms);
}

class CRecordingLog : public ILogPublisher
{
public:
    void Publish(const WString& line, int) override
    {
        std::lock_guard lock(m_lock);
        m_lines.push_back(line);
    }
    size_t Count(const WString& part)
    {
        std::lock_guard lock(m_lock);
        size_t n = 0;
        for (const WString& line : m_lines)
            n += line.find(part) != WString::npos ? 1 : 0;
        return n;
    }
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_lines.clear();
    }

private:
    std::mutex m_lock;
    std::vector<WString> m_lines;
};

class MainFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
        LoadSettings(m_path);
        CMainFrame::SetAdminProbe([] { return true; });
        LogManager::GetInstance().AddPublisher(u"Test", &m_log);
    }

    void TearDown() override
    {
        CloseFrame();
        LogManager::GetInstance().RemovePublisher(u"Test");
        CMainFrame::SetAdminProbe(nullptr);
    }

    // A fresh start of the settings from a file (missing: the defaults).
    static void LoadSettings(const WString& path)
    {
        GetProfileStore().Clear();
        CProgramOptions& options = CProgramOptions::GetInstance();
        options.LoadIniFile(path);
        options.m_strSettingsFilePath = path;
        GetProfileStore().SetFilePath(path);
    }

    CMainFrame* OpenFrame(int width = 1280, int height = 800)
    {
        return LoadFrame() ? ShowFrame(width, height) : nullptr;
    }

    // The frame made, before any event runs (its timers not yet due).
    CMainFrame* LoadFrame()
    {
        m_pFrame = CreateMainFrame();
        if (!m_pFrame->LoadFrame(IDR_MAINFRAME))
            return nullptr;
        m_pFrame->m_bStartingUp = 0;
        m_app.m_pMainWnd = m_pFrame;
        return m_pFrame;
    }

    CMainFrame* ShowFrame(int width = 1280, int height = 800)
    {
        m_pFrame->resize(width, height);
        m_pFrame->show();
        if (!QTest::qWaitForWindowExposed(m_pFrame))
            return nullptr;
        QCoreApplication::processEvents();
        return m_pFrame;
    }

    void CloseFrame()
    {
        if (m_pFrame && m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        m_pFrame = nullptr;
        m_app.m_pMainWnd = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    CWinApp m_app{u"Varkel"};
    QTemporaryDir m_dir;
    WString m_path;
    CRecordingLog m_log;
    CMainFrame* m_pFrame = nullptr;
};
