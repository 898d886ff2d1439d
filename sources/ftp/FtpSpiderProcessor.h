// The spiders of FTP servers.
//
// FtpSpiderProcessor walks FTP start paths ("ftp://user:password@host:port/
// dir/", "!" after the host or port for active mode): one FtpScaner per
// start path, made by the "*?ftp" factory, each recorded as a root of the
// resource tree. The password leaves the path before anything keeps it:
// records, rows and logs hold "ftp://user@host:port/dir/", and the password
// stays in this process's memory (FtpLogins).
//
// SearchInFtpResults searches again in the files of an earlier FTP result
// (or in the addresses given as start paths) through one
// ResourceEnumFtpFileList. Rows hold no password: a server whose password
// this process no longer knows asks the job's login parameter once.
//
// FtpFactory (priority 10) takes "Ftp", "ftp" and every path that starts
// with "ftp:" in any case; the start-up configuration offers it and makes
// SearchInFtpResults through MakeSearchInFtpResults.
#pragma once

#include "kestrin/walk/SearchInResults.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

class ResultStructure;

class FtpSpiderProcessor : public SpiderProcessor
{
public:
    explicit FtpSpiderProcessor(ParamsHolder* params) : SpiderProcessor(params) {}

    bool Run(int32_t depth) override;
};

class SearchInFtpResults : public SearchInResults
{
public:
    explicit SearchInFtpResults(ParamsHolder* params) : SearchInResults(params) {}

    bool Run(int32_t depth) override;
};

class FtpFactory : public SpiderProcessorFactory
{
public:
    FtpFactory() { m_nPriority = 10; }

    SpiderProcessor* Create(ParamsHolder* params) override;
    void GetName(WString& name) const override { name = u"FtpFactory"; }
    bool Accepts(const WString& path) const override;
    SpiderProcessorFactory* Clone() const override;
};

SpiderProcessor* MakeSearchInFtpResults(ParamsHolder* params);
SpiderProcessorFactory* MakeFtpFactory();

// The address as it may be kept: '\' written as '/', no password (which
// is kept in memory for the login), a '/' at the end of a folder path.
WString KeepableFtpAddress(const WString& address, bool folder);
