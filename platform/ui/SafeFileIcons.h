// The icons and type names of files as every file view of the toolkit (the
// file dialogs, a file-system model) shows them, learnt without ever
// opening a file. Qt's own provider guesses a type from a file's first
// bytes, and opening a FIFO, a device or a file under /proc blocks on the
// window's thread (a read of /proc/kmsg never returns). Here a folder, a
// link, a FIFO, a socket or a device is told by lstat alone, and a regular
// file's type comes from its name.
//
//   dialog.setIconProvider(&GetSafeFileIconProvider());
#pragma once

#include <QFileIconProvider>

class CSafeFileIconProvider : public QFileIconProvider
{
public:
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

// The one provider every view shares; it keeps no state.
CSafeFileIconProvider& GetSafeFileIconProvider();

// The MIME type name of the item at `path` by its kind (lstat) and, for a
// regular file, its name: "inode/directory", "inode/fifo", "text/plain"...
// Nothing is opened.
QString SafeMimeTypeNameOf(const QString& path);
