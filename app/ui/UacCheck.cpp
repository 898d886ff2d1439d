/*
 * Builds a dialog of four question-and-answer rows and fills it when it is initialised. The
 * constructor lays out the labels and the OK button; OnInitDialog looks up the title and button
 * texts, then calls the answer source once and writes its result into the rows. A source given
 * through SetAnswerSource therefore has to be set before the dialog is initialised.
 */
#include "app/ui/UacCheck.h"

#include "app/core/AppStringTable.h"
#include "platform/Privileges.h"
#include "platform/Utf8.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CUacCheck, CDialog)

namespace
{
UacAnswers AskTheSystem()
{
    UacAnswers a;
    a.rawVolumes = CanReadRawDevices();
    a.canAdminister = UserCanAdminister();
    a.user = Utf8ToWide(CurrentUserText());
    // The separator goes before each name except the first, when the text is still empty: "adm"
    // and "sudo" give "adm, sudo".
    for (const std::string& group : CurrentGroupNames())
        a.groups += (a.groups.empty() ? u"" : u", ") + Utf8ToWide(group);
    return a;
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}
} // namespace

CUacCheck::CUacCheck(QWidget* pParent) : CDialog(pParent), m_answers(&AskTheSystem)
{
    setObjectName(QStringLiteral("CUacCheck"));
    setWindowTitle(QStringLiteral("Privileges"));
    setWindowIcon(QApplication::windowIcon());
    auto* grid = new QGridLayout(this);
    const char* const labels[] = {"Raw volumes can be read (root or CAP_DAC_READ_SEARCH):",
                                  "The user may administer this computer (root, sudo, wheel):",
                                  "User:", "Groups:"};
    // The count 4 is shared by labels, m_pAnswer and the OK button's grid row, so a further row
    // means changing them together.
    for (int i = 0; i < 4; ++i)
    {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), i, 0,
                        Qt::AlignLeft | Qt::AlignTop);
        m_pAnswer[i] = new QLabel(this);
        // The rows are named "1299" to "1302" from top to bottom, which lets findChild reach them.
        m_pAnswer[i]->setObjectName(QString::number(1299 + i));
        m_pAnswer[i]->setMinimumWidth(60);
        m_pAnswer[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(m_pAnswer[i], i, 1);
    }
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool CUacCheck::OnInitDialog()
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    setWindowTitle(QString::fromStdU16String(
        strings.GetStringDef(u"IDD_UAC_CHECK", windowTitle().toStdU16String())));
    // No member holds the button, so it is found by the object name the constructor gave it.
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1")))
        ok->setText(QString::fromStdU16String(
            strings.GetStringDef(u"IDD_UAC_CHECK_BTN_OK", ok->text().toStdU16String())));
    // Calling an empty std::function would throw; the default answers show "No" twice and two
    // blank texts instead.
    const UacAnswers a = m_answers ? m_answers() : UacAnswers();
    m_pAnswer[0]->setText(YesNo(a.rawVolumes));
    m_pAnswer[1]->setText(YesNo(a.canAdminister));
    m_pAnswer[2]->setText(QString::fromStdU16String(a.user));
    m_pAnswer[3]->setText(QString::fromStdU16String(a.groups));
    // The answers came after the first layout: the dialog grows to show them whole.
    adjustSize();
    return true;
}
