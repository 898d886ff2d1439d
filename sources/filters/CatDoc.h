// CatDoc: the text of Word, RTF, Windows Write and PowerPoint documents.
//
// AnalyzeFormat recognises a document by its first bytes, whatever its
// name: Windows Write (31 BE), RTF ("{\rt"), Word 2 (DB A5), a compound
// file (the Word formats since Word 6, through its "WordDocument" stream),
// and anything else as plain 8-bit text. The Word and Write readers walk the
// text run, turn it into paragraphs of Unicode characters (table cells end
// with a tab and rows with a line feed; paragraphs of one character, the
// empty ones, are dropped); the RTF reader follows groups, control words
// and escapes; ParsePpt reads the text records of a "PowerPoint Document"
// stream. Text leaves through the converter into the sink, paragraph by
// paragraph, in Windows-1251.
//
// One CatDoc serves one extraction and reads through its ReadFunctions.
#pragma once

#include "base/Types.h"
#include "sources/filters/CharConverter.h"

#include <memory>
#include <string>

class DeviceStructDoc;
class DocInputI;
class ReadFunctions;

class CatDoc
{
public:
    static constexpr uint32_t kWorkBufferSize = 262144;
    static constexpr uint32_t kParagraphUnits = 0x40000;
    // The result of a Word document that cannot be read.
    static constexpr int kUnreadable = 69;

    // The work and paragraph buffers are large: a thread keeps one pair and
    // lends it to one extraction at a time (a walk over many small documents
    // would otherwise allocate and free them for each); an extraction that
    // finds the pair lent has its own. They are never cleared: only what a
    // document needs of them is touched.
    struct Buffers
    {
        std::unique_ptr<BYTE[]> work;
        std::unique_ptr<WChar[]> paragraph;
        bool lent = false;
    };

    CatDoc(DeviceStructDoc& sink, ReadFunctions& read);
    virtual ~CatDoc();
    CatDoc(const CatDoc&) = delete;
    CatDoc& operator=(const CatDoc&) = delete;

    // Extracts the document the read functions' stream holds; 0, or
    // kUnreadable for a Word document without readable text.
    int AnalyzeFormat();
    // Extracts the text records of one "PowerPoint Document" stream.
    void ParsePpt(DocInputI& entry);

    // Converts the characters up to the length or the first 0 and appends
    // them to the sink.
    void OutputParagraph(const WChar* text, size_t length);
    void OutputChar(uint32_t code);

    // 0: not known yet, 1: 8-bit text through the source table, 2: Word
    // text whose 256-byte blocks are each 8-bit or UTF-16.
    int32_t GetCharsetKind() const { return m_nCharsetKind; }
    const WString& GetSourceCharset() const { return m_strSourceCharset; }
    CharConverter& GetConverter() { return m_converter; }

private:
    int ParseWordHeader(const BYTE* header, int64_t offset);
    void ProcessText(int64_t length);
    void CopyOut(const BYTE* header, size_t count);
    void ParseRtf();
    void SetRtfCodePage(int32_t codePage);

    int GetUnicodeChar();
    int GetWord8Char();
    void EnsureParagraph();
    void EnsureWork();

    DeviceStructDoc& m_sink;
    ReadFunctions& m_read;
    std::string m_strWork;
    int32_t m_nCharsetKind = 0;
    Buffers m_own;
    Buffers* m_pBuffers = &m_own;
    BYTE* m_work = nullptr;
    CharConverter m_converter;
    WString m_strSourceCharset = u"cp1251";

    WChar* m_paragraph = nullptr;
    // The Word text being read: offset into it and its length.
    int64_t m_nOffset = 0;
    int64_t m_nTextLength = 0;
    // The current 256-byte block of Word text with more than 8 bits.
    BYTE m_block[256] = {};
    uint32_t m_nBlockBytes = 0;
    bool m_bBlockUtf16 = false;
};
