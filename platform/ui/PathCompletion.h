// Completion of typed paths that never holds the window: the names of the
// folder being typed into are listed on a thread of their own, and a folder
// that takes long (a stalled network mount, a hundred thousand entries)
// only leaves the completion behind while the typing goes on. Nothing but
// the folder is opened: no file is read for its type or icon.
//
// The path bar, the find dialog's folder box, the breadcrumb's edit and the
// name field of every file dialog (CFileDialog) complete through it:
//
//   InstallPathCompletion(combo->lineEdit(), PathCompletion::Folders);
#pragma once

#include <QCompleter>
#include <QString>

#include <cstdint>
#include <functional>

class QLineEdit;
class QStringListModel;

enum class PathCompletion
{
    Folders,
    Entries,
};

class CPathCompleter : public QCompleter
{
public:
    // `baseFolder` answers the folder a relative path is typed in (none:
    // only absolute paths complete).
    CPathCompleter(QLineEdit* edit, PathCompletion kind,
                   std::function<QString()> baseFolder = std::function<QString()>());

    // The text was edited: lists the folder it is typed into when the
    // names at hand cannot answer it.
    void TextEdited(const QString& text);
    // Whether a listing is under way (a test waits for it to end).
    bool IsListing() const { return m_pending != 0; }

    // How many listings may run at once in the process: a folder that
    // never answers keeps its thread, and past this many the completion
    // waits for one of them to end.
    static constexpr int kMaxListings = 8;
    // The names one listing keeps.
    static constexpr size_t kMaxNames = 2000;

private:
    // Whether the names at hand answer what is typed now.
    bool Answered() const;
    void StartListing();
    void Listed(uint64_t request, const QString& typedFolder, const QString& prefix,
                const QStringList& names, bool whole);

    QStringListModel* m_names = nullptr;
    PathCompletion m_kind;
    std::function<QString()> m_baseFolder;
    // What is typed now: the folder (as typed) and the beginning of a name.
    QString m_wantedFolder;
    QString m_wantedPrefix;
    // The folder of the listing under way, waited for rather than asked
    // again while the name in it is typed on.
    QString m_listingFolder;
    // What the names at hand answer: the folder as typed and the beginning
    // of the names listed; a complete listing answers every longer one.
    QString m_listedFolder;
    QString m_listedPrefix;
    bool m_listedComplete = false;
    bool m_hasListing = false;
    uint64_t m_request = 0;
    uint64_t m_pending = 0;
};

// Puts a CPathCompleter on the line edit (replacing any completer it had)
// and answers it.
CPathCompleter* InstallPathCompletion(QLineEdit* edit, PathCompletion kind,
                                      std::function<QString()> baseFolder =
                                          std::function<QString()>());
