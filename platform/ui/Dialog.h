// CDialog: a dialog of the framework (a QDialog with a handle and a message
// map). Enter runs OnOK, Escape and the close button OnCancel; DoModal
// answers the value given to EndDialog (IDOK, IDCANCEL, ...).
//
// A resizable dialog keeps its placement under its resource key: with
// SetPlacementKey(u"IDD_...") the profile entry "WindowPlacement" of that
// section is restored when the dialog opens and saved on OK, on Cancel and
// when it is destroyed while open.
#pragma once

#include "base/ErrorPrompt.h"
#include "platform/ui/Wnd.h"

#include <QDialog>

#include <functional>

class CDialog : public QDialog, public CWnd
{
    DECLARE_DYNAMIC(CDialog)
public:
    explicit CDialog(QWidget* pParent = nullptr);
    ~CDialog() override;

    virtual int DoModal();
    void EndDialog(int nResult);
    void SetPlacementKey(const WString& key) { m_strPlacementKey = key; }

    // Called whenever a dialog ends with IDOK: what a dialog's OK changed
    // is kept at once (the main window writes the settings), not only at
    // the end of the run. Empty: nothing is called.
    static void SetAcceptedHook(std::function<void()> hook);

    // QDialog's own calls end up in OnOK and OnCancel.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void done(int nResult) override;

protected:
    // Before the dialog first shows; false keeps the focus where it is.
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(IDOK); }
    virtual void OnCancel() { EndDialog(IDCANCEL); }

    void showEvent(QShowEvent* pEvent) override;

private:
    void SavePlacement();

    WString m_strPlacementKey;
    bool m_bInitialized = false;
};
