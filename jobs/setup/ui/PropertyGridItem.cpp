/*
 * Holds the values behind the grid's rows and keeps each one in step with its text form and its
 * bound field. Text reaches an item through the virtual SetValue; the typed items parse it, store
 * the result through SetBool, SetNumber or SetDate, and pass the formatted text to SetValueText.
 * Items form an owned tree that works with or without a grid: once attached, changes that affect a
 * row are also passed on to the grid.
 */
#include "jobs/setup/ui/PropertyGridItem.h"

#include "base/Strings.h"
#include "jobs/setup/ui/PropertyGrid.h"

#include <cstdio>

// The bound field is overwritten with the initial value, so callers normally pass the field's own
// content. The item keeps the bare pointer, so the field must outlive it.
CPropertyGridItem::CPropertyGridItem(const WString& caption, const WString& value, WString* pBind)
    : m_strCaption(caption), m_strValue(value), m_pBind(pBind)
{
    if (m_pBind)
        *m_pBind = value;
}

CPropertyGridItem::~CPropertyGridItem() = default;

// The item must come from new and have no other owner, since a unique_ptr takes it over here.
CPropertyGridItem* CPropertyGridItem::AddChildItem(CPropertyGridItem* pItem)
{
    pItem->m_pParent = this;
    m_childs.emplace_back(pItem);
    if (m_pGrid)
    {
        pItem->Attach(m_pGrid);
        m_pGrid->InvalidateView();
    }
    return pItem;
}

// Goes down the whole subtree, because children may have been added before their parent had a
// grid.
void CPropertyGridItem::Attach(CPropertyGrid* pGrid)
{
    m_pGrid = pGrid;
    for (const auto& child : m_childs)
        child->Attach(pGrid);
}

void CPropertyGridItem::Expand()
{
    m_bExpanded = true;
    if (m_pGrid)
        m_pGrid->ShowRowExpanded(this);
}

void CPropertyGridItem::Collapse()
{
    m_bExpanded = false;
    if (m_pGrid)
        m_pGrid->ShowRowExpanded(this);
}

void CPropertyGridItem::SetCaption(const WString& caption)
{
    m_strCaption = caption;
    Redraw();
}

void CPropertyGridItem::SetValue(const WString& value)
{
    m_strValue = value;
    if (m_pBind)
        *m_pBind = value;
    Redraw();
}

// Leaves m_pBind alone: the typed items write their own bound field and use this only for the
// text.
void CPropertyGridItem::SetValueText(const WString& text)
{
    m_strValue = text;
    Redraw();
}

void CPropertyGridItem::SetFlags(UINT flags)
{
    m_nFlags = flags;
    Redraw();
}

void CPropertyGridItem::SetReadOnly(bool bReadOnly)
{
    m_bReadOnly = bReadOnly;
    Redraw();
}

bool CPropertyGridItem::HasDropDown() const
{
    return !m_constraints.empty() || (m_nFlags & PGI_HAS_COMBO_BUTTON) != 0;
}

bool CPropertyGridItem::IsEditable() const
{
    // Read-only overrides the flags; otherwise a browse button alone is enough to count as
    // editable.
    return !m_bReadOnly &&
           (m_nFlags & (PGI_HAS_EDIT | PGI_HAS_COMBO_BUTTON | PGI_HAS_BROWSE_BUTTON)) != 0;
}

void CPropertyGridItem::SetIconIndex(int nIndex)
{
    m_nIconIndex = nIndex;
    Redraw();
}

void CPropertyGridItem::Redraw()
{
    if (m_pGrid)
        m_pGrid->ShowRow(this);
}

// ------------------------------------------------------------ check

CPropertyGridItemBool::CPropertyGridItemBool(const WString& caption, bool value, int32_t* pBind)
    : CPropertyGridItem(caption), m_pBindBool(pBind), m_bValue(value)
{
    // The base constructor got only the caption, so this call fills in the text and the bound
    // field.
    SetBool(value);
}

void CPropertyGridItemBool::SetBool(bool value)
{
    m_bValue = value;
    if (m_pBindBool)
        *m_pBindBool = value ? 1 : 0;
    SetValueText(value ? u"True" : u"False");
}

// Case is ignored, so "true" stores 1; any other text matches neither branch and changes nothing.
void CPropertyGridItemBool::SetValue(const WString& value)
{
    if (CompareNoCase(value, u"True") == 0)
        SetBool(true);
    else if (CompareNoCase(value, u"False") == 0)
        SetBool(false);
}

// ------------------------------------------------------------ number

CPropertyGridItemNumber::CPropertyGridItemNumber(const WString& caption, uint64_t value,
                                                 uint64_t* pBind)
    : CPropertyGridItem(caption), m_pBindNumber(pBind), m_nValue(value)
{
    SetNumber(value);
}

bool CPropertyGridItemNumber::ParseNumber(const WString& text, uint64_t& value)
{
    if (text.empty())
        return false;
    uint64_t result = 0;
    bool saturated = false;
    // The loop runs on after saturation so that a later non-digit still rejects the text.
    for (WChar c : text)
    {
        if (c < u'0' || c > u'9')
            return false;
        const uint64_t digit = uint64_t(c - u'0');
        // Tests before multiplying, so the sum cannot wrap. With result 1844674407370955161, digit
        // 5 gives exactly 2^64-1 and passes, while digit 6 lowers the bound to 1844674407370955160
        // and saturates.
        if (result > (~uint64_t(0) - digit) / 10)
            saturated = true;
        else
            result = result * 10 + digit;
    }
    value = saturated ? ~uint64_t(0) : result;
    return true;
}

void CPropertyGridItemNumber::SetNumber(uint64_t value)
{
    m_nValue = value;
    if (m_pBindNumber)
        *m_pBindNumber = value;
    SetValueText(value == ~uint64_t(0) && !m_strNoLimit.empty() ? m_strNoLimit
                                                                : UInt64ToStr(value));
}

void CPropertyGridItemNumber::SetNoLimitText(const WString& text)
{
    m_strNoLimit = text;
    // Setting the same number again refreshes the text, and also rewrites the bound field from
    // m_nValue.
    SetNumber(m_nValue);
}

void CPropertyGridItemNumber::SetValue(const WString& value)
{
    uint64_t number = 0;
    // An empty text means no limit only once a no-limit text is set; without one, ParseNumber
    // rejects it and the number stays.
    if (!m_strNoLimit.empty() && (value.empty() || value == m_strNoLimit))
        SetNumber(~uint64_t(0));
    else if (ParseNumber(value, number))
        SetNumber(number);
}

// ------------------------------------------------------------ date

CPropertyGridItemDate::CPropertyGridItemDate(const WString& caption, const FilterDate& value,
                                             FilterDate* pBind)
    : CPropertyGridItem(caption), m_pBindDate(pBind), m_date(value)
{
    SetDate(value);
}

WString CPropertyGridItemDate::FormatDate(const FilterDate& date)
{
    SYSTEMTIME st;
    if (!date.ToSystemTime(st))
        return WString();
    // Six WORDs of at most five digits and five separators make 35 characters, well within the
    // buffer.
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(st.wYear),
                  unsigned(st.wMonth), unsigned(st.wDay), unsigned(st.wHour), unsigned(st.wMinute),
                  unsigned(st.wSecond));
    return AsciiToWide(text);
}

bool CPropertyGridItemDate::ParseDate(const WString& text, FilterDate& date)
{
    // "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss", digits where digits go.
    static const char kPattern[] = "dddd-dd-dd dd:dd:dd";
    if (text.size() != 10 && text.size() != 19)
        return false;
    int fields[6] = {0, 0, 0, 0, 0, 0};
    int field = 0;
    // Digits build up the current field and each matching separator moves to the next:
    // "2024-03-05" gives 2024, 3, 5. A ten-character text ends before the time part, whose fields
    // stay 0, which is midnight.
    for (size_t i = 0; i < text.size(); ++i)
    {
        const WChar c = text[i];
        if (kPattern[i] == 'd')
        {
            if (c < u'0' || c > u'9')
                return false;
            fields[field] = fields[field] * 10 + (c - u'0');
        }
        else if (c != WChar(kPattern[i]))
            return false;
        else
            ++field;
    }
    SYSTEMTIME st{};
    st.wYear = WORD(fields[0]);
    st.wMonth = WORD(fields[1]);
    st.wDay = WORD(fields[2]);
    st.wHour = WORD(fields[3]);
    st.wMinute = WORD(fields[4]);
    st.wSecond = WORD(fields[5]);
    const FilterDate parsed = FilterDate::FromSystemTime(st);
    // The loop checks only the shape; whether the date is valid is FromSystemTime's answer. The
    // caller's date is untouched on failure.
    if (!parsed.m_bValid)
        return false;
    date = parsed;
    return true;
}

void CPropertyGridItemDate::SetDate(const FilterDate& value)
{
    m_date = value;
    if (m_pBindDate)
        *m_pBindDate = value;
    SetValueText(FormatDate(value));
}

// An empty text fails the length check, so it does not clear the date; SetDate with an invalid
// date shows an empty value.
void CPropertyGridItemDate::SetValue(const WString& value)
{
    FilterDate date;
    if (ParseDate(value, date))
        SetDate(date);
}
