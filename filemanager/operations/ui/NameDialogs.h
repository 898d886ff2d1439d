// The small name dialogs of the panel's commands: "Editor" asks for the
// name of a new file (CCreateFile), "Make folder" for a new folder
// (CCreateFolder), "Rename" for the new name of an item (CRenameItem). Each
// is a line of text, an editable combo box offering its history, OK and
// Cancel. The caller may preset m_strName and reads it after OK, unchanged
// (not trimmed, possibly empty). OK puts the name at the front of the
// history (CREATE_FILE_LIST, shared by the new-file and rename dialogs, or
// CREATE_FOLDER_LIST); Cancel leaves it.
#pragma once

#include "platform/ui/Dialog.h"

#include <vector>

class CProgramOptions;
class QComboBox;
class QLabel;
class QPushButton;

class CNameHistoryDlg : public CDialog
{
public:
    struct Texts
    {
        const char16_t* key;       // caption and placement
        const char16_t* caption;
        int labelId;
        const char16_t* labelKey;
        const char16_t* label;
        int comboId;
        const char16_t* okKey;
        const char16_t* cancelKey;
    };

    CNameHistoryDlg(const Texts& texts, bool folderHistory, QWidget* pParent);
    ~CNameHistoryDlg() override;

    // The settings whose history it uses (the program's unless set).
    void SetOptions(CProgramOptions* pOptions) { m_pOptions = pOptions; }
    QComboBox* GetNameCombo() const { return m_pName; }

    WString m_strName;

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    std::vector<WString>& History();

    Texts m_texts;
    bool m_bFolderHistory;
    CProgramOptions* m_pOptions = nullptr;
    QLabel* m_pLabel = nullptr;
    QComboBox* m_pName = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};

// Dialog 212 "Editor": the name of a new file.
class CCreateFile : public CNameHistoryDlg
{
public:
    explicit CCreateFile(QWidget* pParent = nullptr);
};

// Dialog 189 "Make folder": the name of a new folder.
class CCreateFolder : public CNameHistoryDlg
{
public:
    explicit CCreateFolder(QWidget* pParent = nullptr);
};

// Dialog 222 "Rename": the new name of an item.
class CRenameItem : public CNameHistoryDlg
{
public:
    explicit CRenameItem(QWidget* pParent = nullptr);
};
