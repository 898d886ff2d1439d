// The breadcrumb bar: a path as a row of clickable parts over a gradient,
// the leading parts behind a marker when the row does not fit, the part
// under the mouse highlighted, and an in-place edit (with completion from
// the typed parent's folders) for typing a whole path.
#pragma once

#include "filemanager/panes/CrumbBar.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLineEdit;

class CQBCrumbBar : public QWidget
{
public:
    explicit CQBCrumbBar(QWidget* parent = nullptr);
    ~CQBCrumbBar() override;

    // The rules: separator, mode, flags, margin, gap, marker.
    CrumbBarModel& Model() { return m_model; }
    void SetPath(const QString& path);
    QString GetPath() const;
    // The height of a line of text plus 6.
    int GetBarHeight() const;

    void SetGradient(const QColor& left, const QColor& right);

    // Clicks and typed paths (codes 1000-1005 and 1010).
    std::function<void(const CrumbClick&)> onNotify;
    // A right press: the owner's menu at that point (global coordinates).
    std::function<void(const QPoint&)> onRightPress;

    // The in-place edit while it is open, else null.
    QLineEdit* InplaceEdit() const { return m_edit; }
    void StartEdit();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void EnsureLayout();
    void Clicked(Qt::MouseButton button, bool doubleClick, int x);
    void EndEdit(bool accepted);

    CrumbBarModel m_model;
    QColor m_left;
    QColor m_right;
    bool m_gradient = false;
    bool m_doubleClickPending = false;
    QLineEdit* m_edit = nullptr;
};
