/*
 * Serves an editable combo box through its line edit, by two routes that end in the same QLineEdit
 * calls. A key goes to HandleEditShortcut, which meets it first as a shortcut override, merely
 * claimed, and then as a key press, carried out. A menu command goes from OpenComboEditMenu to the
 * caller's callback, which can hand the id to RunComboEditCommand; that tries GetQuickFillText
 * first and then the plain edit commands. No state is kept here: the open popup is held by the
 * caller's QPointer.
 */
#include "filemanager/controls/ComboEditing.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "base/SystemProbes.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/CmdUI.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace
{
const char16_t kImageExtensions[] = u"bmp;cda;emf;gif;jfif;jpe;jpeg;jpg;pic;png;psd";
const char16_t kVideoExtensions[] =
    u"3g2;3ga;3gp;3gp2;3gpp;ac3;alac;amr;amv;aob;ape;asf;asx;avi;bdmv;divx;dts;dv;evo;f4v;flac;"
    u"flc;fli;flic;flv;hdmov;m1v;m2p;m2t;m2ts;m2v;m3u8;m4b;m4v;mka;mkv;mlp;mod;mov;mp2v;mp4;mp4v;"
    u"mpa;mpc;mpcpl;mpe;mpeg;mpg;mpls;mpv2;mpv4;mts;mxf;oga;ogg;ogm;ogv;opus;pva;ra;rec;rm;rmm;"
    u"rmvb;rt;thm;trp;ts;tta;tts;vob;webm;wms;wmv;wmz;wpl;wv";
const char16_t kMusicExtensions[] = u"adt;adts;aif;aifc;aiff;au;cda;m3u;m4a;mp2;mp3;mid;midi;rmi;"
                                    u"snd;wav;wax;wm;wma;wmd;wmdb;wmx;wvx";

enum class EditKey
{
    None,
    Copy,
    Undo,
    Paste,
    Cut
};

// Control is tested before Shift, so Ctrl+Shift+Insert copies rather than pastes, and
// Ctrl+Shift+Delete is no edit key at all.
EditKey ClassifyKey(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods =
        key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (mods & Qt::ControlModifier)
    {
        if (key->key() == Qt::Key_Insert)
            return EditKey::Copy;
        if (key->key() == Qt::Key_Z)
            return EditKey::Undo;
    }
    else if (mods & Qt::ShiftModifier)
    {
        if (key->key() == Qt::Key_Insert)
            return EditKey::Paste;
        if (key->key() == Qt::Key_Delete)
            return EditKey::Cut;
    }
    return EditKey::None;
}
} // namespace

bool GetQuickFillText(UINT nID, WString& text)
{
    switch (nID)
    {
    case ID_INSERT_ALL_FIXED_DRIVES:
    {
        std::vector<WString> drives;
        GetDriveList(WString(), drives, DRIVE_FIXED);
        text = JoinWithSemicolons(drives);
        return true;
    }
    case ID_INSERT_IMAGE_EXTENSIONS:
        text = kImageExtensions;
        return true;
    case ID_INSERT_VIDEO_EXTENSIONS:
        text = kVideoExtensions;
        return true;
    case ID_INSERT_MUSIC_EXTENSIONS:
        text = kMusicExtensions;
        return true;
    default:
        // The text is left untouched here, and the false is what sends RunComboEditCommand on to
        // its own commands.
        return false;
    }
}

bool HandleEditShortcut(QLineEdit* pEdit, QEvent* pEvent)
{
    if (!pEdit ||
        (pEvent->type() != QEvent::KeyPress && pEvent->type() != QEvent::ShortcutOverride))
        return false;
    auto* key = static_cast<QKeyEvent*>(pEvent);
    const EditKey what = ClassifyKey(key);
    if (what == EditKey::None)
        return false;
    // Qt asks with this event before it fires a shortcut; accepting it makes the key arrive as an
    // ordinary key press. The edit must not be changed yet, or one Shift+Insert would paste twice.
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        key->accept();
        return true;
    }
    switch (what)
    {
    case EditKey::Copy:
        pEdit->copy();
        break;
    case EditKey::Undo:
        pEdit->undo();
        break;
    case EditKey::Paste:
        pEdit->paste();
        break;
    case EditKey::Cut:
        pEdit->cut();
        break;
    case EditKey::None:
        break;
    }
    return true;
}

void FillComboBoxFromList(QComboBox* pCombo, const std::vector<WString>& list)
{
    if (!pCombo)
        return;
    // The combo is not cleared: items it already holds move behind the new ones, and filling it
    // twice with one list shows that list twice.
    int index = 0;
    for (const WString& text : list)
        pCombo->insertItem(index++, QString::fromStdU16String(text));
}

void OpenComboEditMenu(QPointer<QMenu>& menu, size_t nIndex, QWidget* pOwner,
                       std::function<void(UINT)> onCommand, const WChar* source,
                       const QPoint& globalPos)
{
    // An earlier popup was given WA_DeleteOnClose below, so closing it also disposes of it and the
    // pointer can be overwritten.
    if (menu)
        menu->close();
    // The callback may use the owner, so the action checks this QPointer, which turns null once
    // the owner is destroyed, before it calls.
    QPointer<QWidget> owner(pOwner);
    menu = CreatePopupMenu(IDR_MENU_COMBO_EDIT, nIndex, pOwner,
                           [owner, onCommand](UINT nID, const WString& text, QMenu* pMenu)
                           {
                               auto* action = new QAction(QString::fromStdU16String(text), pMenu);
                               SetActionCommandId(action, nID);
                               QObject::connect(action, &QAction::triggered, pMenu,
                                                [owner, onCommand, nID]
                                                {
                                                    if (owner)
                                                        onCommand(nID);
                                                });
                               return action;
                           });
    if (!menu)
    {
        ReportAssertion(u"pMenu", source, __LINE__);
        return;
    }
    // Deletion on close sets the caller's QPointer back to null, so it tells whether a popup is
    // open. popup() returns at once; the commands come later, through the actions' triggered
    // signals.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(globalPos);
}

bool RunComboEditCommand(QLineEdit* pEdit, UINT nID)
{
    WString fill;
    if (GetQuickFillText(nID, fill))
    {
        // Inserting over a full selection replaces the text and keeps the undo history, which
        // setText would clear.
        pEdit->selectAll();
        pEdit->insert(QString::fromStdU16String(fill));
        return true;
    }
    switch (nID)
    {
    case ID_EDIT_DELETE:
        // Inserting nothing removes the selected text; without a selection the edit stays as it
        // is.
        pEdit->insert(QString());
        return true;
    case ID_EDIT_COPY:
        pEdit->copy();
        return true;
    case ID_EDIT_CUT:
        pEdit->cut();
        return true;
    case ID_EDIT_PASTE:
        pEdit->paste();
        return true;
    case ID_EDIT_SELECT_ALL:
        pEdit->selectAll();
        return true;
    case ID_EDIT_UNDO:
        pEdit->undo();
        return true;
    default:
        return false;
    }
}
