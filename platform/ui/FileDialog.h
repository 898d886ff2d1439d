// The file dialog every window opens: the toolkit's own dialog (never the
// desktop's), which learns the types and icons of the files it lists
// without opening any (GetSafeFileIconProvider) and whose name field
// completes through a CPathCompleter instead of the dialog's file-system
// model. Both are in place before the dialog lists its first folder: a
// FIFO, a device or /proc/kmsg in it is never read.
//
//   CFileDialog dialog(parent, caption, folder);
//   dialog.setAcceptMode(QFileDialog::AcceptOpen);
//   if (dialog.exec() == QDialog::Accepted) ...
#pragma once

#include <QFileDialog>

class CFileDialog : public QFileDialog
{
public:
    // An empty `directory`: the folder the last accepted dialog ended in,
    // else the current folder.
    explicit CFileDialog(QWidget* parent = nullptr, const QString& caption = QString(),
                         const QString& directory = QString());

    void accept() override;
};
