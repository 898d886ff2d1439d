// The item-information pane under a file panel: the focused item's picture,
// name and type, and the figures of the volume holding it. Pictures and
// names are found on two workers (at most one of each at a time; a newer
// item waits for the 200 ms timer after the running one ends). The workers
// share their job with the pane, so the pane never waits for them and a
// result that arrives after the pane is gone is dropped. The name renames
// the item in place; the top edge drags the pane's height.
#pragma once

#include "filemanager/panes/ItemInfoLines.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPushButton;
class QTimer;

struct ItemInfoJob;
struct ItemPictureJob;

class CItemInfoWnd : public QWidget
{
public:
    explicit CItemInfoWnd(QWidget* parent = nullptr);
    ~CItemInfoWnd() override;

    // The focused item changed (never called for the same row and path).
    void SetItem(const WString& path, int row);
    void Refresh() { SetItem(m_strPath, m_nRow); }

    int GetPaneHeight() const { return m_nHeight; }
    void SetPaneHeight(int height) { m_nHeight = infopane::ClampHeight(height); }
    const std::vector<bool>& GetVisibility() const { return m_visible; }
    void SetVisible(int part, bool on);

    const WString& GetPath() const { return m_strPath; }
    const ItemInfoLines& GetLines() const { return m_lines; }
    bool HasImage() const { return !m_picture.isNull(); }
    // Why the item's picture is not shown; empty when it is, or when the
    // item has none.
    const QString& GetPictureRefusal() const { return m_pictureRefusal; }
    QRect PictureRect() const;
    // Starts the in-place rename of the name line.
    bool BeginEdit(int line);
    QLineEdit* Editor() const { return m_pEdit; }
    void EndEdit(bool commit);

    // The panel lays itself out again (after a height drag).
    std::function<void()> relayoutParent;
    // A renamed item: the row gets its new path.
    std::function<void(int row, const WString& newPath)> itemRenamed;
    // A rename onto a taken name: the "MoveFile" box; true for Retry.
    std::function<bool(int code, const WString& path)> askRetry;
    // The volume figures of a path; read on the information worker.
    std::function<std::optional<VolumeFigures>(const std::string& path)> readVolume;

    // A picture arrived for the item shown now (told after it is applied).
    std::function<void(const WString& path)> pictureShown;

    // Workers of each kind running now, and the most there ever were.
    static std::atomic<int> s_nInfoWorkers;
    static std::atomic<int> s_nPictureWorkers;
    static std::atomic<int> s_nPeakWorkers;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTick();
    void StartPictureWorker();
    void StartInfoWorker();
    void BuildLines();
    void UpdateAccessibleText();
    void LayoutText();
    void PlaceEditors();
    int HitTestLine(const QPoint& point) const;

    WString m_strPath;
    int m_nRow = -1;
    bool m_bPicturePending = false;
    bool m_bInfoPending = false;
    bool m_bPictureRunning = false;
    bool m_bInfoRunning = false;
    QTimer* m_pTimer = nullptr;

    WString m_strName;
    WString m_strType;
    WString m_strDrive;
    std::optional<VolumeFigures> m_figures;
    QImage m_picture;
    // Why the item shows no picture (too large, not a regular file): drawn
    // where the picture would be; empty otherwise.
    QString m_pictureRefusal;

    std::vector<bool> m_visible;
    ItemInfoLines m_lines;
    std::vector<QRect> m_lineRects;
    int m_nTextLeft = 0;
    int m_nHovered = -1;
    int m_nEdited = -1;

    int m_nHeight = infopane::DefaultHeight;
    bool m_bDragging = false;
    int m_nPressY = 0;

    QLineEdit* m_pEdit = nullptr;
    QPushButton* m_pSave = nullptr;
    QPushButton* m_pCancel = nullptr;
};
