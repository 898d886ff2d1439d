/*
 * Tells programs from other files and starts things outside this process. PathIsExe looks at the
 * file's type, permission and first bytes; StartDetachedProgram turns wide strings into native
 * ones and fills a DetachedStart. PanelLauncher::System puts the real calls into the launcher's
 * replaceable slots. The properties request is the asynchronous one: its result says only whether
 * a request went out.
 */
#include "filemanager/panel/PanelLauncher.h"

#include "base/FileQueries.h"
#include "platform/DetachedProcess.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "platform/ui/DesktopOpen.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

bool PathIsExe(const WString& path)
{
    const std::string native = NativePath(path);
    struct stat st
    {
    };
    if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    if (::access(native.c_str(), X_OK) != 0)
        return false;
    // If a FIFO takes the file's place after the stat, O_NONBLOCK keeps the open from waiting for
    // a writer. O_NOCTTY stops a terminal from becoming the controlling one, and O_CLOEXEC keeps
    // the descriptor out of programs started meanwhile.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // The item may have been replaced between the two looks.
    struct stat opened
    {
    };
    bool program = false;
    // fstat asks about the opened descriptor, so the type check and the read concern the same file
    // whatever happens to the path.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
    {
        char head[4] = {};
        ssize_t got = 0;
        do
            got = ::read(fd, head, sizeof head);
        while (got < 0 && errno == EINTR);
        // The count guards each comparison: a three-byte file can match only "#!", and an empty
        // file (0) or a failed read (-1) matches neither.
        program = (got >= 4 && std::memcmp(head,
                                           "\x7f"
                                           "ELF",
                                           4) == 0) ||
                  (got >= 2 && head[0] == '#' && head[1] == '!');
    }
    ::close(fd);
    return program;
}

bool StartDetachedProgram(const WString& program, const std::vector<WString>& args,
                          const WString& folder)
{
    DetachedStart start;
    start.program = NativePath(program);
    // Tested before the slash check, because an empty name has no slash and would become "./", the
    // folder itself.
    if (start.program.empty())
        return false;
    // A bare name is a file in the start folder, never a $PATH lookup.
    if (start.program.find('/') == std::string::npos)
        start.program = "./" + start.program;
    for (const WString& arg : args)
        start.args.push_back(NativePath(arg));
    start.folder = NativePath(folder);
    return StartDetached(start);
}

namespace
{
bool AskFileManagerForProperties(const WString& uri)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
    {
        LogLine(u"Show properties: no session bus for " + uri, LOG_ERROR);
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{QString::fromStdU16String(uri)} << QString();
    // The answer comes later: a file manager that is slow to start must
    // not hold the window.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 10000));
    // The watcher has no parent, so the handler deletes it. The URI is captured by value because
    // this function has returned by then; a timeout after 10000 ms also arrives here as an error.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [uri](QDBusPendingCallWatcher* self)
                     {
                         if (self->isError())
                             LogLine(u"Show properties: no file manager answered for " + uri +
                                         u" (" + self->error().message().toStdU16String() + u")",
                                     LOG_ERROR);
                         self->deleteLater();
                     });
    // The request is on its way; a later failure reaches only the log.
    return true;
}
} // namespace

PanelLauncher PanelLauncher::System()
{
    PanelLauncher launcher;
    launcher.openWithDefault = [](const WString& path) { return OpenWithDesktop(path); };
    launcher.startProgram = &StartDetachedProgram;
    launcher.showProperties = &AskFileManagerForProperties;
    launcher.terminal = [] { return Utf8ToWide(ResolveProgram("x-terminal-emulator")); };
    return launcher;
}
