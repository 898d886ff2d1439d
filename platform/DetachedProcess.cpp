#include "platform/DetachedProcess.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace
{
bool IsExecutableFile(const std::string& path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string ResolveProgram(const std::string& program)
{
    if (program.empty())
        return {};
    if (program.find('/') != std::string::npos)
        return program;
    const char* env = std::getenv("PATH");
    const std::string path = env && *env ? env : "/usr/local/bin:/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= path.size())
    {
        size_t end = path.find(':', begin);
        if (end == std::string::npos)
            end = path.size();
        // An empty entry means the working folder, as for execvp.
        std::string dir = path.substr(begin, end - begin);
        std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + program;
        if (IsExecutableFile(candidate))
            return candidate;
        begin = end + 1;
    }
    return {};
}

namespace
{
// The child's set-up, done by posix_spawn between its clone and the exec:
// stdin, our descriptors from 3 up closed, then the folder.
class SpawnActions
{
public:
    SpawnActions(const DetachedStart& start, bool withFolder)
    {
        m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0;
        if (m_ok && start.nullStdin)
            m_ok = ::posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0;
        if (m_ok)
            m_ok = ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) == 0;
        if (m_ok && withFolder)
            m_ok = ::posix_spawn_file_actions_addchdir_np(&m_actions, start.folder.c_str()) == 0;
    }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;

    bool IsOk() const { return m_ok; }
    const posix_spawn_file_actions_t* Get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
    bool m_ok = false;
};

// posix_spawn's error number (0 when the exec succeeded); the pid in pid.
int Spawn(const std::string& file, char* const* argv, const DetachedStart& start,
          bool withFolder, pid_t& pid)
{
    SpawnActions actions(start, withFolder);
    if (!actions.IsOk())
        return ENOMEM;
    posix_spawnattr_t attributes;
    if (::posix_spawnattr_init(&attributes) != 0)
        return ENOMEM;
    // Its own session: our terminal's signals and hang-up never reach it.
    int error = ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    if (error == 0)
        error = ::posix_spawn(&pid, file.c_str(), actions.Get(), &attributes, argv, environ);
    ::posix_spawnattr_destroy(&attributes);
    return error;
}
} // namespace

bool StartDetached(const DetachedStart& start)
{
    const std::string file = ResolveProgram(start.program);
    if (file.empty())
        return false;
    std::vector<std::string> texts;
    texts.push_back(start.program);
    texts.insert(texts.end(), start.args.begin(), start.args.end());
    std::vector<char*> argv;
    for (std::string& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    // posix_spawn clones without copying our memory (a double fork of a
    // large process costs two copies of its page tables) and reports a
    // failed exec, or a folder it could not enter, as its result.
    const bool withFolder = !start.folder.empty();
    pid_t pid = 0;
    int error = Spawn(file, argv.data(), start, withFolder, pid);
    if (error != 0 && withFolder && !start.requireFolder)
        error = Spawn(file, argv.data(), start, false, pid);
    if (error != 0)
        return false;
    // The program is our child: a thread of its own waits for its end, so
    // that it never stays a zombie and nobody waits for it here. Without a
    // thread to spare the program still runs; only its exit status lingers.
    try
    {
        std::thread(
            [pid]
            {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
                {
                }
            })
            .detach();
    }
    catch (const std::system_error&)
    {
    }
    return true;
}
