// The overwrite prompt: a running copy shows it for an existing target
// with both files' size and time. The caller fills the three texts, the
// current answer and "Remember choice", runs it, then takes m_nAnswer
// always and m_bRemember only after IDOK.
#pragma once

#include "platform/ui/Dialog.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class CFileCopyDlgWarning : public CDialog
{
public:
    explicit CFileCopyDlgWarning(QWidget* pParent = nullptr);
    ~CFileCopyDlgWarning() override;

    WString m_strFile;
    WString m_strNew;
    WString m_strExisting;
    // In: the current answer; out: 1 overwrite, 2 skip, 3 append, 5 cancel.
    int32_t m_nAnswer = 0;
    bool m_bRemember = false;

    // While the prompt is open: true closes it with Cancel (the job was
    // stopped).
    std::function<bool()> m_stopped;

    QPushButton* GetButton(int id) const;
    QCheckBox* GetRemember() const { return m_pRemember; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void Answer(int32_t answer, int result);

    QLabel* m_pFileLabel = nullptr;
    QLineEdit* m_pFile = nullptr;
    QLabel* m_pNewLabel = nullptr;
    QLabel* m_pNew = nullptr;
    QLabel* m_pExistingLabel = nullptr;
    QLabel* m_pExisting = nullptr;
    QCheckBox* m_pRemember = nullptr;
    QPushButton* m_pOverwrite = nullptr;
    QPushButton* m_pSkip = nullptr;
    QPushButton* m_pAppend = nullptr;
    QPushButton* m_pCancel = nullptr;
    QTimer* m_pStopWatch = nullptr;
};
