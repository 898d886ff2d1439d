/*
 * One dialog class serves several table commands that ask for numbers, texts and check marks. A
 * Create function describes the fields, the constructor turns them into rows of controls,
 * OnInitDialog puts in the looked-up texts, and OnOK checks the numbers and stores the results.
 * Results are matched to fields by position, in the order the Create function lists them, so
 * reordering a list there changes what a caller reads.
 */
#include "table/ui/TableNumbersDlg.h"

#include "app/core/AppStringTable.h"
#include "app/ui/AppMessageBox.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

IMPLEMENT_DYNAMIC(CTableNumbersDlg, CDialog)

CTableNumbersDlg::CTableNumbersDlg(QWidget* pParent, const WString& objectName,
                                   const WString& keyBase, const WString& caption,
                                   std::vector<Field> fields, std::vector<TextField> texts,
                                   std::vector<Check> checks)
    : CDialog(pParent), m_keyBase(keyBase), m_caption(caption), m_fields(std::move(fields)),
      m_textFields(std::move(texts)), m_checkFields(std::move(checks))
{
    setObjectName(QString::fromStdU16String(objectName));
    setWindowTitle(QString::fromStdU16String(caption));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // One row counter runs through all three loops, so numbers come first, then texts, then check
    // boxes, in a single grid.
    int line = 0;
    for (const Field& field : m_fields)
    {
        auto* label = new QLabel(QString::fromStdU16String(field.label), this);
        auto* edit = new QLineEdit(QString::number(field.value), this);
        edit->setObjectName(QString::number(field.controlId));
        label->setBuddy(edit);
        // The labels and edits are kept parallel to m_fields: entry i of each belongs to field i,
        // and OnInitDialog and OnOK index them that way. The text and check box lists below follow
        // the same rule.
        m_labels.push_back(label);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        grid->setColumnStretch(1, 1);
        m_edits.push_back(edit);
        ++line;
    }
    for (const TextField& field : m_textFields)
    {
        auto* label = new QLabel(QString::fromStdU16String(field.label), this);
        auto* edit = new QLineEdit(QString::fromStdU16String(field.value), this);
        edit->setObjectName(QString::number(field.controlId));
        label->setBuddy(edit);
        grid->addWidget(label, line, 0);
        grid->addWidget(edit, line, 1);
        m_textLabels.push_back(label);
        m_textEdits.push_back(edit);
        ++line;
    }
    for (const Check& check : m_checkFields)
    {
        auto* box = new QCheckBox(QString::fromStdU16String(check.label), this);
        box->setObjectName(QString::number(check.controlId));
        box->setChecked(check.checked);
        grid->addWidget(box, line, 0, 1, 2);
        m_checkBoxes.push_back(box);
        ++line;
    }
    layout->addLayout(grid);
    AddOkCancelRow(this, layout);
}

// Accepts plain decimal digits with blanks or tabs around them. An empty text, a sign, a decimal
// point or a blank between digits gives false, and value is then left untouched.
bool CTableNumbersDlg::ReadNumber(const WString& text, uint32_t minimum, uint32_t maximum,
                                  uint32_t& value)
{
    const size_t begin = text.find_first_not_of(u" \t");
    if (begin == WString::npos)
        return false;
    // One past the last character that counts: for " 12 " begin is 1 and end is 3. It cannot fail
    // here, as begin has already found such a character.
    const size_t end = text.find_last_not_of(u" \t") + 1;
    uint64_t number = 0;
    for (size_t i = begin; i < end; ++i)
    {
        const WChar c = text[i];
        // The size test comes before the multiplication, so number is at most 4294967295 when it
        // is multiplied and the result at most 42949672959, which 64 bits hold easily. However
        // long the text is, the sum cannot wrap round into the permitted range.
        if (c < u'0' || c > u'9' || number > 0xFFFFFFFFu)
            return false;
        number = number * 10 + uint64_t(c - u'0');
    }
    // Compared in 64 bits, before the cast: an 11-digit number can still get this far and is
    // turned down here. What passes is no greater than maximum, so the cast loses nothing.
    if (number < minimum || number > maximum)
        return false;
    value = uint32_t(number);
    return true;
}

bool CTableNumbersDlg::OnInitDialog()
{
    setWindowTitle(Text(m_keyBase, m_caption));
    findChild<QPushButton*>(QStringLiteral("1"))->setText(Text(m_keyBase + u"_BTN_OK", u"OK"));
    findChild<QPushButton*>(QStringLiteral("2"))
        ->setText(Text(m_keyBase + u"_BTN_CANCEL", u"Cancel"));
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        // An empty key means the label has no text to look up, as with the "+" and "->" of the
        // combine dialog, and is used as it stands.
        QString label = m_fields[i].labelKey.empty()
                             ? QString::fromStdU16String(m_fields[i].label)
                             : Text(m_fields[i].labelKey, m_fields[i].label);
        // Done after the lookup, so a looked-up text can hold the mark too. With a maximum of 12,
        // "Split column (1 - xxx):" becomes "Split column (1 - 12):". The match is case-sensitive,
        // which keeps the capital XXX in "XXX column (1 - xxx):".
        label.replace(QStringLiteral("xxx"), QString::number(m_fields[i].maximum));
        m_labels[i]->setText(label);
    }
    for (size_t i = 0; i < m_textFields.size(); ++i)
        m_textLabels[i]->setText(Text(m_textFields[i].labelKey, m_textFields[i].label));
    for (size_t i = 0; i < m_checkFields.size(); ++i)
        m_checkBoxes[i]->setText(Text(m_checkFields[i].key, m_checkFields[i].label));
    // The first number gets the focus with its text selected, ready to be typed over. A dialog
    // without numbers, such as the row delimiters one, starts in its first text field.
    if (!m_edits.empty())
    {
        m_edits.front()->selectAll();
        m_edits.front()->setFocus(Qt::OtherFocusReason);
    }
    else if (!m_textEdits.empty())
    {
        m_textEdits.front()->selectAll();
        m_textEdits.front()->setFocus(Qt::OtherFocusReason);
    }
    // By the MFC convention, false says that the focus has been set here and must not be moved to
    // the first control.
    return false;
}

void CTableNumbersDlg::OnOK()
{
    // Collected in a local list, so that a field that fails leaves the stored results as they
    // were.
    std::vector<uint32_t> values;
    for (size_t i = 0; i < m_fields.size(); ++i)
    {
        uint32_t value = 0;
        if (!ReadNumber(m_edits[i]->text().toStdU16String(), m_fields[i].minimum,
                        m_fields[i].maximum, value))
        {
            // The range check of a number field: the dialog stays open.
            ShowAppMessageBoxWithHeader(
                AfxGetApp(),
                u"Please enter an integer between " +
                    QString::number(m_fields[i].minimum).toStdU16String() + u" and " +
                    QString::number(m_fields[i].maximum).toStdU16String() + u".",
                MB_OK | MB_ICONEXCLAMATION, 0);
            // Only the first bad field is reported; it is selected for retyping, and later fields
            // are checked on the next OK.
            m_edits[i]->selectAll();
            m_edits[i]->setFocus(Qt::OtherFocusReason);
            return;
        }
        values.push_back(value);
    }
    m_values = std::move(values);
    // Cleared first, so the lists hold one entry per control however often OK runs. Texts are
    // taken exactly as typed, blanks included, and may be empty.
    m_texts.clear();
    for (QLineEdit* edit : m_textEdits)
        m_texts.push_back(edit->text().toStdU16String());
    m_checks.clear();
    for (QCheckBox* box : m_checkBoxes)
        m_checks.push_back(box->isChecked());
    CDialog::OnOK();
}

namespace
{
// Describes a field for a column number. Users count columns from 1 while current counts from 0,
// so with 9 columns a current of 4 is offered as 5.
CTableNumbersDlg::Field ColumnField(int id, const WString& key, const WString& label,
                                    uint32_t maximum, uint32_t current)
{
    CTableNumbersDlg::Field field;
    field.controlId = id;
    field.labelKey = key;
    field.label = label;
    field.minimum = 1;
    // Keeps the range from being empty: a table without columns gives 1 to 1, where a maximum of 0
    // would let no input pass and OK could never succeed.
    field.maximum = std::max<uint32_t>(maximum, 1);
    // Limited by the corrected maximum: with 9 columns, a current of 9 is offered as 9, not 10.
    field.value = std::min(current + 1, field.maximum);
    return field;
}
} // namespace

CTableNumbersDlg* CreateAddNColumnsDlg(QWidget* parent)
{
    CTableNumbersDlg::Field count;
    // Control ids become object names and need to be unique only within one dialog: 1275 is the
    // count here and the RUR column in the date-currency dialog.
    count.controlId = 1275;
    count.labelKey = u"IDD_ADD_N_COLUMNS_STC_COLUMNS_ADD_NUMBER";
    count.label = u"Add columns:";
    count.minimum = 1;
    count.maximum = 100;
    count.value = 1;
    return new CTableNumbersDlg(parent, u"CAddNColumns", u"IDD_ADD_N_COLUMNS", u"Add n columns",
                                {count});
}

// The first number read back is the column, counted from 1 as typed, and the second is the number
// of parts. There is one text, the delimiters, and one check.
CTableNumbersDlg* CreateColumnsSplitDlg(QWidget* parent, uint32_t headerCount, uint32_t current)
{
    const WString base = u"IDD_COLUMNS_SPLIT";
    CTableNumbersDlg::Field parts;
    parts.controlId = 1272;
    parts.labelKey = base + u"_STC_NEW_COLUMNS";
    parts.label = u"to (specify number of new columns > 1):";
    parts.minimum = 1;
    parts.maximum = 20;
    parts.value = 2;
    return new CTableNumbersDlg(
        parent, u"CColumnsSplitDlg", base, u"Split column",
        {ColumnField(1271, base + u"_STC_COLUMN_NUMBER", u"Split column (1 - xxx):", headerCount,
                     current),
         parts},
        {{1273, base + u"_STC_DELIMITERS", u"Delimiters:", u", "}},
        {{1135, base + u"_CHK_WHOLE_STRING", u"whole string (or each symbol)", true}});
}

CTableNumbersDlg* CreateColumnsCombineDlg(QWidget* parent, uint32_t headerCount,
                                          uint32_t current)
{
    const WString base = u"IDD_COLUMNS_COMBINE";
    const WString key = base + u"_STC_COLUMNS_NUMBERS";
    // One more than the existing columns: with 5 columns, 6 is accepted too. The caller must be
    // ready for a number that names no existing column.
    const uint32_t bound = headerCount + 1;
    return new CTableNumbersDlg(
        parent, u"CColumnsCombineDlg", base, u"Combine columns",
        {ColumnField(1264, key, u"Columns (1 - xxx):", bound, current),
         // The "+" and "->" between the numbers have no keys of their own.
         ColumnField(1265, WString(), u"+", bound, current),
         ColumnField(1266, WString(), u"->", bound, current)},
        {{1276, base + u"_STC_COMBINE_DELIMITER", u"Combine delimiter:", u", "}});
}

// Has no number fields, so the check in OnOK has nothing to turn down and any text is accepted,
// even an empty one.
CTableNumbersDlg* CreateEditRowSeparatorsDlg(QWidget* parent, const WString& editText)
{
    const WString base = u"IDD_EDIT_ROW_SEPARATOR";
    return new CTableNumbersDlg(parent, u"CEditRowSeparatorsDlg", base, u"Row Delimiters", {},
                                {{1259, base + u"_STC_ROW_SEPARATORS", u"Row Delimiters:", editText}});
}

CTableNumbersDlg* CreateFillDateCurrencyMapDlg(QWidget* parent, uint32_t headerCount,
                                               uint32_t current)
{
    const WString base = u"IDD_COLUMNS_FILL_DATE_CURRENCY";
    // As in the combine dialog, the number just after the last column is allowed. All five fields
    // start at the same current column.
    const uint32_t bound = headerCount + 1;
    return new CTableNumbersDlg(
        parent, u"CFillDateCurrencyMap", base, u"Fill Date-Currency Map",
        {ColumnField(1278, base + u"_STC_COLUMN_DATE", u"Date column (1 - xxx):", bound, current),
         ColumnField(1272, base + u"_STC_COLUMN_USD", u"USD column (1 - xxx):", bound, current),
         ColumnField(1273, base + u"_STC_COLUMN_EUR", u"EUR column (1 - xxx):", bound, current),
         ColumnField(1275, base + u"_STC_COLUMN_RUR", u"RUR column (1 - xxx):", bound, current),
         ColumnField(1279, base + u"_STC_COLUMN_XXX", u"XXX column (1 - xxx):", bound, current)});
}

// Here the bound is headerCount itself, so while the table has columns, each number accepted names
// an existing one. The numbers come back as date, price, currency.
CTableNumbersDlg* CreateAddCurrencyColumnsDlg(QWidget* parent, uint32_t headerCount,
                                              uint32_t current)
{
    const WString base = u"IDD_COLUMNS_ADD_CURRENCY";
    return new CTableNumbersDlg(
        parent, u"CAddCurrencyColumns", base, u"Add Currency Columns",
        {ColumnField(1278, base + u"_STC_COLUMN_DATE", u"Date column (1 - xxx):", headerCount,
                     current),
         ColumnField(1280, base + u"_STC_COLUMN_PRICE", u"Price column (1 - xxx):", headerCount,
                     current),
         ColumnField(1282, base + u"_STC_COLUMN_CURRENCY", u"Currency column (1 - xxx):",
                     headerCount, current)});
}

// Bounded by the existing columns like the currency dialog; the square column is read back first,
// then the price.
CTableNumbersDlg* CreateAddSquareMetrePriceDlg(QWidget* parent, uint32_t headerCount,
                                               uint32_t current)
{
    const WString base = u"IDD_COLUMNS_ADD_SQ_METR_PRICE";
    return new CTableNumbersDlg(
        parent, u"CAddSquareMetrePriceColumn", base, u"Add Square Metre Price Column",
        {ColumnField(1286, base + u"_STC_COLUMN_SQUARE", u"Square column (1 - xxx):", headerCount,
                     current),
         ColumnField(1280, base + u"_STC_COLUMN_PRICE", u"Price column (1 - xxx):", headerCount,
                     current)});
}
