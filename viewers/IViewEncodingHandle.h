// Implemented by the views that can show their text in another code page
// while the user browses the encoding list (the text viewer and editor, the
// table view); the encoding dialog calls it.
#pragma once

#include <cstdint>

class IViewEncodingHandle
{
public:
    virtual ~IViewEncodingHandle() = default;
    // Decodes and draws the view's text in the Windows code page at once.
    virtual void SetCodePage(uint32_t codePage) = 0;
};
