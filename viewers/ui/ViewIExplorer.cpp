/*
 * Shows local HTML pages in a text browser below an address box. The first update, Enter in the
 * box and a clicked link all end in CViewHtml::Navigate, which reduces the address to a local
 * path, reads the file under a size cap and sets it as HTML, or sets a refusal page instead.
 * Pictures and style sheets the page names come through loadResource under the same path and size
 * rules. The start address is static, shared by the views, and is read in OnInitialUpdate, so it
 * has to be set before then.
 */
#include "viewers/ui/ViewIExplorer.h"

#include "base/LogManager.h"
#include "filemanager/shell/ThumbnailCache.h"
#include "platform/ui/Document.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

IMPLEMENT_DYNCREATE(CViewIExplorer, CView)

BEGIN_MESSAGE_MAP(CViewIExplorer, CView)
ON_WM_CREATE()
END_MESSAGE_MAP()

QString CViewIExplorer::s_strStartAddress;

namespace
{
// The local path an address names; empty when it names none (a network
// address, or a scheme other than file).
QString LocalPathOf(const QString& address)
{
    const QString trimmed = address.trimmed();
    if (trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    const QUrl url(trimmed);
    if (url.isLocalFile() && url.host().isEmpty())
        return url.toLocalFile();
    return {};
}

// The file's bytes when it is a regular file no larger than the cap.
bool ReadRegularFile(const QString& path, QByteArray& bytes)
{
    const int fd = OpenRegularFileForReading(QFile::encodeName(path).toStdString());
    if (fd < 0)
        return false;
    struct stat st{};
    // The size comes from the open descriptor, not the path, so the file measured is the file
    // read. A file of exactly the cap passes.
    if (::fstat(fd, &st) != 0 || st.st_size > kMaxWebResourceBytes)
    {
        ::close(fd);
        return false;
    }
    QFile file;
    // Once this succeeds the QFile owns the descriptor and closes it; until then each failing path
    // closes it itself.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    {
        ::close(fd);
        return false;
    }
    // A file that grows while read is still cut at the cap.
    bytes = file.read(kMaxWebResourceBytes);
    return true;
}

const char kStartPage[] = "<html><head><title>Varkel</title></head><body>"
                          "<h2>Varkel</h2><p>Type the path of a local HTML file "
                          "into the address box and press Enter.</p></body></html>";
} // namespace

CViewHtml::CViewHtml(QWidget* parent) : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("1000"));
    setOpenExternalLinks(false);
    // With this off the browser only emits anchorClicked and doesn't load the target itself, so a
    // click can't bypass Navigate.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        // Links are resolved against the page, then shown by the same
        // rules as a typed address.
        Navigate(document()->baseUrl().resolved(url).toString());
    });
}

void CViewHtml::UpdateTitle()
{
    // A page without a title leaves the document's previous title in place.
    const QString title = documentTitle();
    if (m_pDocument && !title.isEmpty())
        m_pDocument->SetTitle(title.toStdU16String());
}

QString CViewHtml::GetLocationURL() const
{
    return m_strLocation;
}

void CViewHtml::ShowRefusal(const QString& address, const QString& why)
{
    ++m_nRefused;
    LogLine(u"Web view: not shown: " + address.toStdU16String());
    // The three-argument arg() fills all places in one pass, so a "%2" inside the address isn't
    // taken for a place. Escaping keeps markup in the address as plain text.
    setHtml(QStringLiteral("<html><head><title>%1</title></head><body><p>%2</p><p>%3</p></body></html>")
                .arg(address.toHtmlEscaped(), why.toHtmlEscaped(), address.toHtmlEscaped()));
    UpdateTitle();
}

bool CViewHtml::Navigate(const QString& address)
{
    // Stored before the checks, so GetLocationURL also reports a refused address.
    m_strLocation = address;
    if (address.trimmed().isEmpty())
    {
        setHtml(QString::fromLatin1(kStartPage));
        UpdateTitle();
        return true;
    }
    const QString path = LocalPathOf(address);
    if (path.isEmpty())
    {
        ShowRefusal(address, QStringLiteral("Only local pages are shown here."));
        return false;
    }
    QByteArray bytes;
    if (!ReadRegularFile(path, bytes))
    {
        ShowRefusal(address, QStringLiteral("The page is not a readable file of at most 32 MB."));
        return false;
    }
    // The page's relative links and pictures resolve against its folder.
    document()->setBaseUrl(QUrl::fromLocalFile(path));
    setHtml(QString::fromUtf8(bytes));
    UpdateTitle();
    return true;
}

QVariant CViewHtml::loadResource(int type, const QUrl& name)
{
    // Relative names need the base that Navigate sets before setHtml; with an empty base they get
    // no scheme and are refused.
    const QUrl resolved = document()->baseUrl().resolved(name);
    const QString path = resolved.isLocalFile() && resolved.host().isEmpty() ? resolved.toLocalFile()
                                                                              : QString();
    QByteArray bytes;
    if (path.isEmpty() || !ReadRegularFile(path, bytes))
    {
        ++m_nRefused;
        // Empty, not null: a null answer makes the document read the
        // name itself, which is what is refused here.
        return QVariant(QByteArray());
    }
    if (type == QTextDocument::HtmlResource || type == QTextDocument::StyleSheetResource ||
        type == QTextDocument::MarkdownResource)
        return QString::fromUtf8(bytes);
    return bytes;
}

CViewIExplorer::CViewIExplorer()
{
    setObjectName(QStringLiteral("CViewIExplorer"));
}

CViewIExplorer::~CViewIExplorer()
{
    ReleaseHandle();
}

int CViewIExplorer::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    if (!m_pBrowser)
        m_pBrowser = new CViewHtml(this);
    m_pAddress = new QComboBox(this);
    m_pAddress->setObjectName(QStringLiteral("1001"));
    m_pAddress->setEditable(true);
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    m_pAddress->setEditText(m_pBrowser->GetLocationURL());
    // In an editable combo box the inner line edit receives the keys, so the filter sits there.
    m_pAddress->lineEdit()->installEventFilter(this);
    m_pAddress->setFocus();
    return 0;
}

void CViewIExplorer::OnInitialUpdate()
{
    CView::OnInitialUpdate();
    if (!m_pBrowser)
        return;
    // Set before Navigate so that the first page's title reaches the document.
    if (GetDocument())
        m_pBrowser->m_pDocument = GetDocument();
    m_pBrowser->Navigate(s_strStartAddress);
    m_pAddress->setEditText(s_strStartAddress);
}

void CViewIExplorer::NavigateToAddressBox()
{
    if (m_pBrowser && m_pAddress)
        m_pBrowser->Navigate(m_pAddress->currentText());
}

bool CViewIExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (m_pAddress && watched == m_pAddress->lineEdit() && event->type() == QEvent::KeyPress)
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            NavigateToAddressBox();
            // Swallows the key, so the combo box doesn't handle Enter as well.
            return true;
        }
    }
    return CView::eventFilter(watched, event);
}

void CViewIExplorer::resizeEvent(QResizeEvent* e)
{
    CView::resizeEvent(e);
    // A resize can arrive before OnCreate has made the children.
    if (!m_pAddress || !m_pBrowser)
        return;
    const int border = style()->pixelMetric(QStyle::PM_FocusFrameHMargin);
    const int h = m_pAddress->sizeHint().height();
    // With width 300 and border 4 the box starts at 2 and is 296 wide; the maximum keeps a tiny
    // view from giving a negative size.
    m_pAddress->setGeometry(border / 2, 0, std::max(0, width() - border), h);
    m_pBrowser->setGeometry(0, h, width(), std::max(0, height() - h));
}
