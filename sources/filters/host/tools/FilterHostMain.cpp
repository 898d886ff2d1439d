// varkel-filter-host: the helper process in which Varkel runs the filters
// of outside formats (see sources/filters/FilterHost.h). Varkel starts it
// with "--serve" and its channel as descriptor 3; it is not run by hand.
#include "platform/HelperProcess.h"
#include "sources/filters/FilterDoc.h"
#include "sources/filters/FilterHostProtocol.h"
#include "sources/filters/FilterPpt.h"
#include "sources/filters/FilterXls.h"
#include "sources/filters/host/FilterDjvu.h"
#include "sources/filters/host/FilterHostConfinement.h"
#include "sources/filters/host/FilterHostServer.h"
#include "sources/filters/host/FilterPdf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#if defined(VARKEL_HOST_SANITIZED) && !defined(__SANITIZE_THREAD__)
// A sanitizer reserves terabytes of address space for itself, so the
// address-space limit cannot hold here: its own limit on resident memory
// stands in, and a failed allocation throws as it would under the limit.
extern "C" const char* __asan_default_options()
{
    return "hard_rss_limit_mb=1536:allocator_may_return_null=1";
}
#endif

namespace
{
[[noreturn]] void OutOfMemory()
{
    ::_exit(filterhost::kExitOutOfMemory);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        std::printf("usage: %s %s [%s BYTES]\nVarkel's filter host; Varkel starts it with its "
                    "channel as descriptor 3, it is not run by hand\n",
                    filterhost::kProgramName, filterhost::kServeOption,
                    filterhost::kAddressSpaceOption);
        return 0;
    }
    if (argc < 2 || std::strcmp(argv[1], filterhost::kServeOption) != 0)
    {
        std::fprintf(stderr, "%s: Varkel's filter host; Varkel starts it, it is not run by hand\n",
                     filterhost::kProgramName);
        return 2;
    }
    unsigned long long addressSpace = 0;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], filterhost::kAddressSpaceOption) == 0)
            addressSpace = std::strtoull(argv[i + 1], nullptr, 10);

    CloseDescriptorsFrom(HelperProcess::kChannelDescriptor + 1);
    std::set_new_handler(&OutOfMemory);
#ifndef VARKEL_HOST_SANITIZED
    if (addressSpace > 0)
        LimitAddressSpace(addressSpace);
#else
    (void)addressSpace;
#endif
    // The libraries start before the confinement; afterwards they read only
    // their own data folders.
    FilterPdf* pdf = GetFilterPdf();
    FilterDjvu* djvu = GetFilterDjvu();
    const HelperConfinementReport confinement = ConfineFilterHost();

    FilterHostServer server(HelperProcess::kChannelDescriptor);
    for (FilterI* filter : {static_cast<FilterI*>(pdf), static_cast<FilterI*>(djvu),
                            static_cast<FilterI*>(GetFilterDoc()),
                            static_cast<FilterI*>(GetFilterXls()),
                            static_cast<FilterI*>(GetFilterPpt())})
        server.AddFilter(filter);
    const int code = server.Serve(confinement);
#ifdef VARKEL_HOST_SANITIZED
    // The leak check at exit would trace the process's threads, which the
    // confinement refuses: the host ends without it.
    std::fflush(nullptr);
    ::_exit(code);
#endif
    return code;
}
