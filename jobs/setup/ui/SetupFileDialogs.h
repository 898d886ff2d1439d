// The file and folder dialogs the set-up controls ask for paths with, behind
// one seam: the program shows Qt's own (non-native) dialogs, named for what
// they ask, and tests install a scripted answerer instead.
//
//   FileDialogRequest request;
//   request.kind = FileDialogRequest::Open;
//   request.filter = u"Text files (*.txt)|*.txt|All Files (*.*)|*.*||";
//   WString chosen;
//   if (GetSetupFileDialogs().Ask(request, chosen)) ... chosen holds the path
#pragma once

#include "platform/WinTypes.h"

class QWidget;

struct FileDialogRequest
{
    enum Kind
    {
        Open,   // an existing file
        Save,   // a file name to write; the caller asks before replacing
        Folder, // an existing folder
    };
    Kind kind = Open;
    QWidget* parent = nullptr;
    // Empty: the dialog's own title.
    WString title;
    // The folder (Folder) or file the dialog starts at; a relative or empty
    // one starts in the current folder.
    WString initial;
    // The program's filter form: "Text|*.txt|All Files (*.*)|*.*||".
    WString filter;
    // Added to a typed name without one (Open and Save).
    WString defaultExtension;
};

class ISetupFileDialogs
{
public:
    // True with the chosen path; false when the user cancelled.
    virtual bool Ask(const FileDialogRequest& request, WString& chosen) = 0;

protected:
    ~ISetupFileDialogs() = default;
};

// The dialogs in use: the installed ones, else Qt's.
ISetupFileDialogs& GetSetupFileDialogs();
// Installs dialogs (tests); null brings Qt's back.
void SetSetupFileDialogs(ISetupFileDialogs* dialogs);

// The object names of Qt's dialogs, by kind.
const char* GetSetupFileDialogName(FileDialogRequest::Kind kind);
