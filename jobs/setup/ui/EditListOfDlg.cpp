/*
 * Runs a modal dialog around one editable list and moves strings between three places: the
 * caller's m_vecList, the list widget and a list file. OnInitDialog copies m_vecList into the
 * widget, loading and saving work on the widget, and OnOK copies it back, so Cancel leaves
 * m_vecList as it was. ListEntries is the way out of the widget for OK and for saving alike, which
 * gives both the same trimming and limit. The public fields have to be filled before DoModal,
 * because OnInitDialog reads them.
 */
#include "jobs/setup/ui/EditListOfDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/ErrorPrompt.h"
#include "base/ErrorTexts.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "jobs/setup/ListFile.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/SetupFileDialogs.h"
#include "mainframe/ui/UiText.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CEditListOfDlg, CDialog)

namespace
{
// The text a widget already shows is handed over as the default for its key, so the built-in texts
// must be set before this runs. A widget that is neither a push button nor a label, here the
// dialog itself, has its window title translated.
void Translate(QWidget* widget, const WChar* key)
{
    QString current = widget->windowTitle();
    if (auto* button = qobject_cast<QPushButton*>(widget))
        current = button->text();
    else if (auto* label = qobject_cast<QLabel*>(widget))
        current = label->text();
    const QString text =
        Q(CAppStringTable::GetInstance().GetStringDef(key, current.toStdU16String()));
    if (auto* button = qobject_cast<QPushButton*>(widget))
        button->setText(text);
    else if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else
        widget->setWindowTitle(text);
}

WString ListFileFilter()
{
    return CAppStringTable::GetInstance().GetString(173, u"IDS_TEXTFILESMASK");
}
} // namespace

CEditListOfDlg::CEditListOfDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CEditListOfDlg"));
    SetPlacementKey(u"IDD_EDIT_LIST_OF");
    setWindowTitle(QStringLiteral("Edit list of"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    m_pHolder = new CHolderListBox(this);
    m_pHolder->setObjectName(QStringLiteral("1092"));
    // The list spans both rows on the left; column 0 and row 1 take the stretch, so extra space
    // goes to the list and to the gap above the lower buttons.
    layout->addWidget(m_pHolder, 0, 0, 2, 1);

    auto* topRight = new QVBoxLayout;
    AddOkCancelButtons(this, topRight, m_pOk, m_pCancel);
    topRight->addStretch(1);
    layout->addLayout(topRight, 0, 1);

    auto* bottomRight = new QVBoxLayout;
    bottomRight->addStretch(1);
    m_pMaxLabel = new QLabel(QStringLiteral("Max items:"), this);
    m_pMaxLabel->setObjectName(QStringLiteral("1118"));
    m_pMax = new QLineEdit(this);
    m_pMax->setObjectName(QStringLiteral("1119"));
    m_pMaxLabel->setBuddy(m_pMax);
    m_pRemoveAll = new QPushButton(QStringLiteral("&Remove all"), this);
    m_pRemoveAll->setObjectName(QStringLiteral("1022"));
    m_pLoad = new QPushButton(QStringLiteral("Load"), this);
    m_pLoad->setObjectName(QStringLiteral("1007"));
    m_pSave = new QPushButton(QStringLiteral("Save"), this);
    m_pSave->setObjectName(QStringLiteral("1005"));
    m_pSaveAs = new QPushButton(QStringLiteral("Save As..."), this);
    m_pSaveAs->setObjectName(QStringLiteral("1006"));
    for (QWidget* w : {static_cast<QWidget*>(m_pMaxLabel), static_cast<QWidget*>(m_pMax),
                       static_cast<QWidget*>(m_pRemoveAll), static_cast<QWidget*>(m_pLoad),
                       static_cast<QWidget*>(m_pSave), static_cast<QWidget*>(m_pSaveAs)})
        bottomRight->addWidget(w);
    layout->addLayout(bottomRight, 1, 1);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(1, 1);

    // In a QDialog push buttons are auto-default, so without this Enter could press Load or Remove
    // all rather than OK.
    for (QPushButton* button : {m_pRemoveAll, m_pLoad, m_pSave, m_pSaveAs})
        button->setAutoDefault(false);
    QObject::connect(m_pRemoveAll, &QPushButton::clicked, this, [this] { OnRemoveAll(); });
    QObject::connect(m_pLoad, &QPushButton::clicked, this, [this] { OnLoad(); });
    QObject::connect(m_pSave, &QPushButton::clicked, this, [this] { OnSave(); });
    QObject::connect(m_pSaveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    resize(460, 340);
}

CEditListOfDlg::~CEditListOfDlg() = default;

bool CEditListOfDlg::OnInitDialog()
{
    const WString caption = CAppStringTable::GetInstance().GetString(336, u"IDS_DEFINED_HOT_PATHS");
    m_pHolder->Initialize(caption);
    CEditListBoxEx& list = m_pHolder->GetEditListBox();
    list.SetListEditStyle(caption, LBS_XT_DEFAULT);
    list.m_nMaxItems = m_nMaxItems;
    list.ResetContent();
    // Cuts the list at the maximum: of 12 strings with a maximum of 10 the first 10 are shown, and
    // OK then stores no more than those shown and edited.
    for (size_t i = 0; i < m_vecList.size() && i < m_nMaxItems; ++i)
        list.AddString(m_vecList[i]);
    m_pMax->setText(QString::number(m_nMaxItems));
    m_pMax->setEnabled(m_bAllowEditMax != 0);

    Translate(this, u"IDD_EDIT_LIST_OF");
    Translate(m_pOk, u"IDD_EDIT_LIST_OF_BTN_OK");
    // The key has always been spelt so; translation files carry it.
    Translate(m_pCancel, u"IDD_EDIT_LIST_OF_BTN_CAMCEL");
    Translate(m_pMaxLabel, u"IDD_EDIT_LIST_OF_STC_MAX_ITEMS");
    Translate(m_pRemoveAll, u"IDD_EDIT_LIST_OF_BTN_REMOVE_ALL");
    Translate(m_pLoad, u"IDD_EDIT_LIST_OF_BTN_LOAD");
    Translate(m_pSave, u"IDD_EDIT_LIST_OF_BTN_SAVE");
    Translate(m_pSaveAs, u"IDD_EDIT_LIST_OF_BTN_SAVEAS");
    list.setFocus();
    return true;
}

std::vector<WString> CEditListOfDlg::ListEntries() const
{
    std::vector<WString> entries;
    CEditListBoxEx& list = m_pHolder->GetEditListBox();
    // LoadListFile may have put in more than the maximum, and the cut is made here: with 25 rows
    // and a maximum of 10, rows 0 to 9 are returned. An entry of blanks becomes an empty string
    // and still counts.
    for (int i = 0; i < list.GetCount() && uint32_t(i) < m_nMaxItems; ++i)
    {
        WString entry = list.GetText(i);
        TrimBlanks(entry);
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool CEditListOfDlg::LoadListFile(const WString& path)
{
    std::vector<WString> entries;
    int error = 0;
    // A failed read is logged without a message box. The list is emptied in either case, and
    // before AddStrings, which appends; the result tells the caller which case it was.
    const bool read = ReadListFile(path, entries, error);
    if (!read)
        LogLine(path + u": " + GetSystemErrorText(error), LOG_ERROR);
    CEditListBoxEx& list = m_pHolder->GetEditListBox();
    list.ResetContent();
    list.AddStrings(entries);
    return read;
}

bool CEditListOfDlg::SaveListFile(const WString& path)
{
    // A new file is written without a question. An existing one needs IDOK, and any other answer
    // ends here with the file untouched; that holds for a plain Save of the current file too.
    if (PathExists(path))
    {
        ErrorPromptRequest request;
        request.text = path + CAppStringTable::GetInstance().GetString(133, u"IDS_EXISTREPLACE");
        request.type = MB_OKCANCEL | MB_ICONQUESTION;
        request.parent = m_hWnd;
        request.path = path;
        if (GetErrorPrompt().Ask(request) != IDOK)
            return false;
    }
    int error = 0;
    if (WriteListFile(path, ListEntries(), error))
        return true;
    ShowApiErrorBox(u"WriteFile", error, path, m_hWnd, MB_OK | MB_ICONERROR);
    return false;
}

void CEditListOfDlg::SetCurrentFile(const WString& path)
{
    // The full path is kept for OnSave, while the title gets just the file name after the
    // translated caption, replacing the title set in OnInitDialog.
    m_strCurrentFile = path;
    setWindowTitle(Q(CAppStringTable::GetInstance().GetString(61204, u"IDS_EDIT_LIST_OF") + u" - " +
                     ExtractFileName(path)));
}

void CEditListOfDlg::OnRemoveAll()
{
    m_pHolder->GetEditListBox().ResetContent();
}

void CEditListOfDlg::OnLoad()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Open;
    request.parent = this;
    request.filter = ListFileFilter();
    WString path;
    if (!GetSetupFileDialogs().Ask(request, path))
        return;
    LoadListFile(path);
    SetCurrentFile(path);
}

void CEditListOfDlg::OnSave()
{
    // No file is named until Load or Save As has set one, so the first Save of a new list asks for
    // a path.
    if (m_strCurrentFile.empty())
        OnSaveAs();
    else
        SaveListFile(m_strCurrentFile);
}

void CEditListOfDlg::OnSaveAs()
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Save;
    request.parent = this;
    request.filter = ListFileFilter();
    request.initial = m_strCurrentFile;
    WString path;
    if (!GetSetupFileDialogs().Ask(request, path))
        return;
    SaveListFile(path);
    SetCurrentFile(path);
}

void CEditListOfDlg::OnOK()
{
    m_vecList = ListEntries();
    EndDialog(IDOK);
}

void CEditListOfDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

bool EditHotPaths(QWidget* pParent, CProgramOptions* pOptions)
{
    CProgramOptions& options = pOptions ? *pOptions : CProgramOptions::GetInstance();
    CEditListOfDlg dialog(pParent);
    // The limits and the copy of the hot paths go in before DoModal. The dialog works on that
    // copy, so the settings change only after IDOK.
    dialog.m_nMaxItems = 10;
    dialog.m_bAllowEditMax = 0;
    dialog.m_vecList = options.m_vecHotPaths;
    if (dialog.DoModal() != IDOK)
        return false;
    options.m_vecHotPaths = dialog.m_vecList;
    return true;
}
