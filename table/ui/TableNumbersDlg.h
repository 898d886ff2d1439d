// The small dialogs of the table tools that ask for numbers (how many
// columns to add, which columns hold dates, rates or prices): one edit per
// field with its label, OK and Cancel. Texts come from the string table by
// the dialog's keys, the resource texts being the defaults; "xxx" in a
// label becomes the field's upper bound. A number outside its range keeps
// the dialog open with a message.
#pragma once

#include "platform/WinTypes.h"
#include "platform/ui/Dialog.h"

#include <cstdint>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;

class CTableNumbersDlg : public CDialog
{
    DECLARE_DYNAMIC(CTableNumbersDlg)
public:
    struct Field
    {
        int controlId = 0;
        WString labelKey;
        WString label;
        uint32_t minimum = 1;
        uint32_t maximum = 1;
        uint32_t value = 1;
    };
    // A free text field (delimiters) below the numbers, and a tick box.
    struct TextField
    {
        int controlId = 0;
        WString labelKey;
        WString label;
        WString value;
    };
    struct Check
    {
        int controlId = 0;
        WString key;
        WString label;
        bool checked = false;
    };
    // keyBase: the caption's key; the buttons' keys are keyBase + "_BTN_OK"
    // and keyBase + "_BTN_CANCEL".
    CTableNumbersDlg(QWidget* pParent, const WString& objectName, const WString& keyBase,
                     const WString& caption, std::vector<Field> fields,
                     std::vector<TextField> texts = {}, std::vector<Check> checks = {});

    // After IDOK: the numbers in field order.
    std::vector<uint32_t> m_values;
    std::vector<WString> m_texts;
    std::vector<bool> m_checks;
    QLineEdit* GetEdit(size_t field) const { return m_edits.at(field); }

    // A typed text as a number within [minimum, maximum]; false otherwise
    // (blank, not digits, out of range or too long).
    static bool ReadNumber(const WString& text, uint32_t minimum, uint32_t maximum,
                           uint32_t& value);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    WString m_keyBase;
    WString m_caption;
    std::vector<Field> m_fields;
    std::vector<QLineEdit*> m_edits;
    std::vector<QLabel*> m_labels;
    std::vector<TextField> m_textFields;
    std::vector<QLineEdit*> m_textEdits;
    std::vector<QLabel*> m_textLabels;
    std::vector<Check> m_checkFields;
    std::vector<QCheckBox*> m_checkBoxes;
};

// "Add n columns": how many columns, 1 to 100.
CTableNumbersDlg* CreateAddNColumnsDlg(QWidget* parent);
// "Split column": the column (1 to the header count), how many new columns
// (1 to 20), the delimiters and "whole string".
CTableNumbersDlg* CreateColumnsSplitDlg(QWidget* parent, uint32_t headerCount, uint32_t current);
// "Combine columns": first, second and target column (1 to the header
// count + 1) and the delimiter.
CTableNumbersDlg* CreateColumnsCombineDlg(QWidget* parent, uint32_t headerCount,
                                          uint32_t current);
// "Row Delimiters": the delimiter text, a tab shown as "\t".
CTableNumbersDlg* CreateEditRowSeparatorsDlg(QWidget* parent, const WString& editText);
// "Fill Date-Currency Map": the date, USD, EUR, RUR and other columns.
CTableNumbersDlg* CreateFillDateCurrencyMapDlg(QWidget* parent, uint32_t headerCount,
                                               uint32_t current);
// "Add Currency Columns": the date, price and currency columns.
CTableNumbersDlg* CreateAddCurrencyColumnsDlg(QWidget* parent, uint32_t headerCount,
                                              uint32_t current);
// "Add Square Metre Price Column": the square and price columns.
CTableNumbersDlg* CreateAddSquareMetrePriceDlg(QWidget* parent, uint32_t headerCount,
                                               uint32_t current);
