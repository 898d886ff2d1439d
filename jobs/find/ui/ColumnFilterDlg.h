// CColumnFilterDlg: edits the filter text of one list column (the table
// view's, the find dialog's results and the file panels' filter bars). The
// tick boxes, date pickers, attribute boxes and number fields rewrite the
// text in the mask box at once; typing in the mask box sets the ticks from
// its prefixes (table/ColumnFilterText.h holds the rules). On OK the text
// goes to m_strFilter and into the settings' mask history.
#pragma once

#include "platform/ui/Dialog.h"
#include "table/ColumnFilterText.h"

#include <array>

class CExpressionSelectButton;
class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;
class XTPErrComboBox;

class CColumnFilterDlg : public CDialog
{
public:
    static constexpr UINT IDD = 198;
    enum Group
    {
        DateGroup,
        AttributeGroup,
        NumberGroup,
        GroupCount
    };

    explicit CColumnFilterDlg(QWidget* pParent = nullptr);
    ~CColumnFilterDlg() override;

    // In: the column's filter text; out, after OK: the new one.
    WString m_strFilter;

    // The height a group adds to the dialog when opened.
    int GetGroupHeight(Group group) const { return m_groupHeights[group]; }
    bool IsGroupOpen(Group group) const;
    void ToggleGroup(Group group);

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void BuildControls();
    void TranslateTexts();
    void FillHistory();
    WString MaskText() const;
    void SetMaskText(const WString& text);
    ColumnFilterFrame Frame() const;
    void ClearBoxes(std::initializer_list<QCheckBox*> boxes);
    void ClearAttributeBoxes();
    void BindExpressionButton(bool enabled, int submenu);

    void OnMaskEdited();
    void OnHistoryChosen(int index);
    void OnFilterType();
    void OnCase();
    void OnRegExp();
    void OnWildcards();
    void OnGroupItems();
    void OnGroupNumber();
    void OnDateRange();
    void OnNumberRange();
    void OnAttribute();

    QCheckBox* m_pFilterType = nullptr;
    QCheckBox* m_pCase = nullptr;
    QCheckBox* m_pRegExp = nullptr;
    QCheckBox* m_pWildcards = nullptr;
    QCheckBox* m_pGroupItems = nullptr;
    QLineEdit* m_pGroupNumber = nullptr;
    XTPErrComboBox* m_pMask = nullptr;
    CExpressionSelectButton* m_pExpression = nullptr;
    QCheckBox* m_pDateFrom = nullptr;
    QCheckBox* m_pDateTo = nullptr;
    QDateTimeEdit* m_pFromDate = nullptr;
    QDateTimeEdit* m_pFromTime = nullptr;
    QDateTimeEdit* m_pToDate = nullptr;
    QDateTimeEdit* m_pToTime = nullptr;
    std::array<QCheckBox*, kColumnAttributeBoxes> m_attributes{};
    QCheckBox* m_pNumberFrom = nullptr;
    QCheckBox* m_pNumberTo = nullptr;
    QLineEdit* m_pNumberFromEdit = nullptr;
    QLineEdit* m_pNumberToEdit = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;

    std::array<QPushButton*, GroupCount> m_groupLabels{};
    std::array<QWidget*, GroupCount> m_groups{};
    std::array<int, GroupCount> m_groupHeights{};
    std::array<WString, GroupCount> m_groupTexts;
    WString m_strClearItem;
    // Set while a handler rewrites the mask text: the handlers that
    // rewrite triggers return at once.
    bool m_bUpdating = false;
};

// The program's column filter prompt over one filter text: true on OK, the
// text then replaced by the dialog's.
bool RunColumnFilterDlg(QWidget* parent, WString& text);
