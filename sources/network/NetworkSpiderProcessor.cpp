/*
 * Runs the start paths one after another under a single SMB session object, folding their results
 * into one: true needs at least one path, each walk succeeding and no stop request.
 */
#include "sources/network/NetworkSpiderProcessor.h"

#include "base/LogManager.h"
#include "platform/SmbSession.h"
#include "sources/network/NetworkScaner.h"

bool NetworkSpiderProcessor::Run(int32_t depth)
{
    if (m_vecStartPaths.empty())
    {
        ReportAssertion(u"0 != m_vecFolderNames.size()", u"NetworkSpiderProcessor", __LINE__);
        return false;
    }
    ScopedSmbSession session;
    bool result = true;
    for (const WString& path : m_vecStartPaths)
    {
        ResourceEnumI* e = GetNetworkScanFactory()->Create();
        e->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                      m_pStopEnum, m_pAskLoginPassword);
        e->SetPath(path);
        e->SetRemainingDepth(depth);
        e->SetDirIndex(cUIMax);
        // The walk stands before result in the expression, so a path that failed does not keep the
        // later ones from being walked.
        result = WalkIterative(e) && result;
        if (StopRequested())
            return false;
    }
    return result;
}

SpiderProcessor* NetworkFactory::Create(ParamsHolder* params)
{
    return new NetworkSpiderProcessor(params);
}

bool NetworkFactory::Accepts(const WString& path) const
{
    return path == u"Network" || path == u"Net";
}

SpiderProcessorFactory* NetworkFactory::Clone() const
{
    auto* copy = new NetworkFactory;
    // The constructor sets 10 again; copying keeps a priority changed since.
    copy->m_nPriority = m_nPriority;
    return copy;
}
