// The hook library's entry: loading it starts the hook thread, unloading it
// stops the thread.
#include "hook/HookState.h"

#include <unistd.h>

namespace
{
struct HookLibrary
{
    HookLibrary() { GetHookState().StartHookThread(); }
    ~HookLibrary()
    {
        // The library is unloaded when the console host ends. A hook
        // thread that did not stop still runs this library's code, which
        // must not be unmapped under it: the process ends here instead.
        if (!GetHookState().StopHookThread())
            ::_exit(1);
    }
};
HookLibrary g_library;
} // namespace
