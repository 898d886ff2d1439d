/*
 * Draws a path as a row of clickable parts and lets the user type a new one in place. The model
 * holds the path, the layout and the hot part; the widget passes it text widths and mouse
 * positions, and paints what it answers. Clicks and accepted edits go to the owner through
 * onNotify, right presses through onRightPress. Painting, hovering and clicking each lay the row
 * out first, because they depend on current positions. One line edit at most is open at a time,
 * and m_edit is null whenever none is.
 */
#include "filemanager/panes/ui/CrumbBarWnd.h"

#include "filemanager/panes/ui/PaneDrawing.h"
#include "filemanager/panes/ui/PaneText.h"
#include "platform/ui/PathCompletion.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

namespace
{
crumbs::Button ButtonOf(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return crumbs::Button::Right;
    if (button == Qt::MiddleButton)
        return crumbs::Button::Middle;
    // Buttons other than right and middle count as left.
    return crumbs::Button::Left;
}
}  // namespace

CQBCrumbBar::CQBCrumbBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VrkBreadCrumb"));
    // Without tracking, Qt reports moves only while a button is held, and parts would not light up
    // under the mouse.
    setMouseTracking(true);
    // Qt does not clear the background for such a widget, so paintEvent has to cover the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
}

CQBCrumbBar::~CQBCrumbBar() = default;

void CQBCrumbBar::SetPath(const QString& path)
{
    m_model.SetPath(PaneWString(path));
    // What the bar draws, as a screen reader (and the widget map) reads it.
    setAccessibleName(PaneQString(m_model.GetShownPath()));
    update();
}

QString CQBCrumbBar::GetPath() const
{
    return PaneQString(m_model.GetPath());
}

int CQBCrumbBar::GetBarHeight() const
{
    return fontMetrics().height() + 6;
}

void CQBCrumbBar::SetGradient(const QColor& left, const QColor& right)
{
    m_gradient = true;
    m_left = left;
    m_right = right;
    update();
}

void CQBCrumbBar::EnsureLayout()
{
    const QFontMetrics metrics = fontMetrics();
    // Measures the same one-line form that paintEvent draws, so widths and hit areas match the
    // visible text. Hot parts are measured in the plain font too.
    m_model.Layout(width(), [&](const WString& text) {
        return metrics.horizontalAdvance(PaneOneLine(PaneQString(text)));
    });
}

void CQBCrumbBar::resizeEvent(QResizeEvent*)
{
    // The parts that fit change with the width.
    m_model.SetPath(m_model.GetPath());
}

void CQBCrumbBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_gradient)
        DrawHorizontalGradient(painter, rect(), m_left, m_right, 100);
    else
        painter.fillRect(rect(), palette().color(QPalette::Base));
    EnsureLayout();
    const QColor text = palette().color(QPalette::WindowText);
    const QColor hot = palette().color(QPalette::Link);
    QFont hotFont = font();
    hotFont.setUnderline(true);
    int x = m_model.margin;
    // Captures x by reference, so each call draws at the position the row has reached so far.
    const auto drawText = [&](const QString& s, int w, bool isHot) {
        painter.setFont(isHot ? hotFont : font());
        painter.setPen(isHot ? hot : text);
        painter.drawText(QRect(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         PaneOneLine(s));
    };
    const auto& parts = m_model.GetCrumbs();
    if (m_model.ShowsMarker())
    {
        // The marker stands in for the part just before the first visible one: with part 2 first,
        // it is hot when Hot() is 1.
        drawText(PaneQString(m_model.markerText), m_model.MarkerWidth(),
                 m_model.Hot() == m_model.FirstVisible() - 1);
        x += m_model.MarkerWidth() + m_model.gap;
    }
    for (size_t i = size_t(m_model.FirstVisible()); i < parts.size(); ++i)
    {
        drawText(PaneQString(parts[i].shown), parts[i].width, int(i) == m_model.Hot());
        x += parts[i].width + m_model.gap;
    }
}

void CQBCrumbBar::mouseMoveEvent(QMouseEvent* event)
{
    EnsureLayout();
    // Moves arrive in quick succession; repainting waits for the model to answer true.
    if (m_model.SetHotAt(int(event->position().x())))
        update();
}

void CQBCrumbBar::leaveEvent(QEvent*)
{
    m_model.ClearHot();
    update();
}

void CQBCrumbBar::mousePressEvent(QMouseEvent* event)
{
    // A fresh press drops a flag left by a double-click whose release did not arrive here;
    // otherwise this press's own release would be swallowed.
    m_doubleClickPending = false;
    if (event->button() == Qt::RightButton && onRightPress)
        onRightPress(event->globalPosition().toPoint());
}

// Qt sends press, release, double-click, release. The first release has already been handled as a
// single click, so the model sees a single and then a double click.
void CQBCrumbBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double-click acts at once; the release that may follow it is no
    // click of its own.
    m_doubleClickPending = true;
    Clicked(event->button(), true, int(event->position().x()));
}

void CQBCrumbBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_doubleClickPending)
    {
        m_doubleClickPending = false;
        return;
    }
    Clicked(event->button(), false, int(event->position().x()));
}

void CQBCrumbBar::Clicked(Qt::MouseButton button, bool doubleClick, int x)
{
    EnsureLayout();
    const CrumbClick click = m_model.Click(ButtonOf(button), doubleClick, x);
    // The edit opens before the owner is notified, so the handler can already find it through
    // InplaceEdit().
    if (click.startEdit)
        StartEdit();
    if (click.notify && onNotify)
        onNotify(click);
}

void CQBCrumbBar::StartEdit()
{
    if (m_edit)
        return;
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("VrkBreadCrumbEdit"));
    m_edit->setProperty("controlId", 4659);
    m_edit->setGeometry(rect());
    m_edit->setMaxLength(32767);
    m_edit->setText(PaneQString(m_model.StartEditText()));
    m_edit->selectAll();
    // Folder names complete in place, listed off the window's thread.
    InstallPathCompletion(m_edit, PathCompletion::Folders);
    // Qt runs the filter installed last first, so Return and Escape reach this bar ahead of
    // filters put on the edit earlier.
    m_edit->installEventFilter(this);
    m_edit->show();
    m_edit->setFocus();
}

bool CQBCrumbBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit)
    {
        if (event->type() == QEvent::KeyPress)
        {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
            {
                // Escape discards the text, Return and Enter accept it. The key counts as handled
                // and goes no further; losing the focus also discards, but that event is passed
                // on.
                EndEdit(key != Qt::Key_Escape);
                return true;
            }
        }
        else if (event->type() == QEvent::FocusOut)
            EndEdit(false);
    }
    return QWidget::eventFilter(watched, event);
}

void CQBCrumbBar::EndEdit(bool accepted)
{
    if (!m_edit)
        return;
    QLineEdit* edit = m_edit;
    // Cleared, and the filter removed, before hiding: hiding a focused edit sends FocusOut, which
    // would otherwise enter EndEdit again.
    m_edit = nullptr;
    edit->removeEventFilter(this);
    const QString text = edit->text();
    edit->hide();
    // Deletion is deferred because this may be running inside the edit's own event delivery.
    edit->deleteLater();
    if (!accepted)
        return;
    // When the model answers nothing for the text, the edit just closes and the owner is not told.
    if (const auto typed = m_model.PathEdited(PaneWString(text)))
    {
        setAccessibleName(PaneQString(m_model.GetShownPath()));
        update();
        if (onNotify)
            onNotify(*typed);
    }
}
