/*
 * Keeps the view's folder in step with the shell in both directions. Folders asked for go out
 * through the channel as a request or a typed line, and folders the shell published come in
 * through ReadPublishedFolder. Both ways lead to SetFolderText, which refreshes title and icon,
 * and to NotifyFolderChanged.
 */
#include "console/ConsoleFolderLogic.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "console/ConsoleViewLogic.h"
#include "platform/Utf8.h"

#include <unistd.h>

namespace
{
WString WithSlash(WString path)
{
    if (path.empty() || path.back() != u'/')
        path.push_back(u'/');
    return path;
}

WString WithoutSlashes(WString path)
{
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    return path;
}

// A folder this program could enter: the shell is in it, so it is real.
bool CanEnter(const WString& folder)
{
    return IsFolder(folder) && ::access(WideToUtf8(folder).c_str(), X_OK) == 0;
}
} // namespace

void ConsoleFolderLogic::SetConsoleDirectory(const WString& path)
{
    if (path.empty() || WithSlash(path) == m_strConsoleFolder)
        return;
    WString text = WithoutSlashes(path);
    if (text.empty())
        text.assign(1, u'/');
    else if (!IsFolder(text))
        text = GetPathFolder(text);
    text = WithSlash(text);
    // The view's folder changes only once the channel took the request.
    if (text == m_strConsoleFolder || !m_channel.RequestFolder(text))
        return;
    SetFolderText(text);
    if (!m_bQuiet)
        NotifyFolderChanged();
}

bool ConsoleFolderLogic::ReadPublishedFolder()
{
    WString folder;
    if (!m_channel.TakePublishedFolder(folder))
        return false;
    folder = WithSlash(folder);
    if (folder != m_strConsoleFolder && CanEnter(folder))
    {
        SetFolderText(folder);
        NotifyFolderChanged();
    }
    // True also for a folder that is unchanged or cannot be entered: the published text has been
    // taken either way.
    return true;
}

void ConsoleFolderLogic::SetFolderText(const WString& folder)
{
    m_strConsoleFolder = folder;
    UpdateTitleAndIcon();
}

void ConsoleFolderLogic::UpdateTitleAndIcon()
{
    bool far = false;
    if (m_frame.HasDocument())
    {
        WString farFolder;
        far = ParseFarTitle(m_channel.GetConsoleTitle(), farFolder);
        if (m_frame.GetDocumentTitle() != m_strConsoleFolder)
            m_frame.SetDocumentTitle(m_strConsoleFolder);
        else if (far && WithoutSlashes(farFolder) != WithoutSlashes(m_strConsoleFolder) &&
                 m_nTitleDepth == 0)
        {
            // SetConsoleDirectory comes back here through SetFolderText; the depth keeps Far's
            // still unchanged title from starting another round.
            ++m_nTitleDepth;
            if (IsFolder(farFolder))
                SetConsoleDirectory(farFolder);
            else
            {
                // A plug-in panel's folder: no request for it.
                m_strConsoleFolder = farFolder;
                UpdateTitleAndIcon();
            }
            --m_nTitleDepth;
        }
    }
    m_frame.SetFarIcon(far);
}

void ConsoleFolderLogic::NotifyFolderChanged()
{
    if (m_frame.RefusesAnnouncements())
        return;
    // A call that arrives during AnnounceFolder announces nothing and takes the project's display
    // name as the folder instead.
    if (m_bAnnouncing)
    {
        m_strConsoleFolder = m_frame.GetProjectDisplayName();
        UpdateTitleAndIcon();
        return;
    }
    m_bAnnouncing = true;
    m_frame.AnnounceFolder(m_strConsoleFolder);
    m_bAnnouncing = false;
}

bool ConsoleFolderLogic::TypeChangeDirectory(const WString& folder)
{
    const WString line = BuildChangeDirectoryLine(folder);
    if (line.empty() || !IsFolder(folder))
        return false;
    if (!m_channel.TypeText(line))
        return false;
    m_channel.TypeEnter();
    return true;
}

bool ConsoleFolderLogic::GoToFolder(const WString& folder)
{
    if (!TypeChangeDirectory(folder))
        return false;
    // Shown at once, without waiting for the shell. When the shell later publishes the same
    // folder, ReadPublishedFolder finds no difference and does not announce it twice.
    SetFolderText(WithSlash(folder));
    NotifyFolderChanged();
    return true;
}

bool ConsoleFolderLogic::IsAtRoot() const
{
    return WithoutSlashes(m_strConsoleFolder).empty();
}
