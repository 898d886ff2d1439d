/*
 * Draws the program's picture in code and shows it in a dialog with a description, a notice and an
 * OK button. The constructor builds the controls with English texts and names them by number;
 * OnInitDialog finds them again by those names and fills in the final texts. Magenta stands for
 * transparency in the picture, so each user of it has to treat that colour specially.
 */
#include "mainframe/frame/AboutDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramVersion.h"
#include "app/ui/PngImage.h"
#include "mainframe/ui/UiText.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>

IMPLEMENT_DYNCREATE(CAboutDlg, CDialog)

namespace
{
QString Id(int id)
{
    return QString::number(id);
}

constexpr QRgb kTransparent = qRgb(255, 0, 255);
} // namespace

QImage DrawAboutPicture()
{
    // This format has no alpha channel, which is why a key colour marks the background; no visible
    // part may be painted in exactly that colour.
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(kTransparent);
    QPainter p(&image);
    // No smoothing: a blended edge would mix with the magenta and leave a
    // pink fringe once magenta is made transparent.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 90, 160));
    p.drawRoundedRect(QRect(4, 4, 88, 88), 14, 14);
    // A magnifier over a page: the program searches in files.
    p.setBrush(QColor(245, 245, 240));
    p.drawRect(QRect(18, 14, 40, 52));
    p.setPen(QPen(QColor(120, 130, 150), 2));
    // Draws five text lines, at y = 24, 32, 40, 48 and 56, inside the page that spans y = 14 to
    // 66.
    for (int y = 24; y <= 56; y += 8)
        p.drawLine(24, y, 52, y);
    p.setPen(QPen(QColor(250, 200, 40), 6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(40, 38, 28, 28));
    // The lens has its centre near (54, 52) and a radius of 14; the handle starts 10 right and 10
    // down of it, about 14.1 away, so it joins the ring.
    p.drawLine(64, 62, 80, 78);
    return image;
}

// Joins two entries of the string table, each with an English default. The line ends stay "\r\n"
// here; OnInitDialog converts them for display.
WString GetAboutText()
{
    CAppStringTable& table = CAppStringTable::GetInstance();
    return table.GetStringDef(u"IDS_DEVELOPERINFO1",
                              u"Varkel is the application created to easy and quickly \r\n"
                              u"search information in disc files and databases.\r\n"
                              u"Varkel uses original search API.\r\n"
                              u"Built by the Varkel developers.\r\n") +
           table.GetStringDef(u"IDS_DEVELOPERINFO2",
                              u"Thanks to everyone who tried it early, reported faults and "
                              u"sent translations.\r\n");
}

CAboutDlg::CAboutDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CAboutDlg"));
    setWindowTitle(QStringLiteral("About Varkel"));
    setSizeGripEnabled(true);
    SetPlacementKey(u"IDD_ABOUTBOX");
    auto* grid = new QGridLayout(this);
    auto* picture = new CStaticTransparentBmp(this);
    // The object names are the numbers OnInitDialog searches for, so a name or widget type changed
    // here must be changed there too.
    picture->setObjectName(Id(1128));
    picture->SetBitmap(QPixmap::fromImage(DrawAboutPicture()));
    auto* description = new QPlainTextEdit(this);
    description->setObjectName(Id(1011));
    description->setReadOnly(true);
    auto* notice = new QLabel(QStringLiteral("Varkel. All rights reserved by its authors."), this);
    notice->setObjectName(Id(1012));
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(Id(IDOK));
    ok->setDefault(true);
    // The picture keeps its place, the description takes the room the box
    // gains, the notice the width, and OK stays at the right.
    grid->addWidget(picture, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    grid->addWidget(description, 0, 1);
    grid->addWidget(notice, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    resize(460, 260);
}

bool CAboutDlg::OnInitDialog()
{
    QPixmap icon = QPixmap::fromImage(DrawAboutPicture());
    // A window icon knows nothing of the key colour, so the magenta pixels are masked out first.
    icon.setMask(icon.createMaskFromColor(QColor(kTransparent)));
    setWindowIcon(QIcon(icon));
    QString text = QString::fromStdU16String(GetAboutText());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The version line and an empty line go above the description, using the same "\n" ends the
    // text was just converted to.
    text.prepend(QString::fromStdString(GetVersionLine()) + QStringLiteral("\n\n"));
    // The search result is used without a null check and relies on the constructor having made a
    // child of this type and name.
    findChild<QPlainTextEdit*>(Id(1011))->setPlainText(text);
    setWindowTitle(Text(u"IDD_ABOUTBOX", u"About Varkel"));
    findChild<QPushButton*>(Id(IDOK))->setText(Text(u"IDD_ABOUTBOX_BTN_OK", u"&OK"));
    findChild<QLabel*>(Id(1012))
        ->setText(Text(u"IDD_ABOUTBOX_STC_COPYRIGHTS",
                       u"Varkel. All rights reserved by its authors."));
    return true;
}
