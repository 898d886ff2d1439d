// filter_host_component_asker: a filter host taken over by a document, as
// far as the program can tell. It greets as the host does and answers each
// request by asking the program for the files named in
// VARKEL_ASK_FOR_COMPONENTS (one a line), then says in the program's log
// what it got: "NAME: given TEXT" (the file's first bytes) or "NAME: none".
#include "platform/HelperProcess.h"
#include "platform/MessageChannel.h"
#include "platform/Utf8.h"
#include "sources/filters/FilterHostProtocol.h"

#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace filterhost;

namespace
{
std::string Le32(uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return bytes;
}

void Log(MessageChannel& channel, const std::string& line)
{
    channel.Send(kLog, Le32(1) + EncodeText(Utf8ToWide(line)));
}
} // namespace

int main()
{
    MessageChannel channel(HelperProcess::kChannelDescriptor);
    if (!channel.Send(kHello, Le32(kProtocolVersion)))
        return 1;
    const char* names = std::getenv("VARKEL_ASK_FOR_COMPONENTS");
    for (;;)
    {
        ChannelMessage request;
        if (channel.Receive(request, -1) != ChannelWait::Message || request.type != kRequest ||
            !channel.Send(kAccepted, {}))
            return 0;
        std::istringstream list(names ? names : "");
        for (std::string name; std::getline(list, name);)
        {
            ChannelMessage answer;
            if (!channel.Send(kComponent, name) ||
                channel.Receive(answer, -1) != ChannelWait::Message)
                return 1;
            if (answer.type != kAnswer || answer.body != "\1" || answer.descriptors.size() != 1)
            {
                Log(channel, name + ": none");
                continue;
            }
            char text[64] = {};
            const ssize_t got = ::pread(answer.descriptors[0].Get(), text, sizeof text - 1, 0);
            Log(channel, name + ": given " + std::string(text, got > 0 ? size_t(got) : 0));
        }
        channel.Send(kDone, std::string(1, '\1') + EncodeText(u""));
    }
}
