// The find dialog's styles: the toolbar that chooses them, the rows and
// buttons each shows, the two collapsible groups, the first layout and the
// stored style, the quick find and replace over a viewer and the tips over
// the disabled expression buttons. The rules are in jobs/find/FindFileStyles.
#include "jobs/find/ui/FindFileDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "jobs/find/FindFileLogic.h"
#include "jobs/find/FindFileStyles.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "mainframe/commands/MenuResource.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

using namespace findfile;

namespace
{
// Turns the answers of the style rule functions into widget state for the find dialog. Toolbar
// clicks and menu picks end in SetDlgStyle, which records the style in m_nStyle and the program
// options and then brings rows, buttons, captions and minimum width in line with it. The two
// expanded flags hold what is folded, and ApplyGroupVisibility has to run after either changes. At
// start OnStyleTimer applies the current style first and a differing stored one on a second timer.
// Replace commands go either to the walk over files or to the viewer GetFindTarget returns.
constexpr WChar kStylesAssertSource[] = u"FindFileDlg";

QString ToQt(const WString& text)
{
    return QString::fromStdU16String(text);
}

// A text with id 0 is looked up by key alone, with the built-in text as default. Otherwise id and
// key are used, and an empty result falls back to the same built-in text, so a missing string does
// not leave a button blank.
QString StyleString(const StyleText& text)
{
    if (text.id == 0)
        return ToQt(CAppStringTable::GetInstance().GetStringDef(text.key, text.text));
    const WString loaded = CAppStringTable::GetInstance().GetString(text.id, text.key);
    return ToQt(loaded.empty() ? WString(text.text) : loaded);
}

QIcon StyleIcon(const QWidget* widget, int image)
{
    // Themes without the name fall back to the style's own pictures.
    static const QStyle::StandardPixmap fallbacks[kStyleCount] = {
        QStyle::SP_FileDialogContentsView, QStyle::SP_BrowserReload, QStyle::SP_FileDialogDetailedView,
        QStyle::SP_DialogApplyButton};
    // The table is indexed by style, so NormalizeStyle has to bring the image into range first:
    // BuildStyleBar passes -1 for a menu command that names no style. A style added without a
    // table entry would get the zero-valued picture.
    return QIcon::fromTheme(QString::fromLatin1(StyleIconName(image)),
                            widget->style()->standardIcon(fallbacks[NormalizeStyle(image)]));
}

// A null target is an ordinary input here and becomes None, so callers can hand over the result of
// GetFindTarget unchecked.
QuickTargetKind QuickKind(IFindTarget* target)
{
    if (!target)
        return QuickTargetKind::None;
    return target->FindsTextItself() ? QuickTargetKind::TextViewer : QuickTargetKind::Other;
}
} // namespace

// ------------------------------------------------------------ controls

void CFindFileDlg::BuildStyleBar()
{
    m_pStyleBar = new QToolBar(this);
    // Object names in this dialog are control ids in decimal. Other methods find buttons by them
    // or turn them back into ids, so a changed name breaks those lookups.
    m_pStyleBar->setObjectName(QString::number(IDC_STYLE_TOOLBAR));
    m_pStyleBar->setIconSize(QSize(16, 16));
    m_pStyleBar->setFloatable(false);
    m_pStyleBar->setMovable(false);
    const auto menus = FindMenuResource(IDR_STYLE_MENU);
    auto makeButton = [this, &menus](uint32_t command, size_t subMenu)
    {
        auto* button = new QToolButton(m_pStyleBar);
        button->setObjectName(QString::number(command));
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // The body of the button emits clicked and goes to OnStyleButton; only the arrow part
        // opens the menu.
        button->setPopupMode(QToolButton::MenuButtonPopup);
        // Qt flips a checkable button by itself on each click, so both click handlers finish with
        // UpdateStyleButtons to set the pressed state from m_nStyle again.
        button->setCheckable(true);
        button->setAutoRaise(true);
        auto* menu = new QMenu(button);
        // Without the menu resource, or with too few submenus in it, the button simply gets an
        // empty menu. Submenu 0 belongs to the find button and 1 to the replace button.
        if (menus && subMenu < menus->size())
        {
            for (const MenuItem& item : menus->at(subMenu).items)
            {
                if (item.kind != MenuItem::Command)
                    continue;
                const int style = StyleOfMenuCommand(item.nID, -1);
                QAction* action = menu->addAction(StyleIcon(this, style), ToQt(item.text));
                action->setData(uint(item.nID));
                // Copied so the connection holds the value: the handler runs long after the loop
                // and the menu resource are gone.
                const UINT id = item.nID;
                connect(action, &QAction::triggered, this, [this, id] { OnStyleMenuCommand(id); });
            }
        }
        button->setMenu(menu);
        connect(button, &QToolButton::clicked, this, [this, command] { OnStyleButton(command); });
        return button;
    };
    m_pFindStyleButton = makeButton(ID_FIND_STYLE_FIND_IN_FILES, 0);
    m_pStyleBar->addWidget(m_pFindStyleButton);
    m_pStyleBar->addSeparator();
    m_pReplaceStyleButton = makeButton(ID_FIND_STYLE_REPLACE_IN_FILES, 1);
    m_pStyleBar->addWidget(m_pReplaceStyleButton);
    // A disabled expression button gets no mouse events of its own; the
    // dialog's filter watches the moves over it for its tip.
    m_pTipTimer = new QTimer(this);
    m_pTipTimer->setSingleShot(true);
    m_pTipTimer->setInterval(kDisabledTipDelay);
    // The position is read when the timer fires, not when it is started, so the tip is tested
    // against the last m_tipPos stored.
    connect(m_pTipTimer, &QTimer::timeout, this, [this] { ShowDisabledTip(m_tipPos); });
    UpdateStyleButtons();
}

// The caption is created without text, which UpdateGroupCaptions fills in according to the fold
// state. The group is its parent and deletes it.
QToolButton* CFindFileDlg::MakeGroupCaption(QWidget* group, const char* name)
{
    auto* caption = new QToolButton(group);
    caption->setObjectName(QString::fromLatin1(name));
    caption->setAutoRaise(true);
    caption->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont font = caption->font();
    font.setBold(true);
    caption->setFont(font);
    return caption;
}

void CFindFileDlg::UpdateGroupCaptions()
{
    // Allows a call before the captions exist. Only the options caption is tested, so both have to
    // be created before this runs with the first one set.
    if (!m_pOptionsCaption)
        return;
    m_pOptionsCaption->setText(ToQt(m_bOptionsExpanded ? m_strOptionsCaption
                                                       : ContractedCaption(m_strOptionsCaption)));
    m_pResultsCaption->setText(ToQt(m_bResultsExpanded ? m_strResultsCaption
                                                       : ContractedCaption(m_strResultsCaption)));
}

void CFindFileDlg::UpdateStyleButtons()
{
    if (!m_pFindStyleButton)
        return;
    // Each button shows the style last used in its own family, not the current one: while a find
    // style is active, the replace button still names the replace style a press would go back to.
    const StyleLayout& find = LayoutOfStyle(m_nFindButtonImage);
    const StyleLayout& replace = LayoutOfStyle(m_nReplaceButtonImage);
    m_pFindStyleButton->setText(StyleString(find.toolbarText));
    m_pFindStyleButton->setIcon(StyleIcon(this, find.image));
    m_pReplaceStyleButton->setText(StyleString(replace.toolbarText));
    m_pReplaceStyleButton->setIcon(StyleIcon(this, replace.image));
    // One of the two buttons is checked at a time; a family other than Find counts as replace.
    const bool findFamily = FamilyOf(m_nStyle) == StyleFamily::Find;
    m_pFindStyleButton->setChecked(findFamily);
    m_pReplaceStyleButton->setChecked(!findFamily);
}

// ------------------------------------------------------------ layout

void CFindFileDlg::ApplyGroupVisibility()
{
    auto show = [](std::initializer_list<QWidget*> widgets, bool visible)
    {
        for (QWidget* widget : widgets)
            widget->setVisible(visible);
    };
    const int style = m_nStyle;
    show({m_pTypesLabel, m_pTypes, m_pMaskSettings}, StyleShowsGroup(style, IDC_GROUP_TYPES));
    show({m_pReplaceLabel, m_pReplace, m_pReplacePieces}, StyleShowsGroup(style, IDC_GROUP_REPLACE));
    show({m_pSubfolders}, StyleShowsGroup(style, IDC_GROUP_SUBFOLDERS));
    show({m_pSaveOnMove}, style == kStyleReplaceInFiles);
    // Only the body is hidden, so the caption stays available for unfolding the group again.
    m_pOptionsBody->setVisible(m_bOptionsExpanded);
    const bool direction = DirectionRowsShown(style, m_bOptionsExpanded, true);
    show({m_pSearchUp, m_pSearchHidden}, direction);
    const bool results = StyleShowsGroup(style, IDC_GROUP_RESULTS);
    m_pResults->setVisible(results);
    m_pResultsBody->setVisible(m_bResultsExpanded);
    // The list takes the height that is left; without it the space stays
    // below the buttons.
    const bool listShown = results && m_bResultsExpanded;
    m_pTopLayout->setStretchFactor(m_pResults, listShown ? 1 : 0);
    // The last item of the layout takes the spare height whenever the list does not, so it has to
    // remain the last one. With the list shown the factors are 1 for the results and 0 for the
    // last item; folded or hidden they are 0 and 1.
    m_pTopLayout->setStretch(m_pTopLayout->count() - 1, listShown ? 0 : 1);
    UpdateGroupCaptions();
}

int CFindFileDlg::MinimumWidthOfStyle() const
{
    // A layout can report a spacing of zero or below, for which 6 pixels are assumed.
    const int spacing = m_pBottomLayout->spacing() > 0 ? m_pBottomLayout->spacing() : 6;
    int buttons = 0;
    // Adds one spacing per button, the last included: hints of 80 and 100 with spacing 6 give 192.
    // A button that is not found adds nothing.
    for (const StyleButton& button : LayoutOfStyle(m_nStyle).buttons)
    {
        const QWidget* widget = findChild<QWidget*>(QString::number(button.id));
        if (widget)
            buttons += widget->sizeHint().width() + spacing;
    }
    const int margin = m_pTopLayout->contentsMargins().right();
    int goToRow = 0;
    for (const QWidget* widget : {m_pGoTo, m_pView, m_pPanel})
        goToRow += widget->sizeHint().width() + spacing;
    // A toolbar narrower than its buttons would fold the replace button
    // into its overflow menu: the dialog keeps room for both.
    const QMargins margins = m_pTopLayout->contentsMargins();
    return std::max(MinimumDialogWidth(m_nStyle, buttons, margin, goToRow),
                    m_pStyleBar->sizeHint().width() + margins.left() + margins.right());
}

void CFindFileDlg::SetDlgStyle(int style)
{
    style = NormalizeStyle(style);
    // The decision sees the old style and both fold flags, so it has to be made before any of them
    // is changed below. A refused change leaves the dialog as it was.
    const StyleChange change =
        DecideStyleChange(m_bSearching, m_nStyle, style, m_bOptionsExpanded, m_bResultsExpanded);
    if (!change.apply)
        return;
    // The steps through files belong to "Replace in Files".
    if (style != kStyleReplaceInFiles)
        EndStepping();
    m_nStyle = style;
    CProgramOptions::GetInstance().m_nFindFileDlgStyle = uint32_t(style);
    if (change.contractResults)
        m_bResultsExpanded = false;
    // Remembers the style for the button of its family, so that button keeps offering it after a
    // switch to the other family.
    if (FamilyOf(style) == StyleFamily::Find)
        m_nFindButtonImage = style;
    else
        m_nReplaceButtonImage = style;

    const StyleLayout& layout = LayoutOfStyle(style);
    // Goes through the buttons of all styles, not just the new one's, so that those left over from
    // the previous style are hidden.
    for (int id : AllBottomButtons())
    {
        auto* button = findChild<QPushButton*>(QString::number(id));
        if (!button)
            continue;
        const auto it = std::find_if(layout.buttons.begin(), layout.buttons.end(),
                                     [id](const StyleButton& b) { return b.id == id; });
        button->setVisible(it != layout.buttons.end());
        // The Find button's text is left alone here because it depends on the search state too,
        // which SetSearching below takes into account.
        if (it != layout.buttons.end() && id != IDC_FIND)
            button->setText(StyleString(it->text));
    }
    ApplyGroupVisibility();
    UpdateStyleButtons();
    // Refreshes the enables and the Find button's text of the style.
    SetSearching(m_bSearching);
    // Measured last, since the size hints depend on the button texts and toolbar captions set
    // above.
    setMinimumWidth(MinimumWidthOfStyle());
    update();
}

void CFindFileDlg::OnStyleButton(UINT command)
{
    // A negative result means the press changes nothing.
    const int style = StyleOfButtonPress(command, m_nStyle, m_nFindButtonImage, m_nReplaceButtonImage);
    if (style >= 0)
        SetDlgStyle(style);
    // The button of the current family stays pressed.
    UpdateStyleButtons();
}

void CFindFileDlg::OnStyleMenuCommand(UINT command)
{
    // The current style is passed as the fallback, so a command that stands for no style leaves
    // the dialog unchanged.
    const int style = StyleOfMenuCommand(command, m_nStyle);
    if (style != m_nStyle)
        SetDlgStyle(style);
    UpdateStyleButtons();
}

void CFindFileDlg::ExpandOptions(bool expand)
{
    // Only unfolding can fold the other group; folding the options leaves the results as they are.
    if (expand && ContractsOther(m_bResultsExpanded, StyleShowsGroup(m_nStyle, IDC_GROUP_RESULTS)))
        m_bResultsExpanded = false;
    m_bOptionsExpanded = expand;
    ApplyGroupVisibility();
}

void CFindFileDlg::ExpandResults(bool expand)
{
    // Passes true where ExpandOptions asks the style: the options body is shown by its flag alone,
    // whatever the style.
    if (expand && ContractsOther(m_bOptionsExpanded, true))
        m_bOptionsExpanded = false;
    m_bResultsExpanded = expand;
    ApplyGroupVisibility();
}

void CFindFileDlg::OnStyleTimer(UINT_PTR id)
{
    // Both act once the dialog can be seen; until then they fire again.
    if (!isVisible())
        return;
    // Stopped only after the visibility test, because the timer repeats and that repetition is
    // what retries until the dialog is shown.
    KillTimer(id);
    if (id == kFirstLayoutTimerId)
    {
        // Read before the first style is applied, which stores its own.
        const int stored = NormalizeStyle(CProgramOptions::GetInstance().m_nFindFileDlgStyle);
        SetDlgStyle(m_nStyle);
        // A dialog that is not embedded starts with both groups folded; an embedded one keeps at
        // most one of them open when its style shows results.
        if (!IsEmbedded())
        {
            m_bOptionsExpanded = false;
            m_bResultsExpanded = false;
        }
        else if (m_bOptionsExpanded && m_bResultsExpanded && StyleShowsGroup(m_nStyle, IDC_GROUP_RESULTS))
        {
            // A search that started with the pane (the first one of a new
            // window) keeps its rows in view, as they are found and after:
            // the options fold instead.
            if (m_bSearching || m_pResult)
                m_bOptionsExpanded = false;
            else
                m_bResultsExpanded = false;
        }
        ApplyGroupVisibility();
        // With style 0 current and 2 stored, SetDlgStyle above has already written 0 to the
        // options. The 2 survives only in the local value, and passes through m_nPendingStyle to
        // the second timer, which applies and stores it again.
        if (stored != m_nStyle)
        {
            m_nPendingStyle = stored;
            SetTimer(kStyleTimerId, 1);
        }
        return;
    }
    if (m_nPendingStyle >= 0)
    {
        const int style = m_nPendingStyle;
        // Cleared before the style is applied, so a further tick finds -1 and does nothing.
        m_nPendingStyle = -1;
        SetDlgStyle(style);
    }
}

// ------------------------------------------------- quick operations

void CFindFileDlg::OnReplace()
{
    // Over the files a "Replace in Files" search finds, one match at a time.
    if (StepsThroughFiles())
    {
        StepInFiles(StepKind::Replace);
        return;
    }
    // Reached in the other styles, and in "Replace in Files" when no steps are running and the
    // target is a viewer the user opened, which searches its own text.
    QuickReplace(false);
}

void CFindFileDlg::OnReplaceAll()
{
    // Over the files a "Replace in Files" search finds; a viewer's own text
    // is replaced as before.
    if (StepsThroughFiles())
    {
        StartReplaceInFiles();
        return;
    }
    QuickReplace(true);
}

void CFindFileDlg::QuickReplace(bool all)
{
    IFindTarget* target = GetFindTarget();
    // The style, the kind of target and the expression settings together decide whether the viewer
    // is called and with which syntax. The calls below use target without a test, so d.call may
    // only be set when there is one.
    const QuickDispatch d =
        DecideQuickOperation(all ? QuickOperation::ReplaceAll : QuickOperation::Replace, m_nStyle,
                             QuickKind(target), m_pUse->isChecked(), m_pSyntax->currentIndex());
    // Reporting does not end the operation; whether the viewer is called depends on d.call alone.
    if (d.reportAssertion)
        ReportAssertion(u"GetDlgStyle() == QUICK_REPLACE", kStylesAssertSource, __LINE__);
    if (!d.call)
        return;
    const WString findText = m_pFind->currentText().toStdU16String();
    const WString replaceText = m_pReplace->currentText().toStdU16String();
    if (all)
        target->ReplaceAllText(findText, replaceText, m_pMatchCase->isChecked(),
                               m_pWholeWord->isChecked(), m_pSearchUp->isChecked(),
                               m_pSearchHidden->isChecked(), d.syntax);
    else
        target->ReplaceText(findText, replaceText, m_pMatchCase->isChecked(),
                            m_pWholeWord->isChecked(), m_pSearchUp->isChecked(),
                            m_pSearchHidden->isChecked(), d.syntax);
}

void CFindFileDlg::OnBookmarkAll()
{
    IFindTarget* target = GetFindTarget();
    const QuickDispatch d = DecideQuickOperation(QuickOperation::BookmarkAll, m_nStyle,
                                                 QuickKind(target), m_pUse->isChecked(),
                                                 m_pSyntax->currentIndex());
    // As in QuickReplace, d.call has to imply a target.
    if (d.call)
        target->BookmarkAllMatches(m_pFind->currentText().toStdU16String(), m_pMatchCase->isChecked(),
                                   m_pWholeWord->isChecked(), m_pSearchUp->isChecked(),
                                   m_pSearchHidden->isChecked(), d.syntax);
}

// ------------------------------------------------------------ tips

void CFindFileDlg::ShowDisabledTip(const QPoint& globalPos)
{
    for (QWidget* button : {static_cast<QWidget*>(m_pFindPieces), static_cast<QWidget*>(m_pReplacePieces)})
    {
        DisabledTip tip;
        // The state is tested again because it may have changed during the timer's delay: the
        // button may be enabled or hidden by now, or the pointer gone from it. The tip is looked
        // up last, by the id in the object name, and a button without one is passed over.
        if (button->isEnabled() || !button->isVisible() ||
            !button->rect().contains(button->mapFromGlobal(globalPos)) ||
            !TipForDisabledButton(button->objectName().toInt(), tip))
            continue;
        // Offset so the pointer does not cover the tip: a pointer at 100,200 puts it at 112,216.
        // The texts are escaped because the tip is rich text, where a "<" in an expression hint
        // would be taken for markup.
        QToolTip::showText(globalPos + QPoint(12, 16),
                           QStringLiteral("<b>%1</b><br>%2")
                               .arg(StyleString(tip.title).toHtmlEscaped(),
                                    StyleString(tip.text).toHtmlEscaped()),
                           button);
        return;
    }
}
