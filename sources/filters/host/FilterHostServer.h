// The filter host's side of its channel (see sources/filters/FilterHost.h):
// greets the program, then reads one request at a time, runs the named
// filter on the document under the request's CPU-time limit and sends every
// call the filter makes on its processor back to the program, waiting for
// the answers of those that have one. The host's log lines go to the
// program's log the same way.
//
//   FilterHostServer server(3);
//   server.AddFilter(GetFilterPdf());
//   return server.Serve();
#pragma once

#include "base/Types.h"
#include "platform/HelperConfinement.h"
#include "platform/MessageChannel.h"
#include "sources/filters/FilterHostProtocol.h"

#include <map>

class FilterI;

class FilterHostServer
{
public:
    explicit FilterHostServer(int channel);
    ~FilterHostServer();
    FilterHostServer(const FilterHostServer&) = delete;
    FilterHostServer& operator=(const FilterHostServer&) = delete;

    // A prototype the host runs, under its name; it must outlive the host.
    void AddFilter(FilterI* prototype);
    // Serves until the program closes the channel; the exit code. What of
    // the confinement is not in force, the program's log says.
    int Serve(const HelperConfinementReport& confinement);

    // The calls the filter's processor makes, as messages. False when the
    // program is gone.
    bool Send(uint32_t type, std::string_view body);
    // Sends and waits for the program's answer (false when it is gone).
    bool Ask(uint32_t type, std::string_view body);
    // Asks the program for a file of the document's folder: the open file,
    // or -1.
    int AskForComponent(const std::string& name);

private:
    bool HandleRequest(ChannelMessage& message);
    // The answer to a message sent, with what came with it.
    bool ReceiveAnswer(ChannelMessage& answer);

    MessageChannel m_channel;
    std::map<WString, FilterI*> m_filters;
    bool m_bGone = false;
};
