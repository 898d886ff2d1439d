/*
 * Asks for a line number and returns it through m_nLine. OnInitDialog shows m_nLine and m_nLines,
 * so both must be set before the dialog runs; OnOK passes the edit's text through ParseGoToLine,
 * which turns any text into a usable line.
 */
#include "mainframe/ui/GoToLineDlg.h"

#include "app/core/AppStringTable.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/DialogButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

IMPLEMENT_DYNAMIC(CGoToLineDlg, CDialog)

uint64_t ParseGoToLine(const WString& text, uint64_t lines)
{
    size_t begin = text.find_first_not_of(u" \t");
    size_t end = text.find_last_not_of(u" \t");
    uint64_t value = 0;
    if (begin != WString::npos)
    {
        constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
        for (size_t i = begin; i <= end; ++i)
        {
            const char16_t c = text[i];
            if (c < u'0' || c > u'9')
            {
                value = 0;
                break;
            }
            // The test before the multiplication keeps it from wrapping. With 2^64 - 1 =
            // 18446744073709551615, the value 1844674407370955161 still takes a 5 but not a 6.
            // Once at the largest number, the value stays there for all further digits.
            const uint64_t digit = uint64_t(c - u'0');
            // Past the largest number the line is the last one anyway.
            value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
        }
    }
    if (value > lines)
        value = lines;
    // Raising comes after capping, so the answer is 1 even when `lines` is 0.
    return value == 0 ? 1 : value;
}

CGoToLineDlg::CGoToLineDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CGoToLineDlg"));
    setWindowTitle(QStringLiteral("Go To Line"));
    auto* layout = new QVBoxLayout(this);
    m_pLabel = new QLabel(QStringLiteral("&Line number (1 - xxx):"), this);
    m_pLabel->setObjectName(QStringLiteral("1165"));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("1164"));
    // Typing takes digits only; pasted text is read as OK says.
    m_pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pEdit));
    m_pLabel->setBuddy(m_pEdit);
    layout->addWidget(m_pLabel);
    layout->addWidget(m_pEdit);
    AddOkCancelRow(this, layout);
}

bool CGoToLineDlg::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_GOTO_LINE", u"Go To Line"));
    findChild<QPushButton*>(QStringLiteral("1"))->setText(Text(u"IDD_GOTO_LINE_BTN_OK", u"OK"));
    findChild<QPushButton*>(QStringLiteral("2"))
        ->setText(Text(u"IDD_GOTO_LINE_BTN_CANCEL", u"Cancel"));
    QString label = Text(u"IDD_GOTO_LINE_STC_LINE_NUMBER", u"&Line number (1 - xxx):");
    // The count replaces the "xxx" in the translated text too, so a translation has to keep that
    // mark to show it.
    label.replace(QStringLiteral("xxx"), QString::number(m_nLines));
    m_pLabel->setText(label);
    m_pEdit->setText(QString::number(m_nLine));
    // With the old number selected, the first digit typed replaces it.
    m_pEdit->selectAll();
    m_pEdit->setFocus(Qt::OtherFocusReason);
    return false;
}

void CGoToLineDlg::OnOK()
{
    // The line is stored before the base class handles OK, so the caller finds it when the dialog
    // returns.
    m_nLine = ParseGoToLine(m_pEdit->text().toStdU16String(), m_nLines);
    CDialog::OnOK();
}
