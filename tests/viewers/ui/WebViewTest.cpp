/*
 * Drives the web view through its address box and checks what it renders, what title it sets and
 * what it refuses to load. The fixture builds a live view per test and ties its browser to a plain
 * document, so a page's title can be read back from that document. Refusals are measured as growth
 * of the browser's running counter, while a loopback socket that only counts connections shows
 * whether a request got out.
 */
#include "tests/support/TempTree.h"
#include "tests/viewers/ui/ViewerTestHost.h"
#include "viewers/ui/ViewIExplorer.h"

#include <QComboBox>
#include <QLineEdit>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace
{
// A listening socket on 127.0.0.1 that counts who came.
class LoopbackListener
{
public:
    LoopbackListener()
    {
        // Non-blocking mode lets Accepted() end: once the queue is empty, accept4 returns -1
        // instead of waiting for a client.
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 8);
        // The port was left at 0, so the kernel picked a free one at bind; getsockname reads back
        // which.
        socklen_t len = sizeof addr;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
    }
    ~LoopbackListener() { ::close(m_fd); }
    int Port() const { return m_port; }
    // Drains the pending connections, so a second call counts just those that arrived since the
    // first.
    int Accepted()
    {
        int n = 0;
        for (int fd; (fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n)
            ::close(fd);
        return n;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

class WebViewTest : public ViewerHostTest
{
protected:
    void SetUp() override
    {
        ViewerHostTest::SetUp();
        m_pView = new CViewIExplorer;
        m_pView->setParent(m_pMain);
        ASSERT_TRUE(m_pView->Create(m_pMain, 1));
        m_pView->setGeometry(0, 0, 700, 400);
        m_pView->show();
        m_pView->GetBrowser()->m_pDocument = &m_doc;
    }
    void TearDown() override
    {
        if (m_pView->GetSafeHwnd())
            m_pView->DestroyWindow();
        FlushEvents();
        ViewerHostTest::TearDown();
    }
    // Types the address key by key and presses Return, so the test takes the same route as a
    // user's input.
    void Go(const std::string& address)
    {
        QLineEdit* edit = m_pView->GetAddressBox()->lineEdit();
        edit->clear();
        QTest::keyClicks(edit, QString::fromStdString(address));
        QTest::keyClick(edit, Qt::Key_Return);
        FlushEvents();
    }
    QString PageText() const { return m_pView->GetBrowser()->toPlainText(); }

    CDocument m_doc;
    CViewIExplorer* m_pView = nullptr;
};
} // namespace

TEST_F(WebViewTest, ShowsLocalPagesAndTheTitleFollows)
{
    m_pView->OnInitialUpdate();
    EXPECT_TRUE(PageText().contains(QStringLiteral("Varkel"))) << "a local start page";
    TempTree tree;
    tree.File("page.html", "<html><head><title>First page</title></head><body><p>Hello there</p>"
                           "<a href=\"second.html\">next</a></body></html>");
    tree.File("second.html", "<html><head><title>Second page</title></head><body>Two</body></html>");
    Go(tree.Path("page.html"));
    EXPECT_TRUE(PageText().contains(QStringLiteral("Hello there")));
    EXPECT_EQ(m_doc.GetTitle(), u"First page");
    SaveTestImage(m_pView->grab().toImage(), "web-page");
    Go("file://" + tree.Path("second.html"));
    EXPECT_EQ(m_doc.GetTitle(), u"Second page");
}

TEST_F(WebViewTest, NetworkAndBlockingFilesAreRefused)
{
    LoopbackListener server;
    TempTree tree;
    // A FIFO without a writer blocks a plain open for reading, so a view that tried it would hang
    // here.
    ASSERT_EQ(::mkfifo(tree.Path("fifo.html").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(tree.Path("pipe.png").c_str(), 0600), 0);
    const std::string http = "http://127.0.0.1:" + std::to_string(server.Port());
    tree.File("hostile.html", "<html><body><p>Pictures:</p>"
                              "<img src=\"file:///dev/zero\"><img src=\"pipe.png\">"
                              "<img src=\"" + http + "/x.png\"></body></html>");
    // A page above the cap, made sparse so the test writes nothing big.
    tree.File("huge.html", "<html>");
    // One byte past the cap is the smallest size that must be refused.
    ASSERT_EQ(::truncate(tree.Path("huge.html").c_str(), kMaxWebResourceBytes + 1), 0);

    for (const std::string& refused : {http + "/", std::string("https://127.0.0.1/"),
                                       std::string("ftp://127.0.0.1/"), tree.Path("fifo.html"),
                                       std::string("/dev/zero"), tree.Path("huge.html"),
                                       tree.Path("missing.html")})
    {
        SCOPED_TRACE(refused);
        // The counter accumulates over the whole test, so each address is compared with the value
        // just before it.
        const int before = m_pView->GetBrowser()->RefusedCount();
        Go(refused);
        EXPECT_GT(m_pView->GetBrowser()->RefusedCount(), before);
        EXPECT_TRUE(PageText().contains(QString::fromStdString(refused)));
    }
    const int before = m_pView->GetBrowser()->RefusedCount();
    Go(tree.Path("hostile.html"));
    EXPECT_TRUE(PageText().contains(QStringLiteral("Pictures:")));
    // Renders the page before counting, so pictures requested during layout or painting are
    // included.
    m_pView->GetBrowser()->grab();
    EXPECT_GE(m_pView->GetBrowser()->RefusedCount() - before, 3) << "each picture was asked and refused";
    // Covers both the http address and the x.png picture; the https and ftp addresses use other
    // ports and rest on the refusal count alone.
    EXPECT_EQ(server.Accepted(), 0) << "nothing reached the network";
}
