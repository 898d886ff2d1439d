/*
 * Turns a drag over an edit box into new text for that box. The target is an event filter on the
 * box and, for an editable combo box, on its inner line edit too. DragEnter decides whether the
 * data is usable, DragMove and Drop rely on that answer, and Drop extracts the text again and
 * replaces the content. RegisterDropTextTarget and RevokeDropTextTarget must be called with the
 * same widget, and revoking deletes the target.
 */
#include "platform/ui/DropTextTarget.h"

#include "base/DropFiles.h"
#include "base/Strings.h"
#include "platform/Utf8.h"

#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include <vector>

bool GetDroppedFilesText(const QMimeData* pData, WString& text)
{
    if (!pData || !pData->hasUrls())
        return false;
    std::vector<WString> paths;
    for (const QUrl& url : pData->urls())
    {
        if (!url.isLocalFile())
            continue;
        // The encoded path gives the name's bytes even where they are not
        // UTF-8 (a decoded QString would have replaced them).
        const QByteArray bytes =
            QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // For a file named "a b" in /tmp the encoded path is "/tmp/a%20b", and undoing the percent
        // encoding gives the bytes of "/tmp/a b".
        paths.push_back(Utf8ToWide(std::string_view(bytes.constData(), size_t(bytes.size()))));
    }
    if (paths.empty())
        return false;
    text = JoinWithSemicolons(paths);
    return true;
}

bool GetDropText(const QMimeData* pData, WString& text)
{
    if (!pData)
        return false;
    // Local files win when the data carries text as well, and in a mix of local and other
    // addresses only the local ones count.
    if (GetDroppedFilesText(pData, text))
        return true;
    // Addresses that are not local files are not taken.
    if (pData->hasUrls() || !pData->hasText())
        return false;
    text = pData->text().toStdU16String();
    return true;
}

namespace
{
QLineEdit* LineEditOf(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line;
    if (auto* combo = qobject_cast<QComboBox*>(edit))
        return combo->lineEdit();
    return nullptr;
}

uint32_t KeyState(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ControlModifier ? MK_CONTROL : 0) |
           (modifiers & Qt::ShiftModifier ? MK_SHIFT : 0);
}

// Qt's drop actions carry the same values as the drop effects.
Qt::DropAction Effect(const QDropEvent* event)
{
    return Qt::DropAction(ChooseDropEffect(KeyState(event->modifiers()),
                                           uint32_t(event->possibleActions())));
}

// Runs the whole extraction and drops the result, so a drag is accepted by the same rule that the
// drop applies later.
bool Offers(const QMimeData* data)
{
    WString ignored;
    return data && (data->hasText() || data->hasUrls()) && GetDropText(data, ignored);
}
} // namespace

// The box becomes the QObject parent, so a target that is not revoked is deleted together with it.
CDropTextTarget::CDropTextTarget(QWidget* edit) : QObject(edit), m_pEdit(edit)
{
}

bool CDropTextTarget::eventFilter(QObject*, QEvent* event)
{
    return HandleEvent(event);
}

bool CDropTextTarget::HandleEvent(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    {
        auto* drag = static_cast<QDropEvent*>(event);
        // Extraction may walk a long file list, so it runs on entry and the moves reuse the
        // answer. The flag stays set after a leave or a drop; the next entry overwrites it.
        if (event->type() == QEvent::DragEnter)
            m_bAccepted = Offers(drag->mimeData());
        // Chosen anew on each move, because the user can press or release Ctrl and Shift during
        // the drag.
        const Qt::DropAction effect = m_bAccepted ? Effect(drag) : Qt::IgnoreAction;
        if (effect == Qt::IgnoreAction)
        {
            drag->ignore();
            // Returning true even for a refusal keeps the event from the widget's own drag
            // handling, which would otherwise apply its own rules.
            return true;
        }
        if (QLineEdit* line = LineEditOf(m_pEdit))
        {
            if (event->type() == QEvent::DragEnter)
                line->setFocus(Qt::OtherFocusReason);
            line->setCursorPosition(line->cursorPositionAt(line->mapFrom(m_pEdit, drag->position().toPoint())));
        }
        drag->setDropAction(effect);
        drag->accept();
        return true;
    }
    case QEvent::DragLeave:
        return true;
    case QEvent::Drop:
    {
        auto* drop = static_cast<QDropEvent*>(event);
        WString text;
        if (!m_bAccepted || !GetDropText(drop->mimeData(), text))
        {
            drop->ignore();
            return true;
        }
        QString value = QString::fromStdU16String(text);
        // The box keeps no more than it can hold; cut before handing it over
        // so a huge drop costs no more than a full box.
        if (QLineEdit* line = LineEditOf(m_pEdit); line && value.size() > line->maxLength())
            value.truncate(line->maxLength());
        // The combo box is tested first because LineEditOf would also find its inner field; this
        // way the text is set through the combo box itself.
        if (auto* combo = qobject_cast<QComboBox*>(m_pEdit))
            combo->setEditText(value);
        else if (QLineEdit* line = LineEditOf(m_pEdit))
            line->setText(value);
        drop->setDropAction(Effect(drop));
        drop->accept();
        return true;
    }
    default:
        return false;
    }
}

CDropTextTarget* RegisterDropTextTarget(QWidget* edit)
{
    if (!edit)
        return nullptr;
    auto* target = new CDropTextTarget(edit);
    edit->setAcceptDrops(true);
    edit->installEventFilter(target);
    // The field inside a combo box is a widget of its own and receives its own drag events. For a
    // plain line edit LineEditOf returns the edit itself, which is already set up above.
    if (QLineEdit* line = LineEditOf(edit); line && line != edit)
    {
        line->setAcceptDrops(true);
        line->installEventFilter(target);
    }
    return target;
}

void RevokeDropTextTarget(QWidget* edit, CDropTextTarget* target)
{
    if (!edit || !target)
        return;
    edit->removeEventFilter(target);
    if (QLineEdit* line = LineEditOf(edit); line && line != edit)
        line->removeEventFilter(target);
    edit->setAcceptDrops(false);
    // The caller's pointer is dead from here on and must not be used again.
    delete target;
}
