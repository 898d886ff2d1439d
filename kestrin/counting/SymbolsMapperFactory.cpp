/*
 * Hands out symbol mappers from two name-keyed caches and builds the tables that let a query use
 * its own symbol numbers. Callers asking for the same charset share one mapper, including its
 * separator run. For a query, BuildQueryMapper turns symbol counts into an output table, which
 * Compose joins with an input and a charset mapper. Both caches own raw pointers and push a
 * changed context into the mappers they already hold.
 */
#include "kestrin/counting/SymbolsMapperFactory.h"

#include "base/LogManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

SymbolsMapperFactory::SymbolsMapperFactory() = default;

SymbolsMapperFactory::~SymbolsMapperFactory()
{
    for (auto& [name, mapper] : m_mappers)
        delete mapper;
}

SymbolsMapperI* SymbolsMapperFactory::CreateMapper(const WString& charset) const
{
    if (charset == u"iso-8859-1")
        return MakeSymbolsMapper<ISO_8859_1>(m_nContext);
    if (charset == u"windows-1251" || charset == u"cp1251")
        return MakeSymbolsMapper<WINDOWS_1251>(m_nContext);
    if (charset == u"windows-1250")
        return MakeSymbolsMapper<WINDOWS_1250>(m_nContext);
    if (charset == u"windows-1253")
        return MakeSymbolsMapper<WINDOWS_1253>(m_nContext);
    if (charset == u"windows-1252")
        return MakeSymbolsMapper<WINDOWS_1252>(m_nContext);
    return MakeSymbolsMapper<DEFAULT>(m_nContext);
}

SymbolsMapperI* SymbolsMapperFactory::Get(const WString& charset)
{
    // The lookup inserts a null entry for a new name, which CreateMapper then fills. Aliases such
    // as cp1251 and windows-1251 get separate mappers with equal tables.
    SymbolsMapperI*& mapper = m_mappers[charset];
    if (!mapper)
        mapper = CreateMapper(charset);
    return mapper;
}

void SymbolsMapperFactory::SetMapperContext(uint32_t context)
{
    m_nContext = context;
    for (auto& [name, mapper] : m_mappers)
        if (mapper)
            mapper->SetContext(context);
}

void DynamicMapperManager::Clear()
{
    for (auto& [name, mapper] : m_mappers)
        delete mapper;
    m_mappers.clear();
}

DynamicMapper* DynamicMapperManager::MakeDynamic() const
{
    auto* mapper = new DynamicMapper();
    mapper->Init();
    mapper->BuildReverse();
    mapper->SetContext(m_nContext);
    return mapper;
}

DynamicMapper* DynamicMapperManager::Compose(SymbolsMapperI* output, SymbolsMapperI* input,
                                             SymbolsMapperI* charsetMapper) const
{
    DynamicMapper* mapper = MakeDynamic();
    unsigned char* table = mapper->GetTable();
    const unsigned char* out = output->GetTable();
    const unsigned char* reverse = input->GetReverseTable();
    const unsigned char* in = charsetMapper->GetTable();
    // A charset symbol is turned back into a byte because the output table is indexed by bytes. If
    // byte 0xE0 has symbol 12, the input's lowest byte for 12 is 0x41 and the output maps 0x41 to
    // 3, then table[0xE0] becomes 3. Symbols the input lacks go through byte 0.
    for (unsigned b = 0; b < 256; ++b)
        table[b] = out[reverse[in[b]]];
    // MakeDynamic built the reverse table from the blank, so it must be rebuilt from the new
    // entries.
    mapper->BuildReverse();
    return mapper;
}

SymbolsMapperI* DynamicMapperManager::GetComposed(const WString& charset, SymbolsMapperI* output,
                                                  SymbolsMapperI* input,
                                                  SymbolsMapperI* charsetMapper)
{
    // A hit ignores the three mappers passed in, so a different combination under the same charset
    // takes effect only after Clear.
    if (SymbolsMapperI* found = Find(charset))
        return found;
    SymbolsMapperI* mapper = Compose(output, input, charsetMapper);
    m_mappers.emplace(charset, mapper);
    return mapper;
}

SymbolsMapperI* DynamicMapperManager::Find(const WString& name) const
{
    auto it = m_mappers.find(name);
    return it == m_mappers.end() ? nullptr : it->second;
}

void DynamicMapperManager::Store(const WString& name, SymbolsMapperI* mapper)
{
    mapper->SetContext(m_nContext);
    auto [it, added] = m_mappers.emplace(name, mapper);
    // emplace leaves an existing entry alone, so replacement is done by hand; storing the same
    // pointer again must not delete it.
    if (!added && it->second != mapper)
    {
        delete it->second;
        it->second = mapper;
    }
}

void DynamicMapperManager::SetMapperContext(uint32_t context)
{
    m_nContext = context;
    for (auto& [name, mapper] : m_mappers)
        mapper->SetContext(context);
}

void BuildQueryMapper(SymbolsMapperI& target, const uint32_t counts[256], SymbolsMapperI& input)
{
    std::pair<uint32_t, unsigned> pairs[256];
    for (unsigned v = 0; v < 256; ++v)
        pairs[v] = {counts[v], v};
    // Greatest count first; equal counts keep symbol order so that the
    // numbering does not depend on the sort.
    std::stable_sort(std::begin(pairs), std::end(pairs),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    unsigned char* table = target.GetTable();
    // Separators are skipped below and rely on this zero fill. Target and input must be different
    // mappers, since the input's table is read after the wipe.
    std::memset(table, 0, 256);
    const unsigned char* in = input.GetTable();
    auto assign = [&](unsigned v, unsigned symbol)
    {
        const auto s = static_cast<unsigned char>(std::min(symbol, 255u));
        for (unsigned b = 0; b < 256; ++b)
            if (in[b] == v)
                table[b] = s;
    };
    // With counts 9 for symbol 0, 5 for symbols 3 and 7, and 2 for symbol 4, symbol 3 becomes 1, 7
    // becomes 2, 4 becomes 3 and the remaining non-zero symbols share 4.
    unsigned next = 1;
    size_t i = 0;
    for (; i < 256 && pairs[i].first != 0; ++i)
    {
        if (pairs[i].second != 0)
            assign(pairs[i].second, next++);
    }
    for (; i < 256; ++i)
    {
        if (pairs[i].second != 0)
            assign(pairs[i].second, next);
    }
    target.BuildReverse();
}
