// What a text document tells the window it is shown in while its line index
// is built on a worker thread. The text control implements it by posting
// events to itself; tests record the calls. Both calls come from the worker
// thread and must only post: the window handles them on its own thread.
#pragma once

#include <cstdint>

class ITextDocumentWindow
{
public:
    virtual ~ITextDocumentWindow() = default;

    // WM_USER+54: the full line index is ready. The window answers it on its
    // own thread with TextDocument::SwapLineIndex.
    virtual void PostLineIndexFinished() = 0;
    // WM_USER+75: one more step of the index is done; the counter grows
    // with each step.
    virtual void PostLineIndexProgress(uint32_t counter) = 0;
};
