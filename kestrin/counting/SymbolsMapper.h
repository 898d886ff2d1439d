// Symbol mappers: the 256-entry tables that turn the bytes of one 8-bit
// code page into symbols before text is counted or indexed. Letters fold to
// one symbol per letter regardless of case, digits keep their own symbols,
// and every other byte becomes the separator 0; Map shortens runs of
// separators to one 0 (two when the mapper context is 1), also across
// blocks, until Reset.
//
// DEFAULT is the table for unknown charsets (ASCII letters and digits plus
// the 0xC0..0xFF letters of the Latin-1/Cyrillic pages); the named classes
// change a few entries for their page. DynamicMapper has the windows-1251
// table and serves as the blank that composed and query mappers overwrite.
#pragma once

#include <cstdint>

class SymbolsMapperI
{
public:
    virtual ~SymbolsMapperI() = default;

    virtual unsigned char GetSymbol(unsigned char b) const = 0;
    // Maps length bytes in place; length becomes the number written.
    virtual void Map(unsigned char* buffer, uint32_t& length) = 0;
    // Fills the table of the class.
    virtual void Init() = 0;
    // reverse[s] = the lowest byte that maps to s (0 for 0 and unused s).
    virtual void BuildReverse() = 0;
    // Starts a new run of separators.
    virtual void Reset() = 0;
    // Symbol count = highest table entry + 1.
    virtual void CountSymbols() = 0;
    virtual unsigned char* GetTable() = 0;
    virtual uint32_t GetSymbolCount() const = 0;
    virtual const unsigned char* GetReverseTable() const = 0;

    // The owner's mapper context (0, 1 or 2); Map keeps two separators in a
    // row when it is 1.
    void SetContext(uint32_t context) { m_nContext = context; }
    uint32_t GetContext() const { return m_nContext; }

protected:
    uint32_t m_nContext = 0;
};

class DEFAULT : public SymbolsMapperI
{
public:
    DEFAULT();

    unsigned char GetSymbol(unsigned char b) const override { return m_table[b]; }
    void Map(unsigned char* buffer, uint32_t& length) override;
    void Init() override;
    void BuildReverse() override;
    void Reset() override { m_nRun = 0; }
    void CountSymbols() override;
    unsigned char* GetTable() override { return m_table; }
    uint32_t GetSymbolCount() const override { return m_nSymbols; }
    const unsigned char* GetReverseTable() const override { return m_reverse; }

protected:
    unsigned char m_table[256];
    unsigned char m_reverse[256];
    // Separators written in the current run; carries over between blocks.
    unsigned char m_nRun = 0;
    unsigned char m_nSymbols = 0;
};

class ISO_8859_1 : public DEFAULT
{
public:
    void Init() override;
};

class WINDOWS_1250 : public DEFAULT
{
public:
    void Init() override;
};

class WINDOWS_1251 : public DEFAULT
{
public:
    void Init() override;
};

class WINDOWS_1252 : public DEFAULT
{
public:
    void Init() override;
};

class WINDOWS_1253 : public DEFAULT
{
public:
    void Init() override;
};

// The windows-1251 table; composed and query mappers start from it.
class DynamicMapper : public WINDOWS_1251
{
};

// Makes a mapper of class M: the DEFAULT construction, then the class's own
// table, its symbol count and its reverse table.
template <typename M> M* MakeSymbolsMapper(uint32_t context)
{
    M* mapper = new M();
    mapper->Init();
    mapper->CountSymbols();
    mapper->BuildReverse();
    mapper->SetContext(context);
    return mapper;
}
