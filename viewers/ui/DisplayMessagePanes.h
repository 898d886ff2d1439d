// The two question panes a viewer puts in front of its text: the file is
// large (open it anyway?) and the file changed on disk (reload it?). Each
// fills its owner's client area; its texts come from the string table.
//
// The big-file pane calls its viewer back; the reload pane sends its owner
// WM_USER+201 with wParam 1 for Yes, 0 for No, and lParam 1 when "Ignore
// outside modifications" is ticked. Esc answers No in both.
#pragma once

#include "platform/WinTypes.h"

#include <QFrame>

class QCheckBox;
class QLabel;
class QPushButton;
class CWnd;

class CDisplayMessagePane : public QFrame
{
public:
    CDisplayMessagePane(QWidget* parent, const char* objectName);
    void SetOwner(CWnd* owner) { m_pOwner = owner; }
    CWnd* GetOwner() const { return m_pOwner; }
    QLabel* GetLabel() const { return m_pLabel; }
    QPushButton* GetYesButton() const { return m_pYes; }
    QPushButton* GetNoButton() const { return m_pNo; }
    // The label's text before any value went in (translated).
    const WString& GetMessageTemplate() const { return m_template; }

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    virtual void OnYes() = 0;
    virtual void OnNo() = 0;
    // Hides the pane and gives the owner the focus.
    void HideAndFocusOwner();
    void Translate(const WChar* messageKey, const WChar* yesKey, const WChar* noKey,
                   const WString& message);

    CWnd* m_pOwner = nullptr;
    QLabel* m_pLabel = nullptr;
    QPushButton* m_pYes = nullptr;
    QPushButton* m_pNo = nullptr;
    WString m_template;
};

class CDisplayBigFileMessage : public CDisplayMessagePane
{
public:
    explicit CDisplayBigFileMessage(QWidget* parent);
    // The label: the template with every "111111" replaced by the size.
    void SetFileSize(uint64_t size);

protected:
    void OnYes() override;
    void OnNo() override;
};

class CDisplayReloadFileMessage : public CDisplayMessagePane
{
public:
    explicit CDisplayReloadFileMessage(QWidget* parent);
    // The label: the template with the path in place of "%s".
    void SetFilePath(const WString& path);
    QCheckBox* GetIgnoreCheck() const { return m_pIgnore; }
    // The mode the owner returns to after the answer.
    int m_nReturnMode = 3;

protected:
    void OnYes() override;
    void OnNo() override;

private:
    void Answer(bool reload);
    QCheckBox* m_pIgnore = nullptr;
};
