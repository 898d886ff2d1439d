// CViewFilePic: the viewer's picture child. It shows one file's picture
// (or, for items without one, the picture of their type) fitted into the
// window, never enlarged, or at a zoom factor with scroll bars, always
// anchored at the top left.
//
// The picture is decoded on a worker (FetchItemImagesThreadProc), one
// request at a time, started by a 200 ms timer; "Loading, please wait..."
// shows meanwhile. The request is shared with its worker, so closing the
// view never waits for a decode of a huge picture or a stalled mount. In
// fit mode the worker decodes scaled to the window; zoom decodes the whole
// picture.
//
//   auto* pic = new CViewFilePic;
//   pic->Create(viewer, 101);
//   pic->SetPicturePath(u"/home/u/a.jpg");
#pragma once

#include "console/protocol/IViewFileManagerCommands.h"
#include "filemanager/shell/ui/ShellImageExtractor.h"
#include "platform/ui/View.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>

class QScrollBar;
struct ItemImageRequest;

constexpr int kPictureViewId = 101;

class CViewFilePic : public CView, public IViewFileManagerCommands
{
    DECLARE_DYNCREATE(CViewFilePic)
public:
    CViewFilePic();
    ~CViewFilePic() override;

    // Shows the path's picture from the next timer tick on; the previous
    // picture stays until then.
    void SetPicturePath(const WString& path);
    const WString& GetPicturePath() const { return m_strPicturePath; }

    // Switching the mode starts at factor 1.0.
    void SetZoomMode(bool on);
    // Factors outside 0.01..100, or the current one, are ignored.
    void SetZoomFactor(double factor);
    bool GetZoomMode() const { return m_bZoomMode; }
    double GetZoomFactor() const { return m_dZoomFactor; }

    bool IsImageReady() const { return m_bImageReady; }
    // What the last load made of the file: a picture that is too large,
    // damaged, of no format known or unreadable, or a FIFO or device that is
    // not read, shows its name and why instead.
    PictureDecodeStatus GetDecodeStatus() const { return m_decodeStatus; }
    // The picture shown now (the pasted one first); null when none.
    QImage GetShownPicture() const;

    WString GetFKeyLabel(int item, uint32_t modifiers) override;
    // The viewer holding this view stays its frame's active view, so its
    // keys and commands keep working while the picture has the focus.
    void OnActivateView(bool bActivate, CView* pActivateView, CView* pDeactiveView) override;

    // Tests: a request's worker is running.
    bool IsLoading() const;
    // Workers of all picture views not yet ended (a test seam: a test waits
    // for them before it looks at what they left behind).
    static std::atomic<int> s_nRunningLoaders;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnDestroy();
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnImagesReady(WPARAM wParam, LPARAM lParam);
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnUpdateEditAlways(CCmdUI* pCmdUI);

    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

    DECLARE_MESSAGE_MAP()

private:
    void StartLoad();
    void FreeImages();
    void UpdateScrollBars();
    QSize ClientSize() const;
    // The file's name without its folder.
    QString ShownName() const;

    WString m_strPicturePath;
    std::shared_ptr<ItemImageRequest> m_pRequest;
    uint64_t m_nRequestSerial = 0;
    bool m_bLoaderRunning = false;
    bool m_bLoadPending = false;
    bool m_bImageReady = false;
    bool m_bZoomMode = false;
    double m_dZoomFactor = 1.0;
    QImage m_bitmap;       // the loaded picture
    QImage m_pastedBitmap; // pasted from the clipboard, shown instead
    QPixmap* m_pIcon = nullptr;
    PictureDecodeStatus m_decodeStatus = PictureDecodeStatus::NoPicture;
    int m_nDecodeError = 0;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    QSize m_decodeBox;     // the box of the last decode; empty for natural size
    QScrollBar* m_pHScroll = nullptr;
    QScrollBar* m_pVScroll = nullptr;
    int m_nDragCount = 0;
};
