// The progress windows of copy, move, archive and delete jobs: one family
// over a modeless dialog of the main window, with a bar (a busy bar while
// the total is unknown), the main instruction, a two-line summary that a
// toggle expands into the details, and Cancel, which asks the job to stop.
//
// The job owns a COperationProgress (its progress object, written by the
// worker); the window reads it once a second through a shared link under a
// lock, so a job freed on any thread never leaves the window reading freed
// counters, and its window is closed on the GUI thread.
#pragma once

#include "filemanager/operations/FileOperationSeams.h"
#include "filemanager/operations/OperationProgressTexts.h"

#include <QDialog>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class CPictureGifEx;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;

// What the window and the job's progress object share.
struct OperationProgressLink
{
    std::mutex lock;
    IFileOperationProgress* progress = nullptr; // null once the job is freed
    IStopEnum* stop = nullptr;
};

class COperationProgressDlg : public QDialog
{
public:
    COperationProgressDlg(ProgressWindowKind kind, std::shared_ptr<OperationProgressLink> link,
                          QWidget* parent);
    ~COperationProgressDlg() override;

    // Reads the counters and shows their texts (the timer's tick).
    void Tick();
    // Restarts the elapsed time (the job's start).
    void ResetStartTime();

    const ProgressTexts& GetTexts() const { return m_texts; }
    QProgressBar* GetBar() const { return m_pBar; }
    QToolButton* GetDetailsToggle() const { return m_pToggle; }
    QLabel* GetContent() const { return m_pContent; }
    CPictureGifEx* GetPicture() const { return m_pPicture; }

    // The clock the windows measure with, in ms (a monotonic one unless set).
    static std::function<uint64_t()> s_now;

protected:
    void reject() override;

private:
    void ShowContent();

    ProgressWindowKind m_kind;
    std::shared_ptr<OperationProgressLink> m_link;
    uint64_t m_startMs = 0;
    ProgressTexts m_texts;
    bool m_bExpanded = false;
    CPictureGifEx* m_pPicture = nullptr;
    QLabel* m_pInstruction = nullptr;
    QLabel* m_pContent = nullptr;
    QToolButton* m_pToggle = nullptr;
    QProgressBar* m_pBar = nullptr;
    QPushButton* m_pCancel = nullptr;
    QTimer* m_pTimer = nullptr;
};

// The job's side: counters the worker writes; freeing it closes the window.
class COperationProgress : public IFileOperationProgress
{
public:
    // panel: the file panel that gave the command (its list is the area), or
    // null for a window over parent.
    COperationProgress(ProgressWindowKind kind, IStopEnum* stop, QWidget* parent,
                       QWidget* panel = nullptr);
    ~COperationProgress() override;

    COperationProgressDlg* GetWindow() const { return m_pWindow; }

private:
    std::shared_ptr<OperationProgressLink> m_link;
    QPointer<COperationProgressDlg> m_pWindow;
    // Where the keys were when the window showed: its button takes them,
    // and they go back there when it goes.
    QPointer<QWidget> m_pFocusBefore;
};
