#include "platform/ui/FileDialog.h"

#include "platform/PrivateTemp.h"
#include "platform/ui/PathCompletion.h"
#include "platform/ui/SafeFileIcons.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>

#include <sys/stat.h>

namespace
{
QString g_lastFolder;

// The toolkit's dialog lists the folder it is made with at once, with its
// own provider: it is made over an empty folder of the run's own, and
// given its real folder once the safe provider is in place.
QString HarmlessFolder()
{
    const std::string own = GetPrivateTempFolder();
    if (own.empty())
        return QDir::rootPath();
    const std::string empty = own + "empty";
    ::mkdir(empty.c_str(), 0700);
    return QFile::decodeName(QByteArray::fromStdString(empty));
}
} // namespace

CFileDialog::CFileDialog(QWidget* parent, const QString& caption, const QString& directory)
    : QFileDialog(parent, caption, HarmlessFolder())
{
    setOption(QFileDialog::DontUseNativeDialog);
    setIconProvider(&GetSafeFileIconProvider());
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
    {
        QPointer<QFileDialog> self(this);
        InstallPathCompletion(name, PathCompletion::Entries,
                              [self] { return self ? self->directory().absolutePath() : QString(); });
    }
    setDirectory(!directory.isEmpty()      ? directory
                 : !g_lastFolder.isEmpty() ? g_lastFolder
                                           : QDir::currentPath());
}

void CFileDialog::accept()
{
    g_lastFolder = directory().absolutePath();
    QFileDialog::accept();
}
