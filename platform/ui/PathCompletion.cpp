#include "platform/ui/PathCompletion.h"

#include "platform/FolderListing.h"

#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QStringListModel>

#include <atomic>
#include <string>
#include <thread>
#include <utility>

namespace
{
std::atomic<int> g_listings{0};

// The folder a typed text names up to its last '/' (relative to `base`
// when it does not start with one), or empty when it names none.
QString FolderToList(const QString& typedFolder, const QString& base)
{
    if (typedFolder.startsWith(QLatin1Char('/')))
        return typedFolder;
    if (base.isEmpty())
        return QString();
    return base.endsWith(QLatin1Char('/')) ? base + typedFolder
                                           : base + QLatin1Char('/') + typedFolder;
}
} // namespace

CPathCompleter::CPathCompleter(QLineEdit* edit, PathCompletion kind,
                               std::function<QString()> baseFolder)
    : QCompleter(edit), m_kind(kind), m_baseFolder(std::move(baseFolder))
{
    m_names = new QStringListModel(this);
    setModel(m_names);
    setCompletionMode(QCompleter::InlineCompletion);
    setCaseSensitivity(Qt::CaseSensitive);
    setModelSorting(QCompleter::CaseSensitivelySortedModel);
    if (edit)
        QObject::connect(edit, &QLineEdit::textEdited, this,
                         [this](const QString& text) { TextEdited(text); });
}

void CPathCompleter::TextEdited(const QString& text)
{
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    m_wantedFolder = text.left(slash + 1);
    m_wantedPrefix = text.mid(slash + 1);
    // A folder being listed is waited for: its answer decides whether the
    // typing went past what it holds.
    if (Answered() || (m_pending != 0 && m_listingFolder == m_wantedFolder))
        return;
    StartListing();
}

bool CPathCompleter::Answered() const
{
    return m_hasListing && m_wantedFolder == m_listedFolder &&
           m_wantedPrefix.startsWith(m_listedPrefix) &&
           (m_listedComplete || m_wantedPrefix == m_listedPrefix);
}

void CPathCompleter::StartListing()
{
    const QString typedFolder = m_wantedFolder;
    const QString prefix = m_wantedPrefix;
    const QString folder = FolderToList(typedFolder, m_baseFolder ? m_baseFolder() : QString());
    if (folder.isEmpty())
        return;
    // Folders that never answer keep their threads: past the bound, no new
    // listing starts until one of them ends.
    if (g_listings.fetch_add(1) >= kMaxListings)
    {
        --g_listings;
        return;
    }
    const uint64_t request = ++m_request;
    ++m_pending;
    m_listingFolder = typedFolder;
    QPointer<CPathCompleter> self(this);
    const bool foldersOnly = m_kind == PathCompletion::Folders;
    std::thread(
        [self, request, typedFolder, prefix, foldersOnly,
         path = QFile::encodeName(folder).toStdString(),
         start = QFile::encodeName(prefix).toStdString()]
        {
            const NameListing listing = ListNamesStartingWith(path, start, foldersOnly, kMaxNames);
            QStringList names;
            names.reserve(int(listing.names.size()));
            for (const std::string& name : listing.names)
                names << typedFolder + QFile::decodeName(QByteArray::fromStdString(name));
            --g_listings;
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app,
                    [self, request, typedFolder, prefix, names, whole = listing.complete]
                    {
                        if (self)
                            self->Listed(request, typedFolder, prefix, names, whole);
                    },
                    Qt::QueuedConnection);
        })
        .detach();
}

void CPathCompleter::Listed(uint64_t request, const QString& typedFolder, const QString& prefix,
                            const QStringList& names, bool whole)
{
    --m_pending;
    // An answer to an older request comes too late to be of use.
    if (request != m_request)
        return;
    m_listingFolder.clear();
    m_names->setStringList(names);
    m_listedFolder = typedFolder;
    m_listedPrefix = prefix;
    m_listedComplete = whole;
    m_hasListing = true;
    // The typing went on meanwhile past what these names answer. Otherwise
    // the next key completes from them: nothing is put into the field
    // behind the user's back.
    if (!Answered())
        StartListing();
}

CPathCompleter* InstallPathCompletion(QLineEdit* edit, PathCompletion kind,
                                      std::function<QString()> baseFolder)
{
    auto* completer = new CPathCompleter(edit, kind, std::move(baseFolder));
    edit->setCompleter(completer);
    return completer;
}
