/*
 * Asks what to do with a target that already exists and withdraws the question when the job behind
 * it is stopped. OnInitDialog copies the caller's texts into the controls and starts a timer that
 * polls m_stopped. The buttons, the timer and the OK and Cancel overrides all end in Answer, which
 * records the answer code and closes the dialog. The state of the check box is copied to
 * m_bRemember at each toggle, so it may have changed even when the prompt is cancelled.
 */
#include "filemanager/operations/ui/FileCopyDlgWarning.h"

#include "app/core/AppStringTable.h"
#include "filemanager/operations/ui/OperationTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace operations_ui;

CFileCopyDlgWarning::CFileCopyDlgWarning(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CFileCopyDlgWarning"));
    SetPlacementKey(u"IDD_FILE_COPY_WARNING");
    setWindowTitle(QStringLiteral("Copy warning"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_pFileLabel = WithId(new QLabel(QStringLiteral("&File already exist:"), this), 1094);
    m_pFile = WithId(new QLineEdit(this), 1096);
    m_pFile->setReadOnly(true);
    m_pFileLabel->setBuddy(m_pFile);
    m_pNewLabel = WithId(new QLabel(QStringLiteral("&New:"), this), 1097);
    m_pNew = WithId(new QLabel(this), 1100);
    m_pExistingLabel = WithId(new QLabel(QStringLiteral("E&xisting:"), this), 1098);
    m_pExisting = WithId(new QLabel(this), 1101);
    // By default a QLabel guesses whether its text is rich text; plain format shows any markup
    // characters literally.
    for (QLabel* text : {m_pNew, m_pExisting})
        text->setTextFormat(Qt::PlainText);
    // Their mnemonics lead to the target's field (the texts take no focus);
    // without a buddy the label would show its "&".
    m_pNewLabel->setBuddy(m_pFile);
    m_pExistingLabel->setBuddy(m_pFile);
    grid->addWidget(m_pFileLabel, 0, 0, 1, 2);
    grid->addWidget(m_pFile, 1, 0, 1, 2);
    grid->addWidget(m_pNewLabel, 2, 0);
    grid->addWidget(m_pNew, 2, 1);
    grid->addWidget(m_pExistingLabel, 3, 0);
    grid->addWidget(m_pExisting, 3, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    m_pRemember = WithId(new QCheckBox(QStringLiteral("&Remember choice"), this), 1099);
    layout->addWidget(m_pRemember);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // These ids are what GetButton takes and are not the answer codes: Overwrite has id 4 but
    // answers 1.
    m_pOverwrite = WithId(new QPushButton(QStringLiteral("&Overwrite"), this), 4);
    m_pSkip = WithId(new QPushButton(QStringLiteral("&Skip"), this), 5);
    m_pAppend = WithId(new QPushButton(QStringLiteral("A&ppend"), this), 6);
    m_pCancel = WithId(new QPushButton(QStringLiteral("&Cancel"), this), 2);
    for (QPushButton* button : {m_pOverwrite, m_pSkip, m_pAppend, m_pCancel})
    {
        // Push buttons in a dialog are auto-default unless told otherwise, and the focused one
        // would take over as default. Turning this off keeps Overwrite the default wherever the
        // focus is.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    m_pOverwrite->setDefault(true);
    layout->addLayout(buttons);

    // Skip and Append also end with IDOK, because that result means a choice was made; the code in
    // m_nAnswer tells which one.
    QObject::connect(m_pOverwrite, &QPushButton::clicked, this, [this] { Answer(1, IDOK); });
    QObject::connect(m_pSkip, &QPushButton::clicked, this, [this] { Answer(2, IDOK); });
    QObject::connect(m_pAppend, &QPushButton::clicked, this, [this] { Answer(3, IDOK); });
    QObject::connect(m_pCancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    QObject::connect(m_pRemember, &QCheckBox::toggled, this,
                     [this](bool checked) { m_bRemember = checked; });

    m_pStopWatch = new QTimer(this);
    m_pStopWatch->setInterval(100);
    QObject::connect(m_pStopWatch, &QTimer::timeout, this,
                     [this]
                     {
                         // Without a callback the ticks do nothing. With one, the prompt closes
                         // about a tenth of a second after the job is stopped.
                         if (m_stopped && m_stopped())
                             OnCancel();
                     });
    resize(460, 200);
}

CFileCopyDlgWarning::~CFileCopyDlgWarning() = default;

// Relies on each button's object name being its id in decimal; an id that no button has gives a
// null pointer.
QPushButton* CFileCopyDlgWarning::GetButton(int id) const
{
    return findChild<QPushButton*>(QString::number(id));
}

bool CFileCopyDlgWarning::OnInitDialog()
{
    // Names that are not UTF-8 arrive with U+FFFD in their place; the texts
    // are shown as they are and never read back.
    m_pFile->setText(Q(m_strFile));
    // Setting the text leaves the cursor at its end; moving it back shows a long path from its
    // beginning.
    m_pFile->setCursorPosition(0);
    m_pNew->setText(Q(m_strNew));
    m_pExisting->setText(Q(m_strExisting));
    {
        // Loading the stored state is not a choice by the user, so the toggled handler is held
        // off. The block ends with these braces, and later clicks reach the handler again.
        const QSignalBlocker blocker(m_pRemember);
        m_pRemember->setChecked(m_bRemember);
    }
    setWindowTitle(Text(u"IDD_FILE_COPY_WARNING", u"Copy warning"));
    m_pOverwrite->setText(Text(u"IDD_FILE_COPY_WARNING_BTN_OVERWRITE", u"&Overwrite"));
    m_pSkip->setText(Text(u"IDD_FILE_COPY_WARNING_BTN_SKIP", u"&Skip"));
    m_pAppend->setText(Text(u"IDD_FILE_COPY_WARNING_BTN_APPEND", u"A&ppend"));
    m_pCancel->setText(Text(u"IDD_FILE_COPY_WARNING_BTN_CANCEL", u"&Cancel"));
    m_pFileLabel->setText(
        Text(u"IDD_FILE_COPY_WARNING_STC_FILE_EXIST_MESSAGE", u"&File already exist:"));
    m_pNewLabel->setText(Text(u"IDD_FILE_COPY_WARNING_STC_FILE_EXIST_NEW", u"&New:"));
    m_pExistingLabel->setText(
        Text(u"IDD_FILE_COPY_WARNING_STC_FILE_EXIST_EXISTING", u"E&xisting:"));
    m_pRemember->setText(
        Text(u"IDD_FILE_COPY_WARNING_CHK_REMEMBER_CHOICE", u"&Remember choice"));
    // The first poll comes 100 ms from here; a job stopped before that is caught by
    // ShowOverwritePrompt, which asks once before it opens the dialog.
    m_pStopWatch->start();
    m_pOverwrite->setFocus();
    return false;
}

// Stopping the timer together with storing the answer matters: a later tick could otherwise call
// OnCancel and replace, say, 2 for Skip with 5.
void CFileCopyDlgWarning::Answer(int32_t answer, int result)
{
    m_nAnswer = answer;
    m_pStopWatch->stop();
    EndDialog(result);
}

void CFileCopyDlgWarning::OnOK()
{
    // Enter overwrites.
    Answer(1, IDOK);
}

// Serves both the Cancel button and the timer, so the caller cannot tell a refusal by the user
// from a stopped job; both give 5.
void CFileCopyDlgWarning::OnCancel()
{
    Answer(5, IDCANCEL);
}
