// The e-mail composer window: To, Cc and Bcc, attached files, subject and
// body, two sending options, and buttons to configure, save, load, send and
// close. It is a form over CEmailComposer, which builds, loads, saves and
// sends the messages; the view reads its controls into the composer's
// fields, shows them back, asks the user (file dialogs, message boxes, the
// configuration dialog) and keeps its document's modified flag.
//
// Made by run-time class name ("CEmailsSend2Dlg") by the e-mail document
// template; the document's path, when it has one, is an .eml file the view
// loads when it first shows. Rows of a table are mailed through
// IEmailComposerView (or WM_COMMAND 111-113).
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "email/EmailComposer.h"
#include "email/ui/EmailComposerView.h"
#include "platform/ui/View.h"

#include <map>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class CEmailsSend2Dlg : public CView, public IEmailComposerView, public IViewSavesDocument
{
    DECLARE_DYNCREATE(CEmailsSend2Dlg)
public:
    // Dialog resource 375, whose controls the form holds.
    static constexpr UINT IDD = 375;

    // The settings used: the process-wide ones unless given (tests).
    explicit CEmailsSend2Dlg(CProgramOptions* pOptions = nullptr);
    ~CEmailsSend2Dlg() override;

    // The form's controls, by their resource ids.
    static constexpr int IDC_EDIT_TO = 1208;
    static constexpr int IDC_EDIT_CC = 1210;
    static constexpr int IDC_EDIT_BCC = 1211;
    static constexpr int IDC_EDIT_BODY = 1213;
    static constexpr int IDC_EDIT_FILES = 1214;
    static constexpr int IDC_EDIT_SUBJECT = 1215;
    static constexpr int IDC_BTN_TO = 1251;
    static constexpr int IDC_BTN_CC = 1252;
    static constexpr int IDC_BTN_BCC = 1253;
    static constexpr int IDC_BTN_FILES = 1254;
    static constexpr int IDC_STC_SUBJECT = 1255;
    static constexpr int IDC_BTN_CONFIG = 1256;
    static constexpr int IDC_BTN_SEND = 1257;
    static constexpr int IDC_BTN_CANCEL = 1258;
    static constexpr int IDC_BTN_SAVEAS = 1023;
    static constexpr int IDC_BTN_LOAD = 1024;
    static constexpr int IDC_CHK_SEND_SEPARATE_EMAIL = 1135;
    static constexpr int IDC_CHK_DNS_LOOKUP = 1136;

    // The control of a resource id (one of the IDC_ ids above).
    QWidget* GetControl(int id) const;
    CEmailComposer& GetComposer() { return m_composer; }

    void OnInitialUpdate() override;
    // The form's size (317 x 272 dialog units of its font).
    QSize sizeHint() const override;

    // IEmailComposerView
    void SetRecipients(const WString& recipients) override;
    void SetSubject(const WString& subject) override;
    void SetBody(const WString& body) override;

    // IViewSavesDocument
    bool SaveDocumentTo(const WString& path) override;

    // Loads an .eml file into the fields (nothing for an empty path or one
    // that is not there).
    void LoadEml(const WString& path);
    // Writes the message of the fields to the path; false, after a box that
    // says why, when it could not. The document's path stays.
    bool SaveEml(const WString& path);

    // The object names of the file dialogs, for tests that answer them.
    static const char* const kAttachDialogName;
    static const char* const kSaveDialogName;
    static const char* const kLoadDialogName;

protected:
    // Commands 111-113 carry their text in lParam.
    bool OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnAddFiles();
    void OnConfig();
    void OnSaveAs();
    void OnFileSave();
    void OnLoad();
    void OnSend();
    void OnCancel();
    void OnDnsLookup();
    void OnUpdateAlwaysEnabled(CCmdUI* pCmdUI);
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();

    DECLARE_MESSAGE_MAP()

private:
    class SendPrompts;

    void BuildControls();
    void Translate();
    // The form's controls into the composer's fields, and back.
    void ReadControls();
    void ShowFields();
    // A change by the user: the loaded message goes, the document is
    // modified.
    void OnModified();
    // Asks for a file name and saves there; false when cancelled or failed.
    bool SaveAs();
    // The edit control that has the focus inside the form, else null.
    QWidget* FocusedEdit() const;

    CProgramOptions& m_options;
    CEmailComposer m_composer;
    std::map<int, QWidget*> m_controls;
    std::map<int, WString> m_keys; // control id -> translation key
    QLineEdit* m_pTo = nullptr;
    QLineEdit* m_pCc = nullptr;
    QLineEdit* m_pBcc = nullptr;
    QLineEdit* m_pAttachments = nullptr;
    QLineEdit* m_pSubject = nullptr;
    QPlainTextEdit* m_pBody = nullptr;
    QCheckBox* m_pDnsLookup = nullptr;
    QCheckBox* m_pSeparate = nullptr;
    // Set while the view itself puts texts into the controls: that is no
    // edit of the user's.
    bool m_bShowing = false;
    bool m_bInitialised = false;
};
