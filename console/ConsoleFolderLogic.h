// How folders travel between the console, its view and the main window:
// the folder the view believes the console is in, the requests that move
// the shell, the folders the shell publishes after a `cd`, the title and
// icon that follow them, and the announcements to the main window (which
// it may refuse, and which never run into each other).
#pragma once

#include "platform/WinTypes.h"

// The console's side: its folder blocks, typing, its title.
class IConsoleFolderChannel
{
public:
    virtual bool RequestFolder(const WString& folder) = 0;
    virtual bool TakePublishedFolder(WString& folder) = 0;
    virtual bool TypeText(const WString& text) = 0;
    virtual void TypeEnter() = 0;
    virtual WString GetConsoleTitle() = 0;

protected:
    ~IConsoleFolderChannel() = default;
};

// The window's side: the main window's notifications, the document's title
// and the frame's icon.
class IConsoleFolderFrame
{
public:
    // The main window's answer to "may I announce": true refuses.
    virtual bool RefusesAnnouncements() = 0;
    // The folder changed (and then the active folder changed).
    virtual void AnnounceFolder(const WString& folder) = 0;
    // The current search project's display name.
    virtual WString GetProjectDisplayName() = 0;
    virtual bool HasDocument() = 0;
    virtual WString GetDocumentTitle() = 0;
    virtual void SetDocumentTitle(const WString& title) = 0;
    // The frame's icon: the Far icon while Far runs, else the view's own.
    virtual void SetFarIcon(bool far) = 0;

protected:
    ~IConsoleFolderFrame() = default;
};

class ConsoleFolderLogic
{
public:
    ConsoleFolderLogic(IConsoleFolderChannel& channel, IConsoleFolderFrame& frame)
        : m_channel(channel), m_frame(frame)
    {
    }

    const WString& GetConsoleFolder() const { return m_strConsoleFolder; }
    // A quiet console does not announce the folders it was asked to enter.
    void SetQuiet(bool quiet) { m_bQuiet = quiet; }
    bool IsQuiet() const { return m_bQuiet; }
    bool IsAnnouncing() const { return m_bAnnouncing; }

    // Moves the shell to the folder (a file's folder for a file).
    void SetConsoleDirectory(const WString& path);
    // Takes a folder the shell published; true when one was taken.
    bool ReadPublishedFolder();
    void SetFolderText(const WString& folder);
    void UpdateTitleAndIcon();
    void NotifyFolderChanged();
    // Types a `cd` into the shell; false, typing nothing, for a folder the
    // shell cannot enter or that cannot be typed safely.
    bool TypeChangeDirectory(const WString& folder);
    // TypeChangeDirectory, then the folder becomes the view's and is
    // announced; false when nothing was typed.
    bool GoToFolder(const WString& folder);
    // True at the root, where "up one level" offers the drives instead.
    bool IsAtRoot() const;

private:
    IConsoleFolderChannel& m_channel;
    IConsoleFolderFrame& m_frame;
    WString m_strConsoleFolder;
    bool m_bQuiet = false;
    bool m_bAnnouncing = false;
    int m_nTitleDepth = 0;
};
