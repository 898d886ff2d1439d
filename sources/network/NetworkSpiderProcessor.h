// The spider of the network neighbourhood: the start paths "Network" and
// "Net" walk it level by level (NetworkScaner), down into the files of its
// shares.
//
// NetworkFactory (priority 10) makes it for those two paths. Run asks the
// network-scan factory for one top-level enumerator per start path and walks
// it iteratively, whatever the walk mode; no record is made of the start
// path itself. The whole run is one walk session: credentials typed during it
// are kept in memory for its length only.
#pragma once

#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

class NetworkSpiderProcessor : public SpiderProcessor
{
public:
    explicit NetworkSpiderProcessor(ParamsHolder* params) : SpiderProcessor(params) {}

    bool Run(int32_t depth) override;
};

class NetworkFactory : public SpiderProcessorFactory
{
public:
    NetworkFactory() { m_nPriority = 10; }

    SpiderProcessor* Create(ParamsHolder* params) override;
    void GetName(WString& name) const override { name = u"NetworkFactory"; }
    // "Network" or "Net", exactly.
    bool Accepts(const WString& path) const override;
    SpiderProcessorFactory* Clone() const override;
};
