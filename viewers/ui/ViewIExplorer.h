// The web window: an address box over CViewHtml, a page view that shows
// local HTML files only. There is no script and no network: an address that
// is not a local file is refused with a message, and a page's pictures and
// style sheets are read only from regular local files under a size cap, so
// "file:///dev/zero", a FIFO or a huge file never holds the window. The
// page's title becomes the document's.
#pragma once

#include "platform/ui/View.h"

#include <QTextBrowser>

#include <cstdint>

class QComboBox;

// The most of one file a page or one of its resources may be.
constexpr int64_t kMaxWebResourceBytes = 32 * 1024 * 1024;

class CViewHtml : public QTextBrowser
{
public:
    explicit CViewHtml(QWidget* parent);

    // Shows the local file the address names; false (and a message in the
    // page) when it is not a readable regular local file under the cap.
    bool Navigate(const QString& address);
    QString GetLocationURL() const;

    // Reads a page's resource: regular local files only.
    QVariant loadResource(int type, const QUrl& name) override;

    // Tests: resources refused so far.
    int RefusedCount() const { return m_nRefused; }

    // The document whose title follows the page's (not owned).
    CDocument* m_pDocument = nullptr;

private:
    void ShowRefusal(const QString& address, const QString& why);
    void UpdateTitle();

    QString m_strLocation;
    int m_nRefused = 0;
};

class CViewIExplorer : public CView
{
    DECLARE_DYNCREATE(CViewIExplorer)
public:
    CViewIExplorer();
    ~CViewIExplorer() override;

    void OnInitialUpdate() override;

    // The start page: empty for the built-in one.
    static QString s_strStartAddress;

    CViewHtml* GetBrowser() const { return m_pBrowser; }
    QComboBox* GetAddressBox() const { return m_pAddress; }
    // Enter in the address box.
    void NavigateToAddressBox();

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    DECLARE_MESSAGE_MAP()

private:
    CViewHtml* m_pBrowser = nullptr;
    QComboBox* m_pAddress = nullptr;
};
