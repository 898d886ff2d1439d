#include "mainframe/frame/FirstDlg.h"

#include <QIcon>
#include <QLinearGradient>
#include <QPainter>

IMPLEMENT_DYNCREATE(CFirstDlg, CFrameWnd)

std::function<QImage()> CFirstDlg::s_loadPicture;

QImage DrawSplashPicture()
{
    QImage image(CFirstDlg::kWidth, CFirstDlg::kHeight, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient sky(0, 0, 0, CFirstDlg::kHeight);
    sky.setColorAt(0, QColor(24, 70, 130));
    sky.setColorAt(1, QColor(10, 30, 60));
    p.fillRect(image.rect(), sky);
    // A page with a magnifier over it, as the About picture shows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(245, 245, 240));
    p.drawRect(QRect(40, 60, 90, 120));
    p.setPen(QPen(QColor(120, 130, 150), 3));
    for (int y = 80; y <= 160; y += 16)
        p.drawLine(52, y, 118, y);
    p.setPen(QPen(QColor(250, 200, 40), 10));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(88, 110, 64, 64));
    p.drawLine(145, 168, 180, 205);
    QFont font = p.font();
    font.setPixelSize(52);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(200, 70, 240, 70), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Varkel"));
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(200, 215, 235));
    p.drawText(QRect(200, 140, 240, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Search in files and databases"));
    return image;
}

CFirstDlg::CFirstDlg()
{
    setObjectName(QStringLiteral("CFirstDlg"));
}

bool CFirstDlg::LoadFrame(UINT nIDResource, DWORD, CWnd* pParentWnd, CCreateContext* pContext)
{
    // The picture sets the window: no caption, no border, no room for bars.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(kWidth, kHeight);
    m_picture = s_loadPicture ? s_loadPicture() : DrawSplashPicture();
    if (!CFrameWnd::LoadFrame(nIDResource, 0, pParentWnd, pContext))
        return false;
    setWindowTitle(QStringLiteral("Varkel"));
    setWindowIcon(QIcon(QPixmap::fromImage(DrawSplashPicture().scaled(64, 40))));
    return true;
}

void CFirstDlg::paintEvent(QPaintEvent*)
{
    // The whole picture on every paint, so a part uncovered comes back as
    // it was; without a picture nothing is drawn.
    if (m_picture.isNull())
        return;
    QPainter p(this);
    p.drawImage(QPoint(0, 0), m_picture, rect());
}
