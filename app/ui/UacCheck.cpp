#include "app/ui/UacCheck.h"

#include "app/core/AppStringTable.h"
#include "base/SystemProbes.h"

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
    a.inAdminGroup = UserBelongsToAdministrators();
    a.runAsAdmin = ProcessRunsAsAdministrator();
    a.elevated = ProcessIsElevated();
    a.integrityRid = GetIntegrityLevelRid();
    return a;
}

QString TrueFalse(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}
} // namespace

WString IntegrityLevelText(uint32_t rid)
{
    switch (rid)
    {
    case 0:
        return u"Untrusted";
    case 0x1000:
        return u"Low";
    case 0x2000:
        return u"Medium";
    case 0x3000:
        return u"High";
    case 0x4000:
        return u"System";
    default:
        return u"Unknown";
    }
}

CUacCheck::CUacCheck(QWidget* pParent) : CDialog(pParent), m_answers(&AskTheSystem)
{
    setObjectName(QStringLiteral("CUacCheck"));
    setWindowTitle(QStringLiteral("UAC Check"));
    setWindowIcon(QApplication::windowIcon());
    auto* grid = new QGridLayout(this);
    const char* const labels[] = {
        "IsUserInAdminGroup:", "IsRunAsAdmin:", "IsProcessElevated:", "Integrity Level:"};
    for (int i = 0; i < 4; ++i)
    {
        grid->addWidget(new QLabel(QString::fromLatin1(labels[i]), this), i, 0);
        m_pAnswer[i] = new QLabel(this);
        m_pAnswer[i]->setObjectName(QString::number(1299 + i));
        m_pAnswer[i]->setMinimumWidth(60);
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
    if (auto* ok = findChild<QPushButton*>(QStringLiteral("1")))
        ok->setText(QString::fromStdU16String(
            strings.GetStringDef(u"IDD_UAC_CHECK_BTN_OK", ok->text().toStdU16String())));
    const UacAnswers a = m_answers ? m_answers() : UacAnswers();
    m_pAnswer[0]->setText(TrueFalse(a.inAdminGroup));
    m_pAnswer[1]->setText(TrueFalse(a.runAsAdmin));
    m_pAnswer[2]->setText(TrueFalse(a.elevated));
    m_pAnswer[3]->setText(QString::fromStdU16String(IntegrityLevelText(a.integrityRid)));
    return true;
}
