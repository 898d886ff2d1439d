/*
 * Lets the user choose a source range, a target range and a result file for copying bytes between
 * files. The constructor builds the form from two helpers, one for a path row and one for a pair
 * of numbers; OnInitDialog then translates it and loads the public members. OnOK passes the paths
 * through ApplyContentCopyDialogRules and stores paths and numbers back in those members for the
 * caller. The four numbers keep one order everywhere: copy offset, copy count, replace offset,
 * replace count.
 */
#include "filemanager/operations/ui/FileContentCopyDlg.h"

#include "filemanager/controls/NumberEdit.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/operations/ContentCopyJob.h"
#include "filemanager/operations/ui/OperationTexts.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// When set, this function replaces the file dialog in OnBrowse. It gets the parent and the start
// path, and an empty answer means nothing was chosen.
std::function<WString(QWidget*, const WString&)> CFileContentCopyDlg::s_browseFile;

using namespace operations_ui;

namespace
{
// Label texts: id, key, English.
struct LabelText
{
    int id;
    const WChar* key;
    const WChar* text;
};
// The constructor addresses these texts by position: 0 and 4 label path rows, 1 and 5 title the
// number groups, and the two entries after a title label its fields. Inserting one shifts the
// indexes passed to pathRow and numbers.
const LabelText kLabels[9] = {
    {1191, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_FROM_FILE", u"From file:"},
    {1194, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_COPY_BYTES", u"Copy bytes:"},
    {1196, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_COPY_BYTES_OFFSET", u"Offset:"},
    {1197, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_COPY_BYTES_NUM", u"Bytes number:"},
    {1038, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_TO_FILE", u"To file:"},
    {1195, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_REPLACE_BYTES", u"Replace bytes:"},
    {1198, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_REPLACE_BYTES_OFFSET", u"Offset:"},
    {1199, u"IDD_FILE_CONTENT_COPY_DIALOG_STC_REPLACE_BYTES_NUM", u"Bytes number:"},
    {0, nullptr, nullptr},
};
// Both id tables follow the order of m_pNumbers: copy offset, copy count, replace offset, replace
// count.
const int kEditIds[4] = {1187, 1188, 1189, 1190};
const int kBaseIds[4] = {1205, 1206, 1208, 1209};
const WChar kResultCheck[] =
    u"Create copy result file without modifications \"To file\" -> file name:";
} // namespace

CFileContentCopyDlg::CFileContentCopyDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CFileContentCopyDlg"));
    SetPlacementKey(u"IDD_FILE_CONTENT_COPY");
    setWindowTitle(QStringLiteral("File content copy"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    // Builds a path field with its browse button and returns the field. A labelIndex of -1 leaves
    // out the label, as for the result row, where the check box above does that job. which selects
    // the slot in m_pBrowse and tells OnBrowse which field to fill.
    auto pathRow = [this, layout](int labelIndex, int comboId, int browseId, int which)
    {
        if (labelIndex >= 0)
        {
            m_pLabels[labelIndex] =
                WithId(new QLabel(Q(kLabels[labelIndex].text), this), kLabels[labelIndex].id);
            layout->addWidget(m_pLabels[labelIndex]);
        }
        auto* row = new QHBoxLayout;
        auto* combo = WithId(new XTPErrComboBox(this), comboId);
        combo->setEditable(true);
        combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        combo->setMinimumContentsLength(30);
        m_pBrowse[which] = WithId(new QToolButton(this), browseId);
        m_pBrowse[which]->setText(QStringLiteral("..."));
        m_pBrowse[which]->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
        // which is captured by value, since the click comes long after this helper has returned.
        QObject::connect(m_pBrowse[which], &QToolButton::clicked, this,
                         [this, which] { OnBrowse(which); });
        row->addWidget(combo, 1);
        row->addWidget(m_pBrowse[which]);
        layout->addLayout(row);
        if (labelIndex >= 0)
            m_pLabels[labelIndex]->setBuddy(combo);
        return combo;
    };
    // Builds a titled group with two number fields. groupLabel is the title's position in kLabels
    // and first the first number slot: numbers(5, 2) takes title 5, labels 6 and 7, and slots 2
    // and 3.
    auto numbers = [this, layout](int groupLabel, int first)
    {
        auto* group = WithId(new QGroupBox(Q(kLabels[groupLabel].text), this),
                             kLabels[groupLabel].id);
        auto* grid = new QGridLayout(group);
        for (int i = 0; i < 2; ++i)
        {
            const int n = first + i;
            const int labelIndex = groupLabel + 1 + i;
            m_pLabels[labelIndex] =
                WithId(new QLabel(Q(kLabels[labelIndex].text), group), kLabels[labelIndex].id);
            m_pNumbers[n] = WithId(new QLineEdit(group), kEditIds[n]);
            m_pBases[n] = WithId(new QPushButton(QStringLiteral("(dec.)"), group), kBaseIds[n]);
            m_pLabels[labelIndex]->setBuddy(m_pNumbers[n]);
            grid->addWidget(m_pLabels[labelIndex], i, 0);
            grid->addWidget(m_pNumbers[n], i, 1);
            grid->addWidget(m_pBases[n], i, 2);
            // Local copies let the handler hold its own field and button, independent of the loop
            // variables.
            QLineEdit* edit = m_pNumbers[n];
            QPushButton* base = m_pBases[n];
            QObject::connect(base, &QPushButton::clicked, this,
                             [edit, base] { ToggleNumberEditBase(edit, base); });
        }
        grid->setColumnStretch(1, 1);
        layout->addWidget(group);
        return group;
    };
    m_pFrom = pathRow(0, 1192, 1193, 0);
    numbers(1, 0);
    m_pTo = pathRow(4, 1039, 1101, 1);
    numbers(5, 2);
    m_pResultCheck = WithId(new QCheckBox(Q(kResultCheck), this), 1135);
    layout->addWidget(m_pResultCheck);
    m_pResult = pathRow(-1, 1040, 1102, 2);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);
    // Connected once the result row exists, because UpdateResult uses its field and browse button.
    QObject::connect(m_pResultCheck, &QCheckBox::toggled, this, [this] { UpdateResult(); });
    resize(520, 380);
}

CFileContentCopyDlg::~CFileContentCopyDlg() = default;

bool CFileContentCopyDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_FILE_CONTENT_COPY", u"File content copy"));
    m_pOk->setText(Text(u"IDD_FILE_CONTENT_COPY_DIALOG_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_FILE_CONTENT_COPY_DIALOG_BTN_CANCEL", u"Cancel"));
    for (int i = 0; i < 8; ++i)
    {
        const QString text = Text(kLabels[i].key, kLabels[i].text);
        // Positions 1 and 5 are group titles and have no label in m_pLabels, so the box is looked
        // up by its id as object name instead.
        if (m_pLabels[i])
            m_pLabels[i]->setText(text);
        else if (auto* box = findChild<QGroupBox*>(QString::number(kLabels[i].id)))
            box->setTitle(text);
    }
    m_pResultCheck->setText(Text(u"IDD_FILE_CONTENT_COPY_DIALOG_CHK_TO_FILE_RES", kResultCheck));
    m_pFrom->setEditText(Q(m_strFrom));
    m_pTo->setEditText(Q(m_strTo));
    m_pResult->setEditText(Q(m_strResult));
    const uint64_t values[4] = {m_nCopyOffset, m_nCopyCount, m_nReplaceOffset, m_nReplaceCount};
    // The base button goes along with the field because the number's text depends on the base it
    // shows; OnOK reads the value back with the same pair.
    for (int i = 0; i < 4; ++i)
        SetNumberEditValue(m_pNumbers[i], m_pBases[i], values[i]);
    m_pResultCheck->setChecked(true);
    // setChecked sends toggled only if the state changes. The direct call sets the result row
    // correctly even when the box was already ticked.
    UpdateResult();
    m_pFrom->setFocus();
    return false;
}

void CFileContentCopyDlg::UpdateResult()
{
    const bool on = m_pResultCheck->isChecked();
    m_pResult->setEnabled(on);
    m_pBrowse[2]->setEnabled(on);
}

void CFileContentCopyDlg::OnBrowse(int which)
{
    XTPErrComboBox* combo = which == 0 ? m_pFrom : which == 1 ? m_pTo : m_pResult;
    WString start = combo->currentText().toStdU16String();
    // A source without a slash says nothing about its folder, so browsing starts in
    // m_strFromFolder: "a.bin" is replaced by that folder, while "/tmp/a.bin" is kept. The other
    // two fields start from their own text.
    if (which == 0 && start.find(u'/') == WString::npos)
        start = m_strFromFolder;
    WString chosen;
    if (s_browseFile)
        chosen = s_browseFile(this, start);
    else
    {
        CFileDialog dialog(this, QString(), Q(start));
        // Save mode with AnyFile also accepts a name that does not exist yet. The overwrite
        // question is turned off because this step just picks a path and writes nothing.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front().toStdU16String();
    }
    // A cancelled choice leaves the typed path in place.
    if (!chosen.empty())
        combo->setEditText(Q(chosen));
}

void CFileContentCopyDlg::OnOK()
{
    ContentCopyRequest request;
    request.from = m_pFrom->currentText().toStdU16String();
    request.to = m_pTo->currentText().toStdU16String();
    request.result = m_pResult->currentText().toStdU16String();
    // The rules may change the paths in request, so the members are taken from it afterwards and
    // not from the fields. The check box state is passed separately because a disabled result
    // field keeps its text.
    ApplyContentCopyDialogRules(m_strFromFolder, m_strToFolder, m_pResultCheck->isChecked(),
                                request);
    m_strFrom = request.from;
    m_strTo = request.to;
    m_strResult = request.result;
    // The numbers bypass the rules and are read straight from the fields, each in the base its
    // button shows.
    m_nCopyOffset = GetNumberEditValue(m_pNumbers[0], m_pBases[0]);
    m_nCopyCount = GetNumberEditValue(m_pNumbers[1], m_pBases[1]);
    m_nReplaceOffset = GetNumberEditValue(m_pNumbers[2], m_pBases[2]);
    m_nReplaceCount = GetNumberEditValue(m_pNumbers[3], m_pBases[3]);
    EndDialog(IDOK);
}
