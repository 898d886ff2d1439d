/*
 * Maps each text block in place into symbols and passes it to one counter object, which may be
 * absent. BeginWalk initializes the counter, BeginResource clears it and drops the previous
 * mapper, and the first data or name block then picks a mapper from the charset set by that time.
 * The charset must therefore be known before the first block. EndResource has the counter collect
 * what it was fed. RPDefault adds the choice of leaving the counter's ownership with the caller.
 */
#include "kestrin/core/ResourceProcessorImpl.h"

#include "base/LogManager.h"
#include "kestrin/tree/Index2FileBase.h"

#include <cstring>

ResourceProcessorImpl::ResourceProcessorImpl()
    : m_pMapperManager(new DynamicMapperManager()), m_pMapperFactory(new SymbolsMapperFactory())
{
}

ResourceProcessorImpl::~ResourceProcessorImpl()
{
    delete m_pMapperManager;
    delete m_pMapperFactory;
    m_pCurrentMapper = nullptr;
    // The base part's Clear: a derived class's own Clear has already run in
    // its destructor.
    ResourceProcessorImpl::Clear();
}

void ResourceProcessorImpl::SetResourceIdxInfo(ResourceIdxInfoI* counter)
{
    if (m_pResourceIdxInfoI != nullptr)
    {
        ReportAssertionA("0 == m_pResourceIdxInfoI", "ResourceProcessorImpl", __LINE__);
        // Handing in the same object again is reported too, but it must not be deleted, as it is
        // stored again below.
        if (m_pResourceIdxInfoI != counter)
            delete m_pResourceIdxInfoI;
    }
    m_pResourceIdxInfoI = counter;
}

void ResourceProcessorImpl::Clear()
{
    delete m_pResourceIdxInfoI;
    m_pResourceIdxInfoI = nullptr;
}

void ResourceProcessorImpl::SetMapperContext(const uint32_t& context)
{
    IResourceProcessor::SetMapperContext(context);
    m_pMapperManager->SetMapperContext(context);
    m_pMapperFactory->SetMapperContext(context);
}

void ResourceProcessorImpl::BeginResource()
{
    m_pCurrentMapper = nullptr;
    m_bBinary = false;
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->Clear();
}

void ResourceProcessorImpl::SetResourceSize(uint64_t size)
{
    // A size of 5 GiB, 0x140000000, arrives as 0x40000000 with the flag true.
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->SetResourceSize(uint32_t(size), (size >> 32) != 0);
}

void ResourceProcessorImpl::SetTargetMappers(SymbolsMapperI* output, SymbolsMapperI* input)
{
    m_pTargetOut = output;
    m_pTargetIn = input;
    m_pCurrentMapper = nullptr;
}

SymbolsMapperI* ResourceProcessorImpl::ChooseMapper()
{
    SymbolsMapperI* mapper = m_pMapperFactory->Get(m_strCharset);
    mapper->Reset();
    if (m_pTargetOut && m_pTargetIn)
    {
        // If the resource's charset already is the input mapper's, the output mapper serves
        // directly; any other charset needs a composed mapper.
        if (m_pTargetIn == mapper)
            mapper = m_pTargetOut;
        else
            mapper = m_pMapperManager->GetComposed(m_strCharset, m_pTargetOut, m_pTargetIn, mapper);
    }
    return mapper;
}

bool ResourceProcessorImpl::ProcessData(BYTE* bytes, uint32_t length)
{
    if (m_nBinaryCap != 0 && m_pResourceIdxInfoI)
    {
        // The NUL test has to come before Map, which rewrites the block in place.
        if (!m_bBinary && std::memchr(bytes, 0, length))
        {
            m_bBinary = true;
            m_pResourceIdxInfoI->CapCodes(m_nBinaryCap);
        }
        // The rest of a binary resource past its cap is read, not counted.
        if (m_bBinary && m_pResourceIdxInfoI->CapReached())
            return true;
    }
    if (!m_pCurrentMapper)
        m_pCurrentMapper = ChooseMapper();
    m_pCurrentMapper->Map(bytes, length);
    return m_pResourceIdxInfoI ? m_pResourceIdxInfoI->ProcessData(bytes, length) : true;
}

bool ResourceProcessorImpl::ProcessName(BYTE* bytes, uint32_t length)
{
    // A name is a segment of its own: a mapper already in use is reset, so that no state from
    // earlier bytes carries over into it.
    if (!m_pCurrentMapper)
        m_pCurrentMapper = ChooseMapper();
    else
        m_pCurrentMapper->Reset();
    m_pCurrentMapper->Map(bytes, length);
    return m_pResourceIdxInfoI ? m_pResourceIdxInfoI->ProcessSegment(bytes, length) : true;
}

void ResourceProcessorImpl::SetDataStream(DataStreamI*)
{
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->CheckEmpty();
}

void ResourceProcessorImpl::EndResource()
{
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->Collect();
}

void ResourceProcessorImpl::DetachDataStream()
{
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->Clear();
}

void ResourceProcessorImpl::BeginWalk(uint32_t sizeHint)
{
    if (m_pResourceIdxInfoI)
        m_pResourceIdxInfoI->Init(sizeHint);
}

void ResourceProcessorImpl::SetIndex2File(Index2FileBase* tree)
{
    m_pIndex2File = tree;
    // A null tree only unbinds, and m_nBlockStart keeps its last value. The name and block size
    // come from the derived class, so the object must be fully constructed before a tree is bound.
    if (tree)
    {
        WString name;
        GetName(name);
        m_nBlockStart = int32_t(tree->AllocateBlock(name, GetBlockSize()));
    }
}

RPDefault::RPDefault(ResourceIdxInfoI* counter, bool borrowed) : m_bBorrowed(borrowed)
{
    SetResourceIdxInfo(counter);
}

RPDefault::~RPDefault()
{
    RPDefault::Clear();
}

void RPDefault::Clear()
{
    // A borrowed counter is forgotten first, so the base Clear finds null and deletes nothing. The
    // destructor relies on this too, as it runs before the base destructor's own Clear.
    if (m_bBorrowed)
        m_pResourceIdxInfoI = nullptr;
    ResourceProcessorImpl::Clear();
}
