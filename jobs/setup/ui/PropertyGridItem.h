// The items of a property grid (CPropertyGrid): a category heading or one
// value with a caption, each edit written at once into the variable the item
// is bound to.
//
// An item is made with its caption, its value and the address of the field
// it edits, then handed to a category (or another item), which owns it:
//
//   CPropertyGridItem* cat = grid.AddCategory(u"Filter");
//   cat->AddChildItem(new CPropertyGridItemBool(u"Exclude Hidden", flag != 0, &flag));
//   CPropertyGridItem* item = cat->AddChildItem(new CPropertyGridItem(u"Mask", mask, &mask));
//   item->GetConstraints() = {u"*.txt", u"*.doc"};   // a drop-down...
//   item->SetConstraintEdit(true);                   // ...that also takes typed text
//   cat->Expand();
//
// Kinds: text (free, with a drop-down limited to its choices or not, or
// read-only), check (a BOOL field), unsigned 64-bit number, date-time
// (0100-01-01 to 9999-12-31 23:59:59), and paths with a browse button
// (CPropertyGridCustomItem). SetValue takes the value's text form; a text a
// typed item cannot take leaves it unchanged.
#pragma once

#include "kestrin/walk/CFileFilterInfo.h"
#include "platform/WinTypes.h"

#include <memory>
#include <vector>

class CPropertyGrid;
class QTreeWidgetItem;

// Item flags: an edit field, a browse ("...") button, a drop-down button.
constexpr UINT PGI_HAS_EDIT = 1;
constexpr UINT PGI_HAS_BROWSE_BUTTON = 2;
constexpr UINT PGI_HAS_COMBO_BUTTON = 4;

class CPropertyGridItem
{
public:
    enum class Kind
    {
        Category,
        Text,
        Bool,
        Number,
        Date,
    };

    // A text item; pBind (may be null) is kept equal to the value.
    explicit CPropertyGridItem(const WString& caption, const WString& value = WString(),
                               WString* pBind = nullptr);
    virtual ~CPropertyGridItem();
    CPropertyGridItem(const CPropertyGridItem&) = delete;
    CPropertyGridItem& operator=(const CPropertyGridItem&) = delete;

    virtual Kind GetKind() const { return Kind::Text; }
    bool IsCategory() const { return GetKind() == Kind::Category; }

    // Takes ownership; answers the item.
    CPropertyGridItem* AddChildItem(CPropertyGridItem* pItem);
    const std::vector<std::unique_ptr<CPropertyGridItem>>& GetChilds() const { return m_childs; }
    bool HasChilds() const { return !m_childs.empty(); }
    CPropertyGridItem* GetParentItem() const { return m_pParent; }
    CPropertyGrid* GetGrid() const { return m_pGrid; }

    void Expand();
    void Collapse();
    bool IsExpanded() const { return m_bExpanded; }

    const WString& GetCaption() const { return m_strCaption; }
    void SetCaption(const WString& caption);
    const WString& GetDescription() const { return m_strDescription; }
    void SetDescription(const WString& description) { m_strDescription = description; }

    // The value's text form.
    virtual WString GetValue() const { return m_strValue; }
    // Sets the value and the bound field; the grid shows it at once.
    virtual void SetValue(const WString& value);

    UINT GetFlags() const { return m_nFlags; }
    void SetFlags(UINT flags);
    bool GetReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool bReadOnly = true);

    // The drop-down's choices, in order. Without constraint edit only they
    // can be chosen; with it typed text is taken too.
    std::vector<WString>& GetConstraints() { return m_constraints; }
    const std::vector<WString>& GetConstraints() const { return m_constraints; }
    void SetConstraintEdit(bool bEdit = true) { m_bConstraintEdit = bEdit; }
    bool GetConstraintEdit() const { return m_bConstraintEdit; }
    // A drop-down shows when the item has choices or the combo flag.
    bool HasDropDown() const;
    // Whether the user may change the value in place.
    virtual bool IsEditable() const;

    // The index of the item's picture in the grid's image manager, -1 none.
    void SetIconIndex(int nIndex);
    int GetIconIndex() const { return m_nIconIndex; }

    void SetItemData(uintptr_t data) { m_data = data; }
    uintptr_t GetItemData() const { return m_data; }

    // The browse button was pressed; the base does nothing.
    virtual void OnInplaceButtonDown() {}

protected:
    // Text form of the value for display (and GetValue of typed items).
    void SetValueText(const WString& text);
    const WString& GetValueText() const { return m_strValue; }

private:
    friend class CPropertyGrid;
    void Attach(CPropertyGrid* pGrid);
    // The grid shows the item again.
    void Redraw();

    WString m_strCaption;
    WString m_strDescription;
    WString m_strValue;
    WString* m_pBind = nullptr;
    UINT m_nFlags = PGI_HAS_EDIT;
    bool m_bReadOnly = false;
    bool m_bConstraintEdit = false;
    bool m_bExpanded = false;
    int m_nIconIndex = -1;
    uintptr_t m_data = 0;
    std::vector<WString> m_constraints;
    std::vector<std::unique_ptr<CPropertyGridItem>> m_childs;
    CPropertyGridItem* m_pParent = nullptr;
    CPropertyGrid* m_pGrid = nullptr;
    // The row that shows the item, while the grid shows it.
    QTreeWidgetItem* m_pRow = nullptr;
};

// A heading that groups items; it has no value.
class CPropertyGridItemCategory : public CPropertyGridItem
{
public:
    explicit CPropertyGridItemCategory(const WString& caption) : CPropertyGridItem(caption) {}
    Kind GetKind() const override { return Kind::Category; }
    bool IsEditable() const override { return false; }
};

// A check bound to a BOOL field (any non-zero value reads as checked);
// its text form is "True" or "False".
class CPropertyGridItemBool : public CPropertyGridItem
{
public:
    CPropertyGridItemBool(const WString& caption, bool value, int32_t* pBind = nullptr);
    Kind GetKind() const override { return Kind::Bool; }
    void SetValue(const WString& value) override;
    void SetBool(bool value);
    bool GetBool() const { return m_bValue; }

private:
    int32_t* m_pBindBool;
    bool m_bValue;
};

// An unsigned 64-bit number. Text of decimal digits only; a number above
// 2^64-1 reads as 2^64-1.
class CPropertyGridItemNumber : public CPropertyGridItem
{
public:
    CPropertyGridItemNumber(const WString& caption, uint64_t value, uint64_t* pBind = nullptr);
    Kind GetKind() const override { return Kind::Number; }
    void SetValue(const WString& value) override;
    void SetNumber(uint64_t value);
    uint64_t GetNumber() const { return m_nValue; }
    // The largest value stands for no limit: it shows as this text, and
    // that text or an empty one gives it back.
    void SetNoLimitText(const WString& text);

    // The value of a text of decimal digits, saturated; false for any other text.
    static bool ParseNumber(const WString& text, uint64_t& value);

private:
    uint64_t* m_pBindNumber;
    uint64_t m_nValue;
    WString m_strNoLimit;
};

// A date and time of day, 0100-01-01 00:00:00 to 9999-12-31 23:59:59, in
// the text form "yyyy-MM-dd HH:mm:ss" (the date alone is taken too, at
// midnight). An invalid date shows empty.
class CPropertyGridItemDate : public CPropertyGridItem
{
public:
    CPropertyGridItemDate(const WString& caption, const FilterDate& value,
                          FilterDate* pBind = nullptr);
    Kind GetKind() const override { return Kind::Date; }
    void SetValue(const WString& value) override;
    void SetDate(const FilterDate& value);
    const FilterDate& GetDate() const { return m_date; }

    static WString FormatDate(const FilterDate& date);
    static bool ParseDate(const WString& text, FilterDate& date);

private:
    FilterDate* m_pBindDate;
    FilterDate m_date;
};
