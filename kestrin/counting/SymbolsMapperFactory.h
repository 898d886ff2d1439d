// Where processors get their symbol mappers.
//
// SymbolsMapperFactory makes one mapper per charset name and caches it; a
// name it does not know (compared exactly, case-sensitively) gets the
// DEFAULT table. DynamicMapperManager caches mappers composed for one
// query: a resource's charset mapper, an input mapper's reverse table and
// an output (query) mapper folded into one table per charset name, so each
// byte costs one lookup during the walk. BuildQueryMapper numbers a query's
// symbols from the most frequent.
//
// Both hand every mapper they hold the owner's mapper context. Mappers live
// until their factory or manager is destroyed (or the manager cleared).
#pragma once

#include "base/Types.h"
#include "kestrin/counting/SymbolsMapper.h"

#include <map>

class SymbolsMapperFactory
{
public:
    SymbolsMapperFactory();
    ~SymbolsMapperFactory();
    SymbolsMapperFactory(const SymbolsMapperFactory&) = delete;
    SymbolsMapperFactory& operator=(const SymbolsMapperFactory&) = delete;

    // The cached mapper of the charset, made on first use.
    SymbolsMapperI* Get(const WString& charset);
    // A new mapper for the charset, owned by the caller.
    SymbolsMapperI* CreateMapper(const WString& charset) const;
    void SetMapperContext(uint32_t context);

private:
    // A handful of charsets per walk: a small map costs nothing to make,
    // and every processor (one per reading thread) makes a factory.
    std::map<WString, SymbolsMapperI*> m_mappers;
    uint32_t m_nContext = 0;
};

class DynamicMapperManager
{
public:
    DynamicMapperManager() = default;
    ~DynamicMapperManager() { Clear(); }
    DynamicMapperManager(const DynamicMapperManager&) = delete;
    DynamicMapperManager& operator=(const DynamicMapperManager&) = delete;

    void Clear();
    // The mapper stored under the name, else the composition of the three,
    // stored under the name.
    SymbolsMapperI* GetComposed(const WString& charset, SymbolsMapperI* output,
                                SymbolsMapperI* input, SymbolsMapperI* charsetMapper);
    // A new DynamicMapper whose table maps b to
    // output[input.reverse[charset[b]]]; owned by the caller.
    DynamicMapper* Compose(SymbolsMapperI* output, SymbolsMapperI* input,
                           SymbolsMapperI* charsetMapper) const;
    // The mapper stored under the name, or null.
    SymbolsMapperI* Find(const WString& name) const;
    // Stores an owned mapper under the name (replacing and deleting one
    // stored there before) and gives it the manager's context.
    void Store(const WString& name, SymbolsMapperI* mapper);
    void SetMapperContext(uint32_t context);
    // A new DynamicMapper blank with the manager's context, owned by the
    // caller.
    DynamicMapper* MakeDynamic() const;

private:
    std::map<WString, SymbolsMapperI*> m_mappers;
    uint32_t m_nContext = 0;
};

// Numbers the symbols of a query: counts[v] is how often the input mapper's
// symbol v occurs in the query. The most frequent symbol becomes 1, the next
// 2, and so on; every letter or digit absent from the query shares the next
// number; separators stay 0. Fills target's table and reverse table.
void BuildQueryMapper(SymbolsMapperI& target, const uint32_t counts[256], SymbolsMapperI& input);
