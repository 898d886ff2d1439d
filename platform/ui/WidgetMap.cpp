#include "platform/ui/WidgetMap.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QStatusBar>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace
{
// Enough rows for any window a test looks at; a list of a million rows
// must not make each picture a million lines.
constexpr int kMaxRows = 300;
constexpr int kMaxText = 4000;

QString Clean(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '))
        .replace(QLatin1Char('\r'), QLatin1Char(' '))
        .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    if (text.size() > kMaxText)
        text.truncate(kMaxText);
    return text;
}

QString RectText(const QRect& r)
{
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QRect GlobalRect(const QWidget* w, const QRect& local)
{
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

void Line(QString& out, int depth, const char* kind, const QString& cls, const QString& name,
          const QRect& globalRect, const QString& flags, const QString& text)
{
    out += QString::number(depth);
    out += u'\t';
    out += QLatin1String(kind);
    out += u'\t';
    out += cls;
    out += u'\t';
    out += name;
    out += u'\t';
    out += RectText(globalRect);
    out += u'\t';
    out += flags;
    out += u'\t';
    out += Clean(text);
    out += u'\n';
}

// Custom-drawn controls tell what they show through their accessibility
// interface, as they would to a screen reader; Qt's own widgets are read
// directly.
QAccessibleInterface* CustomInterface(QWidget* w)
{
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w) ||
        qobject_cast<QAbstractButton*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
        qobject_cast<QTextEdit*>(w) || w->isWindow())
        return nullptr;
    return QAccessible::queryAccessibleInterface(w);
}

QString ShownText(QWidget* w)
{
    // What the edit shows: a password field's mask, never the password.
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->displayText();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    // A bar without text still shows how far it is.
    if (auto* bar = qobject_cast<QProgressBar*>(w))
        return QString::number(bar->value());
    if (auto* text = qobject_cast<QPlainTextEdit*>(w))
        return text->toPlainText().left(kMaxText);
    if (auto* text = qobject_cast<QTextEdit*>(w))
        return text->toPlainText().left(kMaxText);
    // The message a status bar draws itself (not a child label).
    if (auto* bar = qobject_cast<QStatusBar*>(w))
        return bar->currentMessage();
    if (w->isWindow())
        return w->windowTitle();
    // A bar's name as it is now (its accessible name is the one it was
    // made with).
    if (auto* bar = qobject_cast<QToolBar*>(w))
        return bar->windowTitle();
    // The accessible value, else the name.
    if (QAccessibleInterface* iface = CustomInterface(w))
    {
        QString value = iface->text(QAccessible::Value);
        if (value.isEmpty())
            value = iface->text(QAccessible::Name);
        return value;
    }
    return {};
}

// The selected text a custom-drawn control tells through its accessible
// text interface, as a line of its own.
void DescribeSelection(QString& out, int depth, QWidget* w)
{
    QAccessibleInterface* iface = CustomInterface(w);
    QAccessibleTextInterface* text = iface ? iface->textInterface() : nullptr;
    if (!text || text->selectionCount() < 1)
        return;
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    Line(out, depth, "selection", QString(), QString(), GlobalRect(w, w->rect()), QString(),
         text->text(start, end));
}

QString Flags(QWidget* w)
{
    QString flags;
    if (w->hasFocus())
        flags += u'F';
    if (!w->isEnabled())
        flags += u'D';
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && button->isChecked())
        flags += u'C';
    return flags;
}

void DescribeItemView(QString& out, int depth, QAbstractItemView* view)
{
    QAbstractItemModel* model = view->model();
    if (model == nullptr)
        return;
    QWidget* viewport = view->viewport();
    const QModelIndex root = view->rootIndex();
    const int columns = model->columnCount(root);
    const QModelIndex current = view->currentIndex();
    QModelIndex index = view->indexAt(QPoint(1, 1));
    if (!index.isValid() && model->rowCount(root) > 0)
        index = model->index(0, 0, root);
    // Icons and wrapped lists place items side by side: they are taken in
    // the model's order, each one the viewport shows.
    const auto* list = qobject_cast<QListView*>(view);
    const bool sideBySide = list && (list->viewMode() == QListView::IconMode || list->isWrapping());
    int rows = 0;
    for (; index.isValid() && rows < kMaxRows; ++rows)
    {
        const QRect rowRect = view->visualRect(index);
        if (rowRect.top() > viewport->height() || rowRect.left() > viewport->width())
            break;
        if (sideBySide && !rowRect.intersects(viewport->rect()))
        {
            if (index.row() + 1 >= model->rowCount(index.parent()))
                break;
            index = model->index(index.row() + 1, 0, index.parent());
            continue;
        }
        QString cells;
        for (int c = 0; c < columns; ++c)
        {
            if (c > 0)
                cells += QStringLiteral(" | ");
            cells += model->index(index.row(), c, index.parent()).data(Qt::DisplayRole).toString();
        }
        QString flags;
        if (view->selectionModel() != nullptr && view->selectionModel()->isRowSelected(index.row(), index.parent()))
            flags += u'S';
        if (current.isValid() && current.row() == index.row() && current.parent() == index.parent())
            flags += u'A';
        Line(out, depth, "row", QString::number(index.row()), QString(),
             GlobalRect(viewport, rowRect), flags, cells);
        const QModelIndex next = sideBySide ? QModelIndex() : view->indexAt(QPoint(1, rowRect.bottom() + 2));
        if (!next.isValid() || next == index)
        {
            // Icon and list modes place items side by side: fall back to
            // the model's order for the rest.
            if (index.row() + 1 >= model->rowCount(index.parent()))
                break;
            index = model->index(index.row() + 1, 0, index.parent());
            continue;
        }
        index = next;
    }
}

void DescribeHeader(QString& out, int depth, QHeaderView* header)
{
    QAbstractItemModel* model = header->model();
    if (model == nullptr)
        return;
    for (int visual = 0; visual < header->count(); ++visual)
    {
        const int logical = header->logicalIndex(visual);
        if (header->isSectionHidden(logical))
            continue;
        QRect r = header->orientation() == Qt::Horizontal
            ? QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical), header->height())
            : QRect(0, header->sectionViewportPosition(logical), header->width(), header->sectionSize(logical));
        // Only the part a user can see (and click): a section scrolled or
        // cut off by the panel's edge is left out.
        r = r.intersected(header->viewport()->rect());
        if (r.isEmpty())
            continue;
        QString flags;
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
            flags += header->sortIndicatorOrder() == Qt::AscendingOrder ? u'^' : u'v';
        Line(out, depth, "section", QString::number(logical), QString(),
             GlobalRect(header->viewport(), r), flags,
             model->headerData(logical, header->orientation(), Qt::DisplayRole).toString());
    }
}

void DescribeActions(QString& out, int depth, QWidget* w)
{
    auto describe = [&](QAction* action, const QRect& r) {
        if (action->isSeparator() || !action->isVisible() || r.isEmpty())
            return;
        QString flags;
        if (!action->isEnabled())
            flags += u'D';
        if (action->isChecked())
            flags += u'C';
        QString text = action->text();
        text.remove(u'&');
        Line(out, depth, "action", QString(), action->objectName(), GlobalRect(w, r), flags, text);
    };
    if (auto* bar = qobject_cast<QMenuBar*>(w))
    {
        for (QAction* action : bar->actions())
            describe(action, bar->actionGeometry(action));
    }
    else if (auto* menu = qobject_cast<QMenu*>(w))
    {
        for (QAction* action : menu->actions())
            describe(action, menu->actionGeometry(action));
    }
}

void DescribeTabs(QString& out, int depth, QTabBar* bar)
{
    for (int i = 0; i < bar->count(); ++i)
    {
        QString flags;
        if (i == bar->currentIndex())
            flags += u'A';
        if (!bar->isTabEnabled(i))
            flags += u'D';
        Line(out, depth, "tab", QString::number(i), QString(), GlobalRect(bar, bar->tabRect(i)), flags,
             bar->tabText(i));
    }
}

void DescribeWidget(QString& out, int depth, QWidget* w)
{
    if (!w->isVisible())
        return;
    Line(out, depth, w->isWindow() ? "window" : "widget", QString::fromLatin1(w->metaObject()->className()),
         w->objectName(), GlobalRect(w, w->rect()), Flags(w), ShownText(w));
    if (auto* header = qobject_cast<QHeaderView*>(w))
        DescribeHeader(out, depth + 1, header);
    else if (auto* view = qobject_cast<QAbstractItemView*>(w))
        DescribeItemView(out, depth + 1, view);
    else if (auto* tabs = qobject_cast<QTabBar*>(w))
        DescribeTabs(out, depth + 1, tabs);
    else
        DescribeActions(out, depth + 1, w);
    DescribeSelection(out, depth + 1, w);
    for (QObject* child : w->children())
    {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget != nullptr && !childWidget->isWindow())
            DescribeWidget(out, depth + 1, childWidget);
    }
}
}  // namespace

QString DescribeVisibleWidgets()
{
    QString out;
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        // Qt calls a window visible as soon as it asks the X server to map
        // it; until the server has exposed it a click at its place lands on
        // the window below (a menu item clicked that way closes the menu
        // and runs nothing).
        const QWindow* window = w->windowHandle();
        if (window == nullptr || !window->isExposed())
            continue;
        DescribeWidget(out, 0, w);
    }
    return out;
}

namespace
{
// Rebuilding the map walks every widget, which in a sanitized build is most
// of what an idle program does. Right after anything a user does or any
// widget showing or hiding it is rebuilt every 150 ms; while nothing
// changes, less and less often, down to once in 800 ms (a change a job
// makes on its own is then seen that late at worst).
class WidgetMapWriter : public QObject
{
public:
    explicit WidgetMapWriter(QString path) : QObject(qApp), m_path(std::move(path))
    {
        connect(&m_timer, &QTimer::timeout, this, &WidgetMapWriter::Write);
        m_timer.start(kQuick);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type())
        {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::FocusIn:
        case QEvent::Expose:
            // Restarting on every event would hold the timer back for as
            // long as events come.
            if (m_timer.interval() != kQuick)
                m_timer.start(kQuick);
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kQuick = 150;
    static constexpr int kSlow = 800;

    void Write()
    {
        QString now = DescribeVisibleWidgets();
        if (now == m_last)
        {
            m_timer.setInterval(std::min(m_timer.interval() * 2, kSlow));
            return;
        }
        m_timer.setInterval(kQuick);
        QSaveFile file(m_path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(now.toUtf8());
        if (file.commit())
            m_last = std::move(now);
    }

    QString m_path;
    QString m_last;
    QTimer m_timer;
};
}  // namespace

void InstallWidgetMapFromEnvironment()
{
    const QString path = qEnvironmentVariable("VARKEL_WIDGET_MAP");
    if (path.isEmpty())
        return;
    new WidgetMapWriter(path);
}
