/*
 * Shows the combined attributes and times of the selected rows and applies the user's changes to
 * them. OnInitDialog collects the rows once into m_rows, and OnOK hands those same rows to
 * ApplyAttributeChange. Boxes, dates and times sit in arrays whose indexes follow kBoxes and
 * kTimes. m_nTimeGroup remembers the time row last used, which tells the Set Current button what
 * to fill.
 */
#include "filemanager/operations/ui/ChangeAttributesDlg.h"

#include "filemanager/operations/ui/OperationTexts.h"
#include "jobs/setup/ui/DialogButtons.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace operations_ui;

namespace
{
struct BoxInfo
{
    DWORD bit;
    int id;
    const char16_t* text;
    const char16_t* key;
};
// The position here is also the index into m_boxes, in the constructor, OnInitDialog,
// GetAttributeBox and OnOK. Entries can be reordered freely, but a new one means raising the 9 in
// those loops and in the header's array.
const BoxInfo kBoxes[9] = {
    {FILE_ATTRIBUTE_READONLY, 1054, u"Read only", u"IDD_CHANGE_ATTRIBUTES_CHK_READ_ONLY"},
    {FILE_ATTRIBUTE_ARCHIVE, 1055, u"Archive", u"IDD_CHANGE_ATTRIBUTES_CHK_ARCHIVE"},
    {FILE_ATTRIBUTE_HIDDEN, 1056, u"Hidden", u"IDD_CHANGE_ATTRIBUTES_CHK_HIDDEN"},
    {FILE_ATTRIBUTE_SYSTEM, 1057, u"System", u"IDD_CHANGE_ATTRIBUTES_CHK_SYSTEM"},
    {FILE_ATTRIBUTE_COMPRESSED, 1058, u"Compressed", u"IDD_CHANGE_ATTRIBUTES_CHK_COMPRESSED"},
    {FILE_ATTRIBUTE_ENCRYPTED, 1059, u"Encrypted", u"IDD_CHANGE_ATTRIBUTES_CHK_ENCRYPTED"},
    {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, 1060, u"Not indexed",
     u"IDD_CHANGE_ATTRIBUTES_CHK_NOT_INDEXED"},
    {FILE_ATTRIBUTE_SPARSE_FILE, 1061, u"Sparse", u"IDD_CHANGE_ATTRIBUTES_CHK_SPARSE"},
    {FILE_ATTRIBUTE_TEMPORARY, 1062, u"Temporary", u"IDD_CHANGE_ATTRIBUTES_CHK_TEMPORARY"},
};

struct TimeInfo
{
    int boxId, dateId, timeId;
    const char16_t* text;
    const char16_t* key;
};
// The order Modified, Created, Accessed is the group number used throughout the class. The array
// shown in OnInitDialog, kCreated and the TimeOf calls in OnOK depend on it.
const TimeInfo kTimes[3] = {
    {1115, 1107, 1108, u"&Modified:", u"IDD_CHANGE_ATTRIBUTES_CHK_MODIFIED"},
    {1116, 1109, 1110, u"Crea&ted:", u"IDD_CHANGE_ATTRIBUTES_CHK_CREATED"},
    {1117, 1112, 1113, u"Accesse&d:", u"IDD_CHANGE_ATTRIBUTES_CHK_ACCESSED"},
};
constexpr int kCreated = 1;

// Windows file times are 100 ns steps since 1601.
constexpr int64_t kEpochDifference = 11644473600LL;

// Turns a file time into whole seconds since 1970, dropping the fraction. For example,
// 116444736000000000 / 10000000 is 11644473600, and subtracting the difference gives 0, the start
// of 1970 in UTC, shown in local time.
QDateTime LocalOf(uint64_t fileTime)
{
    return QDateTime::fromSecsSinceEpoch(int64_t(fileTime / 10000000) - kEpochDifference);
}

// The reverse of LocalOf, in whole seconds. A moment at or before the start of 1601 gives 0, the
// same value TimeOf returns for a time that is not to be changed.
uint64_t FileTimeOf(const QDateTime& local)
{
    const int64_t seconds = local.toSecsSinceEpoch() + kEpochDifference;
    return seconds > 0 ? uint64_t(seconds) * 10000000 : 0;
}
} // namespace

// The blocks are copied into the dialog, but the model is kept by reference and must outlive it.
CChangeAttributesDlg::CChangeAttributesDlg(CDataDisplay4Shell& model, const SelectedBlocks& blocks,
                                           QWidget* pParent)
    : CDialog(pParent), m_model(model), m_vecSelectedBlocks(blocks)
{
    setObjectName(QStringLiteral("CChangeAttributesDlg"));
    SetPlacementKey(u"IDD_CHANGE_ATTRIBUTES_DLG");
    setWindowTitle(QStringLiteral("Change Attributes"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* attributes = WithId(new QGroupBox(QStringLiteral("Set Attributes"), this), 1104);
    auto* grid = new QGridLayout(attributes);
    for (size_t i = 0; i < 9; ++i)
    {
        m_boxes[i] = WithId(new QCheckBox(Q(kBoxes[i].text), attributes), kBoxes[i].id);
        // Fills the grid by columns of five: box 4 goes to row 4 of column 0, box 7 to row 2 of
        // column 1.
        grid->addWidget(m_boxes[i], int(i % 5), int(i / 5));
    }
    layout->addWidget(attributes);

    auto* times = WithId(new QGroupBox(QStringLiteral("Set Date and Time"), this), 1105);
    auto* timeGrid = new QGridLayout(times);
    for (int g = 0; g < 3; ++g)
    {
        m_timeBoxes[size_t(g)] = WithId(new QCheckBox(Q(kTimes[g].text), times), kTimes[g].boxId);
        m_dates[size_t(g)] = WithId(new QDateEdit(times), kTimes[g].dateId);
        m_dates[size_t(g)]->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        m_dates[size_t(g)]->setAlignment(Qt::AlignRight);
        m_times[size_t(g)] = WithId(new QTimeEdit(times), kTimes[g].timeId);
        m_times[size_t(g)]->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        m_times[size_t(g)]->setAlignment(Qt::AlignRight);
        timeGrid->addWidget(m_timeBoxes[size_t(g)], g, 0);
        timeGrid->addWidget(m_dates[size_t(g)], g, 1);
        timeGrid->addWidget(m_times[size_t(g)], g, 2);
        // Clicking Set Current can move the focus to the button, so the row in use is noted when
        // its field gains focus.
        m_dates[size_t(g)]->installEventFilter(this);
        m_times[size_t(g)]->installEventFilter(this);
        QObject::connect(m_timeBoxes[size_t(g)], &QCheckBox::toggled, this,
                         [this, g] { OnTimeBox(g); });
    }
    m_pSetCurrent = WithId(new QPushButton(QStringLiteral("Set C&urrent"), times), 1006);
    // Enter stays with OK, the default button, after a click here.
    m_pSetCurrent->setAutoDefault(false);
    timeGrid->addWidget(m_pSetCurrent, 3, 2);
    layout->addWidget(times);
    QObject::connect(m_pSetCurrent, &QPushButton::clicked, this, [this] { OnSetCurrent(); });

    m_pSubfolders = WithId(new QCheckBox(QStringLiteral("Include &subdirectories"), this), 1063);
    layout->addWidget(m_pSubfolders);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);
}

CChangeAttributesDlg::~CChangeAttributesDlg() = default;

// Compares for equality, so it expects exactly one bit from kBoxes; a combination or an unlisted
// bit gives null.
QCheckBox* CChangeAttributesDlg::GetAttributeBox(DWORD bit) const
{
    for (size_t i = 0; i < 9; ++i)
        if (kBoxes[i].bit == bit)
            return m_boxes[i];
    return nullptr;
}

bool CChangeAttributesDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_CHANGE_ATTRIBUTES", u"Change Attributes"));
    // The group boxes have no member and are found by object name, the id given in the constructor
    // as decimal text. The result is not checked for null, so both ids must stay in step.
    findChild<QGroupBox*>(QStringLiteral("1104"))
        ->setTitle(Text(u"IDD_CHANGE_ATTRIBUTES_STC_SET_ATTRIBUTES", u"Set Attributes"));
    findChild<QGroupBox*>(QStringLiteral("1105"))
        ->setTitle(Text(u"IDD_CHANGE_ATTRIBUTES_STC_SET_DATE_AND_TIME", u"Set Date and Time"));
    m_pSetCurrent->setText(Text(u"IDD_CHANGE_ATTRIBUTES_BTN_SET_CURRENT", u"Set C&urrent"));
    m_pSubfolders->setText(
        Text(u"IDD_CHANGE_ATTRIBUTES_CHK_INCLUDE_SUBDIRECTORIES", u"Include &subdirectories"));
    m_pOk->setText(Text(u"IDD_CHANGE_ATTRIBUTES_BTN_OK", u"&OK"));
    m_pCancel->setText(Text(u"IDD_CHANGE_ATTRIBUTES_BTN_CANCEL", u"&Cancel"));

    m_rows = CollectAttributeRows(m_vecSelectedBlocks, m_model);
    const AttributeBoxes combined = CombineAttributeRows(m_rows);
    for (size_t i = 0; i < 9; ++i)
    {
        QCheckBox* box = m_boxes[i];
        box->setText(Text(kBoxes[i].key, kBoxes[i].text));
        const DWORD bit = kBoxes[i].bit;
        const bool mixed = (combined.mixed & bit) != 0;
        // Only a box the rows disagree on can be left partly checked.
        box->setTristate(mixed);
        box->setCheckState(mixed ? Qt::PartiallyChecked
                                 : (combined.set & bit) ? Qt::Checked : Qt::Unchecked);
        // The first click moves the box from partly checked to checked. Ending the three-state
        // mode right then makes later clicks switch between checked and unchecked, so the user
        // cannot return to the mixed state.
        if (mixed)
            QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); },
                             Qt::SingleShotConnection);
        // Linux keeps read-only alone of these (the write bits).
        box->setEnabled(bit == FILE_ATTRIBUTE_READONLY && !m_rows.empty());
    }
    const uint64_t shown[3] = {combined.lastWrite, combined.creation, combined.lastAccess};
    for (int g = 0; g < 3; ++g)
    {
        m_timeBoxes[size_t(g)]->setText(Text(kTimes[g].key, kTimes[g].text));
        // A combined time of 0 has no date to show, so the fields start at the current moment.
        // Nothing is written from them unless the box is ticked.
        const QDateTime local = shown[g] ? LocalOf(shown[g]) : QDateTime::currentDateTime();
        m_dates[size_t(g)]->setDate(local.date());
        m_times[size_t(g)]->setTime(local.time());
        m_timeBoxes[size_t(g)]->setChecked(false);
        m_dates[size_t(g)]->setEnabled(false);
        m_times[size_t(g)]->setEnabled(false);
    }
    // The creation time cannot be set here.
    m_timeBoxes[kCreated]->setEnabled(false);
    m_pSubfolders->setEnabled(CanIncludeSubfolders(m_rows));
    // Reset last, because unticking a ticked box above runs OnTimeBox, which sets the group. At -1
    // the Set Current button does nothing.
    m_nTimeGroup = -1;
    return true;
}

// Runs on ticking and unticking alike, and both make this row the target of Set Current. After
// unticking, the button still fills the disabled fields, but TimeOf ignores them.
void CChangeAttributesDlg::OnTimeBox(int group)
{
    const bool on = m_timeBoxes[size_t(group)]->isChecked();
    m_dates[size_t(group)]->setEnabled(on);
    m_times[size_t(group)]->setEnabled(on);
    m_nTimeGroup = group;
}

// Only notes the row that got the focus; the event goes on to the base class, so the fields react
// as usual.
bool CChangeAttributesDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        for (int g = 0; g < 3; ++g)
            if (watched == m_dates[size_t(g)] || watched == m_times[size_t(g)])
                m_nTimeGroup = g;
    return CDialog::eventFilter(watched, event);
}

// Fills the fields of the row last used and does not tick its box. Milliseconds are cut off
// because the field shows whole seconds.
void CChangeAttributesDlg::OnSetCurrent()
{
    if (m_nTimeGroup < 0)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    m_dates[size_t(m_nTimeGroup)]->setDate(now.date());
    m_times[size_t(m_nTimeGroup)]->setTime(QTime(now.time().hour(), now.time().minute(),
                                                 now.time().second()));
}

// Gives the file time of a row, or 0 if its box is not ticked or the date and time are invalid. In
// UTC, 1970-01-02 00:00:00 is 86400 seconds, plus 11644473600 is 11644560000, times 10000000 is
// 116445600000000000.
uint64_t CChangeAttributesDlg::TimeOf(int group) const
{
    if (!m_timeBoxes[size_t(group)]->isChecked())
        return 0;
    const QTime time = m_times[size_t(group)]->time();
    const QDateTime local(m_dates[size_t(group)]->date(),
                          QTime(time.hour(), time.minute(), time.second()));
    return local.isValid() ? FileTimeOf(local) : 0;
}

void CChangeAttributesDlg::OnOK()
{
    // A checked box goes to ticked and a partly checked one to mixed. A bit in neither set stands
    // for an unchecked box, so the mixed state must be recorded for the rows to keep their
    // differing values.
    AttributeChange change;
    for (size_t i = 0; i < 9; ++i)
    {
        if (m_boxes[i]->checkState() == Qt::Checked)
            change.ticked |= kBoxes[i].bit;
        else if (m_boxes[i]->checkState() == Qt::PartiallyChecked)
            change.mixed |= kBoxes[i].bit;
    }
    // The boxes Linux cannot set keep each item's own bits.
    change.mixed |= kChangeAttributesMask & ~DWORD(FILE_ATTRIBUTE_READONLY);
    // Group 1, Created, is not read, as its box stays disabled.
    change.lastWrite = TimeOf(0);
    change.lastAccess = TimeOf(2);
    change.includeSubfolders = m_pSubfolders->isEnabled() && m_pSubfolders->isChecked();
    ApplyAttributeChange(m_rows, change, m_model, m_hWnd);
    EndDialog(IDOK);
}
