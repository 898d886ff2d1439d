#include "app/ui/MimeTypeNames.h"

#include "jobs/model/FileTypeText.h"

#include <QMimeDatabase>

WString GetMimeTypeName(const WString& extension)
{
    if (extension.empty())
        return WString();
    const QMimeDatabase database;
    // Matched by name only: the lists name types without reading files.
    const QList<QMimeType> types =
        database.mimeTypesForFileName(QStringLiteral("x.") + QString::fromStdU16String(extension));
    if (types.isEmpty())
        return WString();
    return types.front().comment().toStdU16String();
}

void UseMimeTypeNames()
{
    SetFileTypeTextSource(&GetMimeTypeName);
}
