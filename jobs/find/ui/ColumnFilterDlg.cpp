/*
 * Edits one filter string: the text in the mask box is the whole result, and the other controls
 * are ways of rewriting it. Handlers for the tick boxes, pickers and number fields pass the
 * present text or the control states to the functions of table/ColumnFilterText.h and put the
 * answer back through SetMaskText. Typing goes the other way, through OnMaskEdited, which reads
 * the ticks from the text. m_bUpdating keeps the two directions from triggering each other. The
 * constructor builds the controls, OnInitDialog loads m_strFilter into them, and OnOK writes it
 * back, so the caller must fill m_strFilter before DoModal.
 */
#include "jobs/find/ui/ColumnFilterDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "jobs/find/ContentSelect.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "mainframe/ui/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace
{
// The object name is the id in decimal. Lookups by name depend on this scheme, as with label 1063
// in TranslateTexts and combo 1042 in the expression button.
QCheckBox* Box(QWidget* parent, int id, const char* text)
{
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::number(id));
    return box;
}

// The attribute boxes in mask order, with their ids, texts and keys.
struct AttributeBox
{
    int id;
    const char* text;
    const WChar* key;
};
// A row's index is also its index in m_attributes and in the array given to
// MakeColumnAttributeFilter, so rows can't be reordered for looks. The ids don't follow that
// order: File is 1052 but comes before Folder, 1051.
const AttributeBox kAttributeBoxes[kColumnAttributeBoxes] = {
    {1052, "File", u"IDD_COLUMN_FILTER_CHK_FILE"},
    {1051, "Folder", u"IDD_COLUMN_FILTER_CHK_FOLDER"},
    {1053, "Stream", u"IDD_COLUMN_FILTER_CHK_STREAM"},
    {1054, "Read only", u"IDD_COLUMN_FILTER_CHK_READ_ONLY"},
    {1055, "Archive", u"IDD_COLUMN_FILTER_CHK_ARCHIVE"},
    {1056, "Hidden", u"IDD_COLUMN_FILTER_CHK_HIDDEN"},
    {1057, "System", u"IDD_COLUMN_FILTER_CHK_SYSTEM"},
    {1058, "Compressed", u"IDD_COLUMN_FILTER_CHK_COMPRESSED"},
    {1059, "Encrypted", u"IDD_COLUMN_FILTER_CHK_ENCRYPTED"},
    {1060, "Not indexed", u"IDD_COLUMN_FILTER_CHK_NOT_INDEXED"},
    {1061, "Sparse", u"IDD_COLUMN_FILTER_CHK_SPARSE"},
    {1062, "Temporary", u"IDD_COLUMN_FILTER_CHK_TEMPORARY"},
};

// Indexed by the Group enum, so the rows must stay in its order. Each text ends in the two
// characters that ClosedText cuts off.
const struct
{
    int id;
    const WChar* text;
} kGroupLabels[CColumnFilterDlg::GroupCount] = {
    {1138, u"Date range <<"},
    {1139, u"File system attributes <<"},
    {1141, u"Numeric range <<"},
};

// A closed group's label: the open text less its last two characters, then ">>".
WString ClosedText(const WString& open)
{
    // The size is unsigned, so subtracting 2 from a shorter text would wrap around. Normally "Date
    // range <<" becomes "Date range >>"; a one-letter "A" becomes "A >>".
    if (open.size() < 2)
        return open + u" >>";
    return open.substr(0, open.size() - 2) + u">>";
}

// Every picker holds a full date and time but shows only the part its format names. OnDateRange
// takes the date from one picker and the time from its neighbour.
QDateTimeEdit* Picker(QWidget* parent, int id, const char* format)
{
    auto* picker = new QDateTimeEdit(QDateTime::currentDateTime(), parent);
    picker->setObjectName(QString::number(id));
    picker->setDisplayFormat(QString::fromLatin1(format));
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return picker;
}

// Flips a tick box without running its click handler.
void SetTick(QCheckBox* box, bool on)
{
    // setChecked emits toggled but not clicked, and the boxes' handlers are all connected to
    // clicked. Connecting one to toggled would make it run on each programmatic change.
    box->setChecked(on);
}
} // namespace

CColumnFilterDlg::CColumnFilterDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CColumnFilterDlg"));
    SetPlacementKey(u"IDD_COLUMN_FILTER");
    setWindowTitle(QStringLiteral("Column Filter"));
    setSizeGripEnabled(true);
    findfile::RegisterContentSelectMenu();
    BuildControls();
}

CColumnFilterDlg::~CColumnFilterDlg() = default;

void CColumnFilterDlg::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    m_pFilterType = Box(this, 1065, "Filter type \"Yes\"");
    m_pCase = Box(this, 1044, "Mask is Case sensitive");
    m_pRegExp = Box(this, 1043, "Mask is RegExp pattern");
    m_pWildcards = Box(this, 1071, "Mask is Wildcards pattern");
    for (QCheckBox* box : {m_pFilterType, m_pCase, m_pRegExp, m_pWildcards})
        layout->addWidget(box);

    auto* groupRow = new QHBoxLayout;
    m_pGroupItems = Box(this, 1067, "Group items:");
    m_pGroupNumber = new QLineEdit(this);
    m_pGroupNumber->setObjectName(QStringLiteral("1070"));
    // The pattern also matches an empty field, so the number handed to the filter functions can be
    // an empty string.
    m_pGroupNumber->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_pGroupNumber->setFixedWidth(60);
    groupRow->addWidget(m_pGroupItems);
    groupRow->addWidget(m_pGroupNumber);
    groupRow->addStretch(1);
    layout->addLayout(groupRow);

    auto* maskLabel = new QLabel(QStringLiteral("Define mask:"), this);
    maskLabel->setObjectName(QStringLiteral("1063"));
    layout->addWidget(maskLabel);
    auto* maskRow = new QHBoxLayout;
    m_pMask = new XTPErrComboBox(this);
    m_pMask->setObjectName(QStringLiteral("1042"));
    m_pMask->setEditable(true);
    // NoInsert keeps Enter from adding typed text to the list, which holds only the saved history
    // and the clear entry. The default completer is removed as well, because its inline completion
    // would change the mask while it is being typed.
    m_pMask->setInsertPolicy(QComboBox::NoInsert);
    m_pMask->setCompleter(nullptr);
    m_pMask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    maskLabel->setBuddy(m_pMask);
    m_pExpression = new CExpressionSelectButton(this);
    m_pExpression->setObjectName(QStringLiteral("1186"));
    maskRow->addWidget(m_pMask, 1);
    maskRow->addWidget(m_pExpression);
    layout->addLayout(maskRow);

    for (int g = 0; g < GroupCount; ++g)
    {
        m_groupTexts[g] = kGroupLabels[g].text;
        auto* label = new QPushButton(Q(m_groupTexts[g]), this);
        label->setObjectName(QString::number(kGroupLabels[g].id));
        label->setFlat(true);
        // An auto-default button could take the Enter key in a dialog, which would toggle a group
        // instead of pressing OK.
        label->setAutoDefault(false);
        label->setStyleSheet(QStringLiteral("text-align: left; font-weight: bold"));
        m_groupLabels[g] = label;
        m_groups[g] = new QWidget(this);
        layout->addWidget(label);
        layout->addWidget(m_groups[g]);
        QObject::connect(label, &QPushButton::clicked, this,
                         [this, g] { ToggleGroup(Group(g)); });
    }

    // The boxes and pickers are created with the dialog as parent, but adding them to a group's
    // layout moves them under the group widget. That is why hiding the group widget hides its
    // contents.
    auto* dates = new QGridLayout(m_groups[DateGroup]);
    dates->setContentsMargins(0, 0, 0, 0);
    m_pDateFrom = Box(this, 1045, "Date from:");
    m_pFromDate = Picker(this, 1046, "yyyy'/'MM'/'dd");
    m_pFromTime = Picker(this, 1047, "HH':'mm':'ss");
    m_pDateTo = Box(this, 1050, "Date to:");
    m_pToDate = Picker(this, 1048, "yyyy'/'MM'/'dd");
    m_pToTime = Picker(this, 1049, "HH':'mm':'ss");
    dates->addWidget(m_pDateFrom, 0, 0);
    dates->addWidget(m_pFromDate, 0, 1);
    dates->addWidget(m_pFromTime, 0, 2);
    dates->addWidget(m_pDateTo, 1, 0);
    dates->addWidget(m_pToDate, 1, 1);
    dates->addWidget(m_pToTime, 1, 2);
    dates->setColumnStretch(0, 1);

    auto* attributes = new QGridLayout(m_groups[AttributeGroup]);
    attributes->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < kColumnAttributeBoxes; ++i)
    {
        m_attributes[i] = Box(this, kAttributeBoxes[i].id, kAttributeBoxes[i].text);
        // Fills three columns row by row: index 4, Archive, lands in row 1, column 1.
        attributes->addWidget(m_attributes[i], int(i / 3), int(i % 3));
        QObject::connect(m_attributes[i], &QCheckBox::clicked, this, [this] { OnAttribute(); });
    }

    auto* numbers = new QGridLayout(m_groups[NumberGroup]);
    numbers->setContentsMargins(0, 0, 0, 0);
    m_pNumberFrom = Box(this, 1064, "Numeric range from:");
    m_pNumberFromEdit = new QLineEdit(this);
    m_pNumberFromEdit->setObjectName(QStringLiteral("1068"));
    m_pNumberTo = Box(this, 1066, "Numeric range to:");
    m_pNumberToEdit = new QLineEdit(this);
    m_pNumberToEdit->setObjectName(QStringLiteral("1069"));
    numbers->addWidget(m_pNumberFrom, 0, 0);
    numbers->addWidget(m_pNumberFromEdit, 0, 1);
    numbers->addWidget(m_pNumberTo, 1, 0);
    numbers->addWidget(m_pNumberToEdit, 1, 1);
    numbers->setColumnStretch(1, 1);

    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);

    // editTextChanged also fires when code sets the text, which is why OnMaskEdited has to check
    // m_bUpdating. The line edits below use textEdited, which fires for user input only.
    QObject::connect(m_pMask, &QComboBox::editTextChanged, this, [this] { OnMaskEdited(); });
    QObject::connect(m_pMask, qOverload<int>(&QComboBox::activated), this,
                     [this](int index) { OnHistoryChosen(index); });
    QObject::connect(m_pFilterType, &QCheckBox::clicked, this, [this] { OnFilterType(); });
    QObject::connect(m_pCase, &QCheckBox::clicked, this, [this] { OnCase(); });
    QObject::connect(m_pRegExp, &QCheckBox::clicked, this, [this] { OnRegExp(); });
    QObject::connect(m_pWildcards, &QCheckBox::clicked, this, [this] { OnWildcards(); });
    QObject::connect(m_pGroupItems, &QCheckBox::clicked, this, [this] { OnGroupItems(); });
    QObject::connect(m_pGroupNumber, &QLineEdit::textEdited, this, [this] { OnGroupNumber(); });
    for (QCheckBox* box : {m_pDateFrom, m_pDateTo})
        QObject::connect(box, &QCheckBox::clicked, this,
                         [this](bool on)
                         {
                             // Only ticking rebuilds the text; unticking leaves the mask as it
                             // stands. The number boxes work the same way.
                             if (on)
                                 OnDateRange();
                         });
    for (QDateTimeEdit* picker : {m_pFromDate, m_pFromTime})
        QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                         [this]
                         {
                             // While the box is off, the pickers can be set without touching the
                             // mask; their values are read once the box is ticked.
                             if (m_pDateFrom->isChecked())
                                 OnDateRange();
                         });
    for (QDateTimeEdit* picker : {m_pToDate, m_pToTime})
        QObject::connect(picker, &QDateTimeEdit::dateTimeChanged, this,
                         [this]
                         {
                             if (m_pDateTo->isChecked())
                                 OnDateRange();
                         });
    for (QCheckBox* box : {m_pNumberFrom, m_pNumberTo})
        QObject::connect(box, &QCheckBox::clicked, this,
                         [this](bool on)
                         {
                             if (on)
                                 OnNumberRange();
                         });
    QObject::connect(m_pNumberFromEdit, &QLineEdit::textEdited, this,
                     [this]
                     {
                         if (m_pNumberFrom->isChecked())
                             OnNumberRange();
                     });
    QObject::connect(m_pNumberToEdit, &QLineEdit::textEdited, this,
                     [this]
                     {
                         if (m_pNumberTo->isChecked())
                             OnNumberRange();
                     });
}

// The order matters: groups are measured while open and then closed, the window is fitted to what
// is left, and only then are the history, the mask text and the ticks filled in.
bool CColumnFilterDlg::OnInitDialog()
{
    for (int g = 0; g < GroupCount; ++g)
    {
        // Measured open, before the groups start closed.
        m_groupHeights[g] = m_groups[g]->sizeHint().height() + layout()->spacing();
        m_groups[g]->hide();
        m_groupLabels[g]->setText(Q(ClosedText(m_groupTexts[g])));
    }
    // Applies the hiding to the layout at once, so that minimumSizeHint below no longer counts the
    // closed groups.
    layout()->activate();
    resize(width(), minimumSizeHint().height());

    BindExpressionButton(true, findfile::kPopupWildcards);
    // Must be loaded before FillHistory, which appends it, and is kept because OnHistoryChosen
    // recognises the entry by this text.
    m_strClearItem = CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY");
    FillHistory();
    // Has to follow FillHistory, which leaves the edit empty. SetMaskText silences OnMaskEdited,
    // so the ticks are set by hand below.
    SetMaskText(m_strFilter);
    // Just these five ticks are read back from the text. The date, attribute and number boxes
    // start unticked even when the filter was made with them.
    const ColumnFilterTicks ticks = ReadColumnFilterTicks(m_strFilter);
    SetTick(m_pGroupItems, ticks.group);
    SetTick(m_pFilterType, ticks.include);
    SetTick(m_pCase, ticks.matchCase);
    SetTick(m_pRegExp, ticks.regExp);
    SetTick(m_pWildcards, ticks.wildcards);
    TranslateTexts();
    m_pMask->setFocus();
    return true;
}

void CColumnFilterDlg::TranslateTexts()
{
    setWindowTitle(Text(u"IDD_COLUMN_FILTER", u"Column Filter"));
    m_pOk->setText(Text(u"IDD_COLUMN_FILTER_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_COLUMN_FILTER_BTN_CANCEL", u"Cancel"));
    const struct
    {
        QAbstractButton* control;
        const WChar* key;
    } boxes[] = {
        {m_pFilterType, u"IDD_COLUMN_FILTER_CHK_FILTER_TYPE_YES"},
        {m_pCase, u"IDD_COLUMN_FILTER_CHK_CASE_SENSITIVE"},
        {m_pRegExp, u"IDD_COLUMN_FILTER_CHK_REGEXP"},
        {m_pWildcards, u"IDD_COLUMN_FILTER_CHK_WILDCARDS"},
        {m_pGroupItems, u"IDD_COLUMN_FILTER_CHK_GROUP_ITEMS"},
        {m_pDateFrom, u"IDD_COLUMN_FILTER_CHK_DATE_FROM"},
        {m_pDateTo, u"IDD_COLUMN_FILTER_CHK_DATE_TO"},
        {m_pNumberFrom, u"IDD_COLUMN_FILTER_CHK_NUMERIC_RANGE_FROM"},
        {m_pNumberTo, u"IDD_COLUMN_FILTER_CHK_NUMERIC_RANGE_TO"},
    };
    // The text given in BuildControls is passed where the calls above pass a literal default. The
    // temporary string lives until the end of the statement, so the pointer stays valid during the
    // call.
    for (const auto& b : boxes)
        b.control->setText(Text(b.key, W(b.control->text()).c_str()));
    for (size_t i = 0; i < kColumnAttributeBoxes; ++i)
        m_attributes[i]->setText(Text(kAttributeBoxes[i].key, W(m_attributes[i]->text()).c_str()));
    if (auto* label = findChild<QLabel*>(QStringLiteral("1063")))
        label->setText(Text(u"IDD_COLUMN_FILTER_STC_DEFINE_MASK", u"Define mask:"));
}

void CColumnFilterDlg::FillHistory()
{
    m_pMask->clear();
    for (const WString& mask : CProgramOptions::GetInstance().m_vecMaskHistory)
        m_pMask->addItem(Q(mask));
    m_pMask->addItem(Q(m_strClearItem));
    // Adding the first item to an empty combo selects it and copies it into the edit; index -1
    // takes both back.
    m_pMask->setCurrentIndex(-1);
}

WString CColumnFilterDlg::MaskText() const
{
    return W(m_pMask->currentText());
}

void CColumnFilterDlg::SetMaskText(const WString& text)
{
    // setEditText emits its signal before it returns, so the flag needs to be set just around the
    // call. Restoring the former value instead of false lets this run inside a wider update
    // without ending it.
    const bool was = m_bUpdating;
    m_bUpdating = true;
    m_pMask->setEditText(Q(text));
    m_bUpdating = was;
}

// The parts of a filter that survive when the date, number and attribute handlers build the text
// anew: include or exclude, grouping and the group number. Case is not part of it, so OnAttribute
// passes that separately.
ColumnFilterFrame CColumnFilterDlg::Frame() const
{
    return {m_pFilterType->isChecked(), m_pGroupItems->isChecked(), W(m_pGroupNumber->text())};
}

// Changes the ticks only. The mask text is left alone, so the calling handler has to rewrite it
// itself.
void CColumnFilterDlg::ClearBoxes(std::initializer_list<QCheckBox*> boxes)
{
    for (QCheckBox* box : boxes)
        SetTick(box, false);
}

void CColumnFilterDlg::ClearAttributeBoxes()
{
    for (QCheckBox* box : m_attributes)
        SetTick(box, false);
}

// 1042 is the object name of the mask combo, which the button looks up at each click. If the combo
// is renamed in BuildControls, this number must change too.
void CColumnFilterDlg::BindExpressionButton(bool enabled, int submenu)
{
    m_pExpression->SetTarget(this, submenu, 1042);
    m_pExpression->setEnabled(enabled);
}

bool CColumnFilterDlg::IsGroupOpen(Group group) const
{
    // isHidden tells whether the group itself was hidden. isVisible would also be false for an
    // open group while the dialog is not on screen.
    return !m_groups[group]->isHidden();
}

// At most one group stays open: opening one closes the others, and clicking the open one closes
// it. If the open group adds 60 and the clicked one 90, the dialog grows by 30.
void CColumnFilterDlg::ToggleGroup(Group group)
{
    // Keeps the width and place; the height changes by each group's own.
    int height = this->height();
    // Read before the loop, which changes the very state this is taken from.
    const bool opening = !IsGroupOpen(group);
    for (int g = 0; g < GroupCount; ++g)
    {
        const bool open = g == group ? opening : false;
        // A group already in the wanted state must not have its height added or subtracted a
        // second time.
        if (open == IsGroupOpen(Group(g)))
            continue;
        m_groups[g]->setVisible(open);
        m_groupLabels[g]->setText(Q(open ? m_groupTexts[g] : ClosedText(m_groupTexts[g])));
        height += open ? m_groupHeights[g] : -m_groupHeights[g];
    }
    // Brings the layout's minimum size up to date first; the old, larger minimum could otherwise
    // keep the window from shrinking.
    layout()->activate();
    resize(width(), height);
}

// --------------------------------------------------------------- handlers

void CColumnFilterDlg::OnMaskEdited()
{
    // The change came from SetMaskText, whose caller takes care of the ticks itself.
    if (m_bUpdating)
        return;
    m_bUpdating = true;
    // Typing updates the five prefix ticks; the date, attribute and number boxes keep their state.
    const ColumnFilterTicks ticks = ReadColumnFilterTicks(MaskText());
    SetTick(m_pGroupItems, ticks.group);
    SetTick(m_pFilterType, ticks.include);
    SetTick(m_pCase, ticks.matchCase);
    SetTick(m_pRegExp, ticks.regExp);
    SetTick(m_pWildcards, ticks.wildcards);
    m_bUpdating = false;
}

void CColumnFilterDlg::OnHistoryChosen(int index)
{
    // Compared by text and not by position. For an ordinary entry the combo has already changed
    // its edit, and OnMaskEdited has read the ticks from it.
    if (m_pMask->itemText(index) != Q(m_strClearItem))
        return; // the box shows the chosen text itself
    // Empties the program-wide list at once, so cancelling the dialog does not bring the history
    // back.
    CProgramOptions::GetInstance().m_vecMaskHistory.clear();
    m_pMask->clear();
    m_pMask->addItem(Q(m_strClearItem));
    // m_bUpdating is still false here, so emptying the edit reaches OnMaskEdited and the ticks are
    // read again from the empty text.
    m_pMask->setCurrentIndex(-1);
    m_pMask->setEditText(QString());
}

void CColumnFilterDlg::OnFilterType()
{
    if (m_bUpdating)
        return;
    // clicked arrives after the box has flipped, so isChecked is the new state. This handler and
    // those for case, regular expression, wildcards and grouping edit the present text; the range
    // and attribute handlers replace it.
    SetMaskText(SetColumnFilterInclude(MaskText(), m_pFilterType->isChecked()));
}

void CColumnFilterDlg::OnCase()
{
    if (m_bUpdating)
        return;
    SetMaskText(SetColumnFilterCase(MaskText(), m_pCase->isChecked()));
}

void CColumnFilterDlg::OnRegExp()
{
    if (m_bUpdating)
        return;
    const bool on = m_pRegExp->isChecked();
    SetMaskText(SetColumnFilterRegExp(MaskText(), on));
    // The button offers pieces of the syntax just ticked and is disabled when that syntax is
    // switched off.
    BindExpressionButton(on, findfile::kPopupRegExp);
    if (on)
    {
        // A pattern excludes the other mask kinds, so their ticks go. Case, filter type and
        // grouping can be combined with it and stay.
        ClearBoxes({m_pWildcards, m_pDateFrom, m_pDateTo, m_pNumberFrom, m_pNumberTo});
        ClearAttributeBoxes();
    }
}

void CColumnFilterDlg::OnWildcards()
{
    if (m_bUpdating)
        return;
    const bool on = m_pWildcards->isChecked();
    SetMaskText(SetColumnFilterWildcards(MaskText(), on));
    BindExpressionButton(on, findfile::kPopupWildcards);
    if (on)
    {
        ClearBoxes({m_pRegExp, m_pDateFrom, m_pDateTo, m_pNumberFrom, m_pNumberTo});
        ClearAttributeBoxes();
    }
}

void CColumnFilterDlg::OnGroupItems()
{
    if (m_bUpdating)
        return;
    SetMaskText(SetColumnFilterGroup(MaskText(), m_pGroupItems->isChecked(),
                                     W(m_pGroupNumber->text())));
}

void CColumnFilterDlg::OnGroupNumber()
{
    // Without the group tick the number only waits in its field; OnGroupItems picks it up when the
    // box is ticked.
    if (m_bUpdating || !m_pGroupItems->isChecked())
        return;
    SetMaskText(ReplaceColumnGroupPrefix(MaskText(), W(m_pGroupNumber->text())));
}

void CColumnFilterDlg::OnDateRange()
{
    if (m_bUpdating)
        return;
    // The callers run this only while a date box is ticked, so at least one bound is on. The new
    // text replaces the old mask apart from what Frame carries over, and the ticks it no longer
    // reflects are cleared, case included.
    ClearBoxes({m_pCase, m_pRegExp, m_pWildcards, m_pNumberFrom, m_pNumberTo});
    ClearAttributeBoxes();
    // Fixed formats keep the text independent of the user's locale and padded with zeros: nine in
    // the morning gives 09:00:00.
    const auto bound = [](QCheckBox* box, QDateTimeEdit* date, QDateTimeEdit* time)
    {
        return ColumnDateBound{box->isChecked(),
                               W(date->date().toString(QStringLiteral("yyyy'/'MM'/'dd"))),
                               W(time->time().toString(QStringLiteral("HH':'mm':'ss")))};
    };
    SetMaskText(MakeColumnDateFilter(bound(m_pDateFrom, m_pFromDate, m_pFromTime),
                                     bound(m_pDateTo, m_pToDate, m_pToTime), Frame()));
}

void CColumnFilterDlg::OnNumberRange()
{
    if (m_bUpdating)
        return;
    ClearBoxes({m_pCase, m_pRegExp, m_pWildcards, m_pDateFrom, m_pDateTo});
    ClearAttributeBoxes();
    // The fields are passed as typed, so a bound can be empty or not a number when it arrives
    // there.
    SetMaskText(MakeColumnNumberFilter({m_pNumberFrom->isChecked(), W(m_pNumberFromEdit->text())},
                                       {m_pNumberTo->isChecked(), W(m_pNumberToEdit->text())},
                                       Frame()));
}

void CColumnFilterDlg::OnAttribute()
{
    if (m_bUpdating)
        return;
    // Case is left ticked here, unlike in the range handlers, because the attribute filter takes
    // it as an argument.
    ClearBoxes({m_pRegExp, m_pWildcards, m_pDateFrom, m_pDateTo, m_pNumberFrom, m_pNumberTo});
    ColumnAttributeBoxes boxes{};
    // The array is rebuilt from all the boxes on ticking and unticking alike. With File and Hidden
    // ticked, entries 0 and 5 are true; after the last untick all are false.
    for (size_t i = 0; i < kColumnAttributeBoxes; ++i)
        boxes[i] = m_attributes[i]->isChecked();
    SetMaskText(MakeColumnAttributeFilter(boxes, m_pCase->isChecked(), Frame()));
}

void CColumnFilterDlg::OnOK()
{
    // The only place the dialog writes m_strFilter, so after a cancel it still holds the caller's
    // text.
    m_strFilter = MaskText();
    CProgramOptions::GetInstance().AddMaskToHistory(m_strFilter);
    CDialog::OnOK();
}

// The text is changed on IDOK alone; any other result leaves it as it was.
bool RunColumnFilterDlg(QWidget* parent, WString& text)
{
    CColumnFilterDlg dialog(parent);
    dialog.m_strFilter = text;
    if (dialog.DoModal() != IDOK)
        return false;
    text = dialog.m_strFilter;
    return true;
}
