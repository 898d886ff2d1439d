#include "platform/ui/DesktopOpen.h"

#include "base/FileQueries.h"
#include "platform/ChildProcess.h"
#include "platform/DetachedProcess.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

#include <cerrno>
#include <memory>
#include <sys/wait.h>
#include <thread>

bool OpenWithDesktop(const WString& path, int waitMs)
{
    const std::string native = NativePath(path);
    if (native.empty())
        return false;
    const std::string opener = ResolveProgram("xdg-open");
    if (opener.empty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(native))));

    auto child = std::make_unique<ChildProcess>();
    // xdg-open knows no "--": a relative name that begins with '-' would be
    // read as an option.
    const std::string target = native.front() == '/' ? native : "./" + native;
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
