#include "filemanager/panel/PanelLauncher.h"

#include "base/FileQueries.h"

#include <QDesktopServices>
#include <QFile>
#include <QUrl>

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
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // The item may have been replaced between the two looks.
    struct stat opened
    {
    };
    bool program = false;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode))
    {
        char head[4] = {};
        ssize_t got = 0;
        do
            got = ::read(fd, head, sizeof head);
        while (got < 0 && errno == EINTR);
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
    // Everything the children need is made before the fork: after it only
    // async-signal-safe calls run.
    const std::string file = NativePath(program);
    const std::string dir = NativePath(folder);
    std::vector<std::string> texts;
    texts.push_back(file);
    for (const WString& arg : args)
        texts.push_back(NativePath(arg));
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    if (file.empty())
        return false;

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0)
    {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0)
    {
        // The middle child leaves at once, so the program is re-parented
        // and never waits as our zombie.
        ::setsid();
        const pid_t grandchild = ::fork();
        if (grandchild != 0)
            ::_exit(grandchild < 0 ? 1 : 0);
        int error = 0;
        if (!dir.empty() && ::chdir(dir.c_str()) != 0)
            error = errno;
        else
        {
            ::execv(file.c_str(), argv.data());
            error = errno;
        }
        // The pipe closes on a successful exec; a failure writes its errno.
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == 0;
}

PanelLauncher PanelLauncher::System()
{
    PanelLauncher launcher;
    launcher.openWithDefault = [](const WString& path)
    {
        return QDesktopServices::openUrl(
            QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(NativePath(path)))));
    };
    launcher.startProgram = &StartDetachedProgram;
    return launcher;
}
