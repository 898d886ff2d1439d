// CViewOutput: the "Output" pane's log window. It publishes every line the
// program logs (LogManager, name "Output"), from any thread: lines of the
// window's own thread show at once; lines of other threads wait in a
// bounded queue that a posted flush shows on the window's thread promptly
// and in order. The window keeps at most kMaxOutputLines lines.
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "base/LogManager.h"
#include "platform/ui/View.h"

#include <memory>
#include <thread>

class QPlainTextEdit;

constexpr int kMaxOutputLines = 10000;

class CViewOutput : public CView, public IOutputPaneView, public ILogPublisher
{
    DECLARE_DYNCREATE(CViewOutput)
public:
    CViewOutput();
    ~CViewOutput() override;

    // ILogPublisher and IOutputPaneView: the level is not shown.
    void Publish(const WString& line, int level) override;
    void SetPublishing(bool bOn) override;

    QPlainTextEdit* GetEdit() const { return m_pEdit; }
    // Clears the window (a double-click does this).
    void ClearAll();

    struct Shared;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditClear();
    void OnEditSelectAll();
    void OnEditUndo();
    void OnEditRedo();
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    DECLARE_MESSAGE_MAP()

private:
    void Append(const QString& text);

    QPlainTextEdit* m_pEdit = nullptr;
    std::thread::id m_ownerThread;
    std::shared_ptr<Shared> m_pShared;
};
