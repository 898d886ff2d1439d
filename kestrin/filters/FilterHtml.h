// "Html Filter": the text of an HTML page without its tags.
//
// Convert works in place, byte by byte: everything between '<' and '>' is
// dropped, and a meta tag that names a charset sets the charset the
// processor is told for the following text. A tag may span blocks. A '<'
// followed by more than the tag limit of bytes without '>' was no tag: it is
// given back as text. That text can be longer than the room the block has at
// that point (the tag began in an earlier block); what does not fit is held
// back and written ahead of the following output, and what is still held at
// the end of the resource is handed out by ConvertTail.
#pragma once

#include "kestrin/filters/FilterI.h"

#include <vector>

class FilterHtml : public FilterI
{
public:
    static constexpr uint32_t kTagLimit = 0x10000;

    explicit FilterHtml(bool prototype = false);

    void GetName(WString& name) const override;
    FilterI* Clone() const override;
    void Begin() override;
    uint32_t Convert(BYTE* bytes, uint32_t length) override;
    bool NeedsConversion() const override { return true; }
    uint32_t ConvertTail(BYTE*& data) override;

    static const WString& Name();

private:
    void ExamineTag();
    void AppendToTag(BYTE b);

    bool m_bInText = true;
    uint32_t m_nTag = 0;
    uint32_t m_nTagMax = 1024;
    std::vector<BYTE> m_tag;
    uint32_t m_nTagLimit = kTagLimit;
    // Output held back: m_carry[m_nCarryRead..] is still to be written.
    std::vector<BYTE> m_carry;
    size_t m_nCarryRead = 0;
};

// The process-wide prototype, registered for "html" and "htm".
FilterHtml* GetFilterHtml();
