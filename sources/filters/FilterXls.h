// "Xls Filter": the text of Excel workbooks, read from the "Workbook"
// (BIFF8) or "Book" (BIFF5) stream of the compound file, sheet after sheet
// (XlsParse). A file that is not a compound file gives no text.
#pragma once

#include "sources/filters/OfficeFilter.h"

#include <memory>

class FilterXls : public OfficeFilter
{
public:
    static constexpr uint32_t kWorkBufferSize = 262144;

    explicit FilterXls(bool prototype = false);

    void GetName(WString& name) const override;
    FilterI* Clone() const override;

    static const WString& Name();

protected:
    void Extract(DocExtraction& extraction) override;

private:
    // The character converter's file buffer for charset files. The
    // workbook reader never loads one, so extractions that share the
    // filter only borrow it.
    std::unique_ptr<BYTE[]> m_pWork;
    uint32_t m_nWork;
};

// The process-wide prototype, with the extension "xls".
FilterXls* GetFilterXls();
