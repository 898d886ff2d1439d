/*
 * Implements two yes/no question panes that start hidden inside their parent. The shared base
 * builds the label and buttons, routes clicks and Esc to OnYes and OnNo, and loads the texts. Each
 * derived constructor calls Translate, which keeps the message template that SetFileSize or
 * SetFilePath fills in later. An answer hides the pane and focuses the owner before telling it, by
 * a direct call for the big-file question and by a message for the reload one.
 */
#include "viewers/ui/DisplayMessagePanes.h"

#include "app/core/AppStringTable.h"
#include "base/Strings.h"
#include "platform/ui/Wnd.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

namespace
{
WString ReplaceEvery(WString text, const WString& what, const WString& with)
{
    // An empty search text matches at every position, so the loop would never end.
    if (what.empty())
        return text;
    // The search resumes after the inserted text, so a path that itself contains "%s" is inserted
    // once and not expanded again.
    for (size_t at = text.find(what); at != WString::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}
} // namespace

CDisplayMessagePane::CDisplayMessagePane(QWidget* parent, const char* objectName) : QFrame(parent)
{
    setObjectName(QString::fromLatin1(objectName));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(true);
    auto* layout = new QGridLayout(this);
    m_pLabel = new QLabel(this);
    m_pLabel->setObjectName(QStringLiteral("message"));
    m_pLabel->setWordWrap(true);
    m_pYes = new QPushButton(this);
    m_pYes->setObjectName(QStringLiteral("yes"));
    m_pNo = new QPushButton(this);
    m_pNo->setObjectName(QStringLiteral("no"));
    // The label stretches with the pane; the buttons keep their place.
    layout->addWidget(m_pLabel, 0, 0, 1, 3);
    // Row 1 stays free between message and buttons; the reload pane puts its check box there.
    layout->addWidget(m_pYes, 2, 0);
    layout->addWidget(m_pNo, 2, 1);
    layout->setColumnStretch(2, 1);
    // The empty row 3 takes the spare height, which keeps the rows above it together at the top.
    layout->setRowStretch(3, 1);
    connect(m_pYes, &QPushButton::clicked, this, [this] { OnYes(); });
    connect(m_pNo, &QPushButton::clicked, this, [this] { OnNo(); });
    hide();
}

bool CDisplayMessagePane::event(QEvent* e)
{
    // Esc belongs to the pane, not to a window-wide key of the same name.
    if (e->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
    {
        // Accepting the override makes Qt deliver Esc as an ordinary key press, which
        // keyPressEvent then answers as No.
        e->accept();
        return true;
    }
    return QFrame::event(e);
}

void CDisplayMessagePane::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape)
    {
        OnNo();
        return;
    }
    QFrame::keyPressEvent(e);
}

void CDisplayMessagePane::HideAndFocusOwner()
{
    hide();
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->SetFocus();
}

void CDisplayMessagePane::Translate(const WChar* messageKey, const WChar* yesKey,
                                    const WChar* noKey, const WString& message)
{
    auto& strings = CAppStringTable::GetInstance();
    // The template keeps its placeholder, so the setters can be called repeatedly; each call
    // starts from it and not from the label's current text.
    m_template = strings.GetStringDef(messageKey, message);
    m_pLabel->setText(QString::fromStdU16String(m_template));
    m_pYes->setText(QString::fromStdU16String(strings.GetStringDef(yesKey, u"Yes")));
    m_pNo->setText(QString::fromStdU16String(strings.GetStringDef(noKey, u"No")));
}

CDisplayBigFileMessage::CDisplayBigFileMessage(QWidget* parent)
    : CDisplayMessagePane(parent, "CDisplayBigFileMessage")
{
    Translate(u"IDD_DISPLAYBIGFILEMESSAGE_STC_MESSAGE", u"IDD_DISPLAYBIGFILEMESSAGE_STC_YES",
              u"IDD_DISPLAYBIGFILEMESSAGE_STC_NO",
              u"File size is 111111. Do you really want to try to open the file?");
}

void CDisplayBigFileMessage::SetFileSize(uint64_t size)
{
    // The digits 111111 are the placeholder, so a translated message must contain exactly these
    // for the size to appear.
    m_pLabel->setText(
        QString::fromStdU16String(ReplaceEvery(m_template, u"111111", FormatByteSize(size))));
}

void CDisplayBigFileMessage::OnYes()
{
    HideAndFocusOwner();
    // The cast gives null for a missing owner or one of another type; the pane then just closes.
    if (auto* viewer = dynamic_cast<CViewVarkelViewer*>(m_pOwner))
        viewer->OnBigFileYes();
}

void CDisplayBigFileMessage::OnNo()
{
    HideAndFocusOwner();
    if (auto* viewer = dynamic_cast<CViewVarkelViewer*>(m_pOwner))
        viewer->OnBigFileNo();
}

CDisplayReloadFileMessage::CDisplayReloadFileMessage(QWidget* parent)
    : CDisplayMessagePane(parent, "CDisplayReloadFileMessage")
{
    Translate(u"IDD_DISPLAYRELOADFILEMESSAGE_STC_MESSAGE", u"IDD_DISPLAYRELOADFILEMESSAGE_STC_YES",
              u"IDD_DISPLAYRELOADFILEMESSAGE_STC_NO",
              u"File '%s' is modified by outside source!\nDo you want to reload?");
    m_pIgnore = new QCheckBox(QStringLiteral("Ignore outside modifications"), this);
    m_pIgnore->setObjectName(QStringLiteral("ignore"));
    // The base constructor installed a QGridLayout, which is what makes the static cast valid.
    static_cast<QGridLayout*>(layout())->addWidget(m_pIgnore, 1, 0, 1, 3);
}

void CDisplayReloadFileMessage::SetFilePath(const WString& path)
{
    m_pLabel->setText(QString::fromStdU16String(ReplaceEvery(m_template, u"%s", path)));
}

void CDisplayReloadFileMessage::OnYes()
{
    Answer(true);
}

void CDisplayReloadFileMessage::OnNo()
{
    Answer(false);
}

void CDisplayReloadFileMessage::Answer(bool reload)
{
    HideAndFocusOwner();
    // The check box state goes along with either answer: No with the box ticked sends 0 and 1.
    if (m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->SendMessage(WM_RELOAD_ANSWER, reload ? 1 : 0, m_pIgnore->isChecked() ? 1 : 0);
}
