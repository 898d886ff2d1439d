#include "platform/ui/DesktopOpen.h"

#include "base/FileQueries.h"
#include "platform/ChildProcess.h"
#include "platform/DetachedProcess.h"
#include "platform/Utf8.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <sys/wait.h>
#include <thread>

namespace
{
// Runs xdg-open on the target and watches it for waitMs.
bool RunDesktopOpener(const std::string& opener, const std::string& target, int waitMs)
{
    auto child = std::make_unique<ChildProcess>();
    if (!child->Start({opener, target}, ChildOptions{}))
        return false;
    if (child->WaitForEnd(waitMs))
        return child->Reap() == 0;
    // Still running: it started the program and waits for it. Someone has
    // to reap it when it ends, and the window must not wait for that; the
    // waiting needs only its id, not a descriptor held all that time.
    const pid_t pid = child->Pid();
    child.reset();
    std::thread(
        [pid]
        {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
    return true;
}

bool StartsWithScheme(const std::string& text)
{
    const auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (text.empty() || !letter(text[0]))
        return false;
    for (size_t i = 1; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == ':')
            return true;
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return false;
}
} // namespace

bool OpenWithDesktop(const WString& path, int waitMs)
{
    const std::string native = NativePath(path);
    if (native.empty())
        return false;
    const std::string opener = ResolveProgram("xdg-open");
    if (opener.empty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(native))));
    // xdg-open knows no "--": a relative name that begins with '-' would be
    // read as an option.
    return RunDesktopOpener(opener, native.front() == '/' ? native : "./" + native, waitMs);
}

bool OpenAddressWithDesktop(const WString& address, int waitMs)
{
    // A scheme first: never an option, never a file of the current folder.
    const std::string text = WideToUtf8(address);
    if (!StartsWithScheme(text))
        return false;
    const std::string opener = ResolveProgram("xdg-open");
    if (opener.empty())
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(text)));
    return RunDesktopOpener(opener, text, waitMs);
}
