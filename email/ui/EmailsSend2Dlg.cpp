/*
 * Shows a mail form as a document view and leaves loading, saving and sending to m_composer. The
 * widgets hold the live text: ReadControls copies it into m_composer.m_fields before the composer
 * works on it, and ShowFields copies it back after a load. The form's buttons are sent as
 * WM_COMMAND, so they meet the menu commands in one message map. Edits go through OnModified,
 * which marks both the composer and the document, while m_bShowing keeps ShowFields from counting
 * as an edit. SendPrompts gives the composer its message box, configuration dialog, wait cursor
 * and status line.
 */
#include "email/ui/EmailsSend2Dlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/FolderText.h"
#include "email/ui/EmailsConfiguration.h"
#include "email/ui/TranslateControls.h"
#include "mainframe/ui/UiText.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/FileDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

// Commands with the same job share a handler: the Save As button, ID_TOOLS_EMAILS_SAVE_AS and
// ID_FILE_SAVE_AS all end in OnSaveAs. A change to a handler therefore affects the button and the
// menus alike.
IMPLEMENT_DYNCREATE(CEmailsSend2Dlg, CView)

BEGIN_MESSAGE_MAP(CEmailsSend2Dlg, CView)
ON_COMMAND(IDC_BTN_FILES, &CEmailsSend2Dlg::OnAddFiles)
ON_COMMAND(IDC_BTN_CONFIG, &CEmailsSend2Dlg::OnConfig)
ON_COMMAND(IDC_BTN_SAVEAS, &CEmailsSend2Dlg::OnSaveAs)
ON_COMMAND(ID_TOOLS_EMAILS_SAVE_AS, &CEmailsSend2Dlg::OnSaveAs)
ON_COMMAND(ID_FILE_SAVE_AS, &CEmailsSend2Dlg::OnSaveAs)
ON_COMMAND(ID_FILE_SAVE, &CEmailsSend2Dlg::OnFileSave)
ON_COMMAND(IDC_BTN_LOAD, &CEmailsSend2Dlg::OnLoad)
ON_COMMAND(ID_TOOLS_EMAILS_LOAD, &CEmailsSend2Dlg::OnLoad)
ON_COMMAND(IDC_BTN_SEND, &CEmailsSend2Dlg::OnSend)
ON_COMMAND(ID_TOOLS_EMAILS_SEND, &CEmailsSend2Dlg::OnSend)
ON_COMMAND(IDC_BTN_CANCEL, &CEmailsSend2Dlg::OnCancel)
ON_COMMAND(IDC_CHK_DNS_LOOKUP, &CEmailsSend2Dlg::OnDnsLookup)
ON_UPDATE_COMMAND_UI(ID_TOOLS_EMAILS_SEND, &CEmailsSend2Dlg::OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_TOOLS_EMAILS_LOAD, &CEmailsSend2Dlg::OnUpdateAlwaysEnabled)
ON_UPDATE_COMMAND_UI(ID_TOOLS_EMAILS_SAVE_AS, &CEmailsSend2Dlg::OnUpdateAlwaysEnabled)
ON_COMMAND(ID_EDIT_CLEAR, &CEmailsSend2Dlg::OnEditClear)
ON_COMMAND(ID_EDIT_COPY, &CEmailsSend2Dlg::OnEditCopy)
ON_COMMAND(ID_EDIT_CUT, &CEmailsSend2Dlg::OnEditCut)
ON_COMMAND(ID_EDIT_PASTE, &CEmailsSend2Dlg::OnEditPaste)
ON_COMMAND(ID_EDIT_SELECT_ALL, &CEmailsSend2Dlg::OnEditSelectAll)
END_MESSAGE_MAP()

const char* const CEmailsSend2Dlg::kAttachDialogName = "EmailAttachDialog";
// ChooseFile sets these as the dialogs' object names, which tells the attach, save and load
// dialogs apart while they are open.
const char* const CEmailsSend2Dlg::kSaveDialogName = "EmailSaveDialog";
const char* const CEmailsSend2Dlg::kLoadDialogName = "EmailLoadDialog";

namespace
{
constexpr uint32_t IDS_ALLFILESMASK = 165;
constexpr uint32_t IDS_EMAILFILESMASK_AND_ALL = 650;
constexpr uint32_t IDS_EMAIL_NOT_SAVED = 653;

// The form's size in dialog units (resource 375) and the width of its
// buttons.
constexpr int kFormWidthDlu = 317;
constexpr int kFormHeightDlu = 272;
constexpr int kButtonWidthDlu = 50;

// Dialog units of the form's font as pixels: a horizontal unit is a quarter
// of the font's average letter width, a vertical one an eighth of its
// height, as the dialog templates measure them.
QSize DialogUnitsToPixels(const QFont& font, int cx, int cy)
{
    const QFontMetrics metrics(font);
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
    // before halving rounds it. An advance of 364 gives 14, then 15 / 2 = 7 pixels. With that base
    // a 50 unit button is 50 * 7 / 4 = 87 pixels wide; with a font height of 16, 14 units are 28
    // pixels high.
    const int baseX = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int baseY = metrics.height();
    return QSize(cx * baseX / 4, cy * baseY / 8);
}

// One file chosen in a file dialog of ours (never the desktop's own, so
// that every run looks and answers the same); empty when cancelled.
// start: the file the dialog offers (its folder and name), or none.
WString ChooseFile(QWidget* parent, const char* objectName, QFileDialog::AcceptMode mode,
                   const WString& filter, const QString& defaultSuffix,
                   const WString& start = WString())
{
    CFileDialog dialog(parent);
    dialog.setObjectName(QString::fromLatin1(objectName));
    dialog.setAcceptMode(mode);
    // Opening requires a file that exists; saving accepts a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // The converted filter is one string with ";;" between its entries, while setNameFilters wants
    // them as a list.
    dialog.setNameFilters(ToQtNameFilters(filter).split(QStringLiteral(";;")));
    // Appended to a name typed without an extension: with "eml", "offer" becomes "offer.eml". The
    // open dialogs pass an empty suffix.
    dialog.setDefaultSuffix(defaultSuffix);
    if (!start.empty())
    {
        // The folder is set first because selectFile gets the bare file name, which is looked up
        // in the dialog's current folder.
        const QFileInfo file(Q(start));
        dialog.setDirectory(file.absolutePath());
        dialog.selectFile(file.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return WString();
    return W(dialog.selectedFiles().front());
}
} // namespace

// What a Send asks: the program's message box, the configuration dialog as
// the "C&onfig." button opens it, and the wait cursor.
class CEmailsSend2Dlg::SendPrompts : public IEmailSendPrompts
{
public:
    explicit SendPrompts(CEmailsSend2Dlg& view) : m_view(view) {}
    // Ends a wait that is still open when the object goes out of scope, so a Send that returns
    // early does not leave the wait cursor on. With no wait open it does nothing.
    ~SendPrompts() { EndWaitCursor(); }

    void ShowMessageBox(const WString& text) override
    {
        // A box is read with the normal cursor, also in the middle of a Send.
        const int waits = m_nWaits;
        // The waits are counted because Qt stacks override cursors. With two open, both are ended
        // before the box and two are begun again after it, so the caller's own EndWaitCursor calls
        // still match.
        while (m_nWaits > 0)
            EndWaitCursor();
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        while (m_nWaits < waits)
            BeginWaitCursor();
    }
    // Returns false on Cancel so that the composer can tell whether the settings were accepted.
    // The dialog edits the same settings object the composer was built with.
    bool ShowConfiguration() override
    {
        CEmailsConfiguration dialog(&m_view, &m_view.m_options);
        if (dialog.DoModal() != IDOK)
            return false;
        m_view.OnModified();
        return true;
    }
    void BeginWaitCursor() override
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        ++m_nWaits;
    }
    // The count guards Qt's application-wide cursor stack: an unmatched call here would otherwise
    // remove a cursor that other code had set.
    void EndWaitCursor() override
    {
        if (m_nWaits == 0)
            return;
        QApplication::restoreOverrideCursor();
        --m_nWaits;
    }
    // Without a parent frame there is no status line, and the text is dropped.
    void ShowStatus(const WString& text) override
    {
        if (CFrameWnd* frame = m_view.GetParentFrame())
            frame->SetMessageText(text);
    }

private:
    CEmailsSend2Dlg& m_view;
    int m_nWaits = 0;
};

// m_options is held by reference and handed on to m_composer, so a settings object passed in must
// outlive the view. Nothing is loaded here: the document's path is first used in OnInitialUpdate.
CEmailsSend2Dlg::CEmailsSend2Dlg(CProgramOptions* pOptions)
    : m_options(pOptions ? *pOptions : CProgramOptions::GetInstance()), m_composer(m_options)
{
    setObjectName(QStringLiteral("CEmailsSend2Dlg"));
    BuildControls();
    Translate();
}

CEmailsSend2Dlg::~CEmailsSend2Dlg()
{
    ReleaseHandle();
}

QWidget* CEmailsSend2Dlg::GetControl(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Creates and registers the widgets and connects their signals. The fields stay empty until a
// message is loaded or another window hands over its text.
void CEmailsSend2Dlg::BuildControls()
{
    m_keys[0] = u"IDD_EMAILS_SEND_2";
    // The id serves three purposes: object name, key into m_controls and, for widgets with a
    // caption, key into m_keys for translation.
    auto keep = [this](int id, QWidget* widget, const WChar* key = nullptr)
    {
        widget->setObjectName(QString::number(id));
        m_controls[id] = widget;
        if (key)
            m_keys[id] = key;
        return widget;
    };
    const QSize button = DialogUnitsToPixels(font(), kButtonWidthDlu, 14);
    auto pushButton = [&](int id, const char* text, const WChar* key)
    {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setMinimumWidth(button.width());
        b->setAutoDefault(false);
        keep(id, b, key);
        // The click is sent as a command instead of calling a handler directly, so it takes the
        // same route through OnCommand and the message map as a menu item. lParam is 0, which
        // keeps it apart from the text commands 111 to 113.
        QObject::connect(b, &QPushButton::clicked, this,
                         [this, id] { SendMessage(WM_COMMAND, WPARAM(id), 0); });
        return b;
    };
    auto edit = [&](int id)
    {
        auto* e = new QLineEdit(this);
        // A recipient list from a table may be far longer than a line
        // edit's usual limit: every address must stay.
        e->setMaxLength(std::numeric_limits<int>::max());
        keep(id, e);
        // textChanged fires for typing and for setText alike, so m_bShowing is what separates a
        // user's edit from ShowFields filling the form.
        QObject::connect(e, &QLineEdit::textChanged, this,
                         [this]
                         {
                             if (!m_bShowing)
                                 OnModified();
                         });
        return e;
    };
    auto check = [&](int id, const char* text, const WChar* key)
    {
        auto* c = new QCheckBox(QString::fromUtf8(text), this);
        keep(id, c, key);
        return c;
    };

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    // Creating the five edits before the buttons puts them first in Qt's default Tab order,
    // followed by the four buttons of the grid and then the body.
    m_pTo = static_cast<QLineEdit*>(edit(IDC_EDIT_TO));
    m_pCc = static_cast<QLineEdit*>(edit(IDC_EDIT_CC));
    m_pBcc = static_cast<QLineEdit*>(edit(IDC_EDIT_BCC));
    m_pAttachments = static_cast<QLineEdit*>(edit(IDC_EDIT_FILES));
    m_pSubject = static_cast<QLineEdit*>(edit(IDC_EDIT_SUBJECT));
    fields->addWidget(pushButton(IDC_BTN_TO, "&To...", u"IDD_EMAILS_SEND_2_BTN_TO"), 0, 0);
    fields->addWidget(m_pTo, 0, 1);
    fields->addWidget(pushButton(IDC_BTN_CC, "&Cc...", u"IDD_EMAILS_SEND_2_BTN_CC"), 1, 0);
    fields->addWidget(m_pCc, 1, 1);
    fields->addWidget(pushButton(IDC_BTN_BCC, "&Bcc...", u"IDD_EMAILS_SEND_2_BTN_BCC"), 2, 0);
    fields->addWidget(m_pBcc, 2, 1);
    fields->addWidget(pushButton(IDC_BTN_FILES, "&File(s)", u"IDD_EMAILS_SEND_2_BTN_FILES"), 3, 0);
    fields->addWidget(m_pAttachments, 3, 1);
    auto* subject = new QLabel(QStringLiteral("S&ubject:"), this);
    subject->setBuddy(m_pSubject);
    keep(IDC_STC_SUBJECT, subject, u"IDD_EMAILS_SEND_2_STC_SUBJECT");
    fields->addWidget(subject, 4, 0);
    fields->addWidget(m_pSubject, 4, 1);
    // The edits take the width the buttons leave.
    fields->setColumnStretch(1, 1);
    layout->addLayout(fields);

    // No length limit, and an HTML body is edited as its source text.
    m_pBody = new QPlainTextEdit(this);
    // Wrapping affects the display only; toPlainText returns no line breaks for wrapped lines, so
    // the width of the window does not alter the message.
    m_pBody->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    keep(IDC_EDIT_BODY, m_pBody);
    QObject::connect(m_pBody, &QPlainTextEdit::textChanged, this,
                     [this]
                     {
                         if (!m_bShowing)
                             OnModified();
                     });
    // The stretch gives the body the height that is left when the window grows.
    layout->addWidget(m_pBody, 1);

    m_pDnsLookup = check(IDC_CHK_DNS_LOOKUP, "Use DNS MX lookup to determine mail server to use",
                         u"IDD_EMAILS_SEND_2_CHK_DNS_LOOKUP");
    // clicked fires only for the user, so ticking the box from the settings in OnInitialUpdate
    // does not run OnDnsLookup.
    QObject::connect(m_pDnsLookup, &QCheckBox::clicked, this,
                     [this] { SendMessage(WM_COMMAND, IDC_CHK_DNS_LOOKUP, 0); });
    m_pSeparate =
        check(IDC_CHK_SEND_SEPARATE_EMAIL, "S&end separate email to every specified email address",
              u"IDD_EMAILS_SEND_2_CHK_SEND_SEPARATE_EMAIL");
    // ShowFields and SetRecipients set this box with setChecked, which emits no clicked.
    // SetRecipients therefore has to call OnModified itself.
    QObject::connect(m_pSeparate, &QCheckBox::clicked, this, [this] { OnModified(); });
    layout->addWidget(m_pDnsLookup);
    layout->addWidget(m_pSeparate);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pushButton(IDC_BTN_CONFIG, "C&onfig.", u"IDD_EMAILS_SEND_2_BTN_CONFIG"));
    buttons->addWidget(pushButton(IDC_BTN_SAVEAS, "S&ave As...", u"IDD_EMAILS_SEND_2_BTN_SAVEAS"));
    buttons->addWidget(pushButton(IDC_BTN_LOAD, "&Load...", u"IDD_EMAILS_SEND_2_BTN_LOAD"));
    buttons->addStretch(1);
    buttons->addWidget(pushButton(IDC_BTN_SEND, "&Send", u"IDD_EMAILS_SEND_2_BTN_SEND"));
    buttons->addWidget(pushButton(IDC_BTN_CANCEL, "Ca&ncel", u"IDD_EMAILS_SEND_2_BTN_CANCEL"));
    layout->addLayout(buttons);

    // Focus given to the view lands in the To field.
    setFocusProxy(m_pTo);
}

void CEmailsSend2Dlg::Translate()
{
    TranslateControls(*this, m_keys, m_controls);
}

void CEmailsSend2Dlg::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    // The form is set up only once. A repeated call would load the document's file again over
    // whatever the user had typed.
    if (m_bInitialised)
        return;
    m_bInitialised = true;
    setWindowIcon(QApplication::windowIcon());
    m_pDnsLookup->setChecked(m_options.m_bEmailsConfigDnsLookup != 0);
    Translate();
    CDocument* doc = GetDocument();
    const WString path = doc ? doc->GetPathName() : WString();
    if (doc)
        doc->SetTitle(u"Email: " + MakeDisplayPath(path));
    // Called for an empty path as well, so a new message takes the same route as an opened file
    // and the composer decides what to show.
    LoadEml(path);
}

// Computed from the current font at each call. With a base of 7 by 16 pixels, the 317 by 272 units
// become 554 by 544 pixels.
QSize CEmailsSend2Dlg::sizeHint() const
{
    return DialogUnitsToPixels(font(), kFormWidthDlu, kFormHeightDlu);
}

// Must run before the composer uses m_fields, since typing alone does not update them. Each field
// is overwritten, so a value put only into m_fields is lost unless its widget shows it too.
void CEmailsSend2Dlg::ReadControls()
{
    EmailComposerFields& f = m_composer.m_fields;
    f.m_strTo = W(m_pTo->text());
    f.m_strCc = W(m_pCc->text());
    f.m_strBcc = W(m_pBcc->text());
    f.m_strAttachments = W(m_pAttachments->text());
    f.m_strSubject = W(m_pSubject->text());
    f.m_strBody = W(m_pBody->toPlainText());
    f.m_bSendSeparate = m_pSeparate->isChecked();
}

// The reverse of ReadControls. m_bShowing must be true for the whole copy, or the first setText
// would mark a message as modified that has only just been loaded.
void CEmailsSend2Dlg::ShowFields()
{
    const EmailComposerFields& f = m_composer.m_fields;
    m_bShowing = true;
    m_pTo->setText(Q(f.m_strTo));
    m_pCc->setText(Q(f.m_strCc));
    m_pBcc->setText(Q(f.m_strBcc));
    m_pAttachments->setText(Q(f.m_strAttachments));
    m_pSubject->setText(Q(f.m_strSubject));
    m_pBody->setPlainText(Q(f.m_strBody));
    m_pSeparate->setChecked(f.m_bSendSeparate);
    m_bShowing = false;
}

// Runs for each change of text. The composer is told every time, but the document's flag is set
// only when it is still clear.
void CEmailsSend2Dlg::OnModified()
{
    m_composer.SetModified();
    if (CDocument* doc = GetDocument(); doc && !doc->IsModified())
        doc->SetModifiedFlag(true);
}

// The form is read first so that m_fields match the screen if the composer returns false; the
// widgets are then left as they are. The document's path and title are not changed by a load.
void CEmailsSend2Dlg::LoadEml(const WString& path)
{
    ReadControls();
    if (m_composer.LoadEml(path))
        ShowFields();
}

// Expects m_fields to be current, so callers run ReadControls first. Returns true only when the
// file has been written.
bool CEmailsSend2Dlg::SaveEml(const WString& path)
{
    SendPrompts prompts(*this);
    // Attachments are checked only when no loaded message is held. The check gets the prompts to
    // speak to the user itself, so a refusal ends the save without another box.
    if (!m_composer.HasLoadedMessage() && !m_composer.CheckAttachments(prompts))
        return false;
    std::string error;
    if (!m_composer.SaveEml(path, &error))
    {
        // The text's first "%s" is replaced by the composer's error. A text without it is shown
        // unchanged, which is why the position is tested before replacing.
        WString text = GetAppString(IDS_EMAIL_NOT_SAVED, u"IDS_EMAIL_NOT_SAVED");
        const size_t at = text.find(u"%s");
        if (at != WString::npos)
            text.replace(at, 2, Utf8ToWide(error));
        prompts.ShowMessageBox(text);
        return false;
    }
    // Cleared only after a successful write, so a failed save keeps the document marked as
    // modified.
    if (CDocument* doc = GetDocument())
        doc->SetModifiedFlag(false);
    return true;
}

bool CEmailsSend2Dlg::SaveAs()
{
    ReadControls();
    // The message as it was loaded or last saved is offered: a copy beside
    // it, or the same file, is one edit of the name away.
    CDocument* doc = GetDocument();
    // The loaded path comes first because it can differ from the document's: Load replaces the
    // message but not the document's path. With neither, the dialog opens without a suggested
    // name.
    const WString offered = !m_composer.GetLoadedPath().empty() ? m_composer.GetLoadedPath()
                            : doc                               ? doc->GetPathName()
                                                                : WString();
    const WString path = ChooseFile(this, kSaveDialogName, QFileDialog::AcceptSave,
                                    GetAppString(IDS_EMAILFILESMASK_AND_ALL, u"IDS_EMAILFILESMASK_AND_ALL"),
                                    QStringLiteral("eml"), offered);
    // Cancelling and a failed write both return false, so a caller knows only that nothing was
    // saved.
    return !path.empty() && SaveEml(path);
}

// An empty path means the document's own file, as in OnFileSave. A message that has no file yet
// goes to SaveAs, which reads the controls itself.
bool CEmailsSend2Dlg::SaveDocumentTo(const WString& path)
{
    CDocument* doc = GetDocument();
    const WString target = path.empty() && doc ? doc->GetPathName() : path;
    if (target.empty())
        return SaveAs();
    ReadControls();
    return SaveEml(target);
}

void CEmailsSend2Dlg::OnSaveAs()
{
    SaveAs();
}

void CEmailsSend2Dlg::OnFileSave()
{
    SaveDocumentTo(WString());
}

// A cancelled dialog returns an empty path, and the form is left alone.
void CEmailsSend2Dlg::OnLoad()
{
    const WString path = ChooseFile(
        this, kLoadDialogName, QFileDialog::AcceptOpen,
        GetAppString(IDS_EMAILFILESMASK_AND_ALL, u"IDS_EMAILFILESMASK_AND_ALL"), QString());
    if (!path.empty())
        LoadEml(path);
}

// Adds one file per use. The controls are read first so that the new path is appended to what is
// typed in the field now, not to an older copy in m_fields.
void CEmailsSend2Dlg::OnAddFiles()
{
    ReadControls();
    const WString path = ChooseFile(this, kAttachDialogName, QFileDialog::AcceptOpen,
                                    GetAppString(IDS_ALLFILESMASK, u"IDS_ALLFILESMASK"), QString());
    if (path.empty())
        return;
    // A reference, so the addition below changes the composer's field itself. "a.pdf" followed by
    // "b.pdf" becomes "a.pdf, b.pdf", and an empty field gets no leading comma.
    WString& attachments = m_composer.m_fields.m_strAttachments;
    attachments += (attachments.empty() ? u"" : u", ") + path;
    // Shown as the user's own edit: the loaded message goes.
    m_pAttachments->setText(Q(attachments));
    OnModified();
}

// An accepted configuration counts as an edit of the message, just as when the dialog is opened
// during a Send; Cancel changes nothing.
void CEmailsSend2Dlg::OnConfig()
{
    CEmailsConfiguration dialog(this, &m_options);
    if (dialog.DoModal() == IDOK)
        OnModified();
}

// The composer takes the message from m_fields, so the controls must be read first. prompts lives
// as long as the call, and its destructor ends a wait that is still open.
void CEmailsSend2Dlg::OnSend()
{
    ReadControls();
    SendPrompts prompts(*this);
    m_composer.Send(prompts);
}

void CEmailsSend2Dlg::OnCancel()
{
    // Posted: the frame goes after the button's click has ended.
    if (CFrameWnd* frame = GetParentFrame())
        frame->PostMessage(WM_CLOSE);
}

// Writes the choice into the settings at once instead of waiting for Send. It is a setting rather
// than part of the message, so nothing is marked as modified.
void CEmailsSend2Dlg::OnDnsLookup()
{
    ReadControls();
    m_options.m_bEmailsConfigDnsLookup = m_pDnsLookup->isChecked() ? 1 : 0;
}

void CEmailsSend2Dlg::OnUpdateAlwaysEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

// Takes the text commands from other windows before the message map sees them. With an lParam of 0
// the same ids go on to the base class, as do all other commands.
bool CEmailsSend2Dlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if ((id == kEmailRecipientsCommand || id == kEmailSubjectCommand ||
         id == kEmailBodyCommand) &&
        lParam)
    {
        // The text is copied here, so the sender's buffer only has to last for the call. It must
        // end with a zero character, because no length is passed.
        const WString text(reinterpret_cast<const WChar*>(lParam));
        if (id == kEmailRecipientsCommand)
            SetRecipients(text);
        else if (id == kEmailSubjectCommand)
            SetSubject(text);
        else
            SetBody(text);
        return true;
    }
    return CView::OnCommand(wParam, lParam);
}

// Updates the field and the widget together, so both agree before the next ReadControls. The tick
// for separate messages reaches m_fields only through that call.
void CEmailsSend2Dlg::SetRecipients(const WString& recipients)
{
    m_composer.m_fields.m_strTo = recipients;
    m_pTo->setText(Q(recipients));
    m_pSeparate->setChecked(true);
    // Called explicitly because setText emits nothing when the text is unchanged, and setChecked
    // emits no clicked.
    OnModified();
}

void CEmailsSend2Dlg::SetSubject(const WString& subject)
{
    m_composer.m_fields.m_strSubject = subject;
    m_pSubject->setText(Q(subject));
    OnModified();
}

// The body is set as plain text, so HTML tags appear as typed characters and come back unchanged
// through toPlainText.
void CEmailsSend2Dlg::SetBody(const WString& body)
{
    m_composer.m_fields.m_strBody = body;
    m_pBody->setPlainText(Q(body));
    OnModified();
}

// Returns the line edit or body that has the focus, or nullptr when the focus is on a button, a
// check box or outside this view. The edit commands then do nothing, because qobject_cast of a
// null pointer gives null.
QWidget* CEmailsSend2Dlg::FocusedEdit() const
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return nullptr;
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus))
        return focus;
    return nullptr;
}

void CEmailsSend2Dlg::OnEditClear()
{
    // The selection test matters for line edits, where del() without a selection would delete the
    // character after the cursor. The body needs no test: removeSelectedText does nothing then,
    // and the copied cursor still edits the same document.
    QWidget* edit = FocusedEdit();
    // Only what is selected goes.
    if (auto* line = qobject_cast<QLineEdit*>(edit); line && line->hasSelectedText())
        line->del();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->textCursor().removeSelectedText();
}

void CEmailsSend2Dlg::OnEditCopy()
{
    QWidget* edit = FocusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->copy();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->copy();
}

void CEmailsSend2Dlg::OnEditCut()
{
    QWidget* edit = FocusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->cut();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->cut();
}

void CEmailsSend2Dlg::OnEditPaste()
{
    QWidget* edit = FocusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->paste();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->paste();
}

void CEmailsSend2Dlg::OnEditSelectAll()
{
    // Only the focused field is selected, so a following Copy or Clear acts on that field and not
    // on the whole form.
    QWidget* edit = FocusedEdit();
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    else if (auto* text = qobject_cast<QPlainTextEdit*>(edit))
        text->selectAll();
}
