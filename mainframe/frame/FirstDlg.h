// The start-up picture: a window without caption or border, exactly the
// size of its picture, shown while the program starts. Whatever rectangle
// and style its creator asks for, it takes the picture's size and no frame.
#pragma once

#include "platform/ui/FrameWnd.h"

#include <QImage>

#include <functional>

// The picture, 450 by 280, drawn here rather than shipped as a file so a
// start never lacks it.
QImage DrawSplashPicture();

class CFirstDlg : public CFrameWnd
{
    DECLARE_DYNCREATE(CFirstDlg)
public:
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 280;

    CFirstDlg();

    // Creates the window; the size and style asked for are replaced by the
    // picture's size and a frameless top-level window. A picture that
    // cannot be had leaves the window blank.
    bool LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = 0, CWnd* pParentWnd = nullptr,
                   CCreateContext* pContext = nullptr) override;
    const QImage& GetPicture() const { return m_picture; }

    // Where the picture comes from; tests put a failing source here.
    static std::function<QImage()> s_loadPicture;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};
