// FTP folders and address lists as enumerators.
//
// FtpScaner lists one folder of an FTP server (its path is the folder's
// address, "ftp://user@host:port/dir/", ending in '/'): files come with
// content (a DataStreamFtp over the scanner's connection), sub-folders as
// nested FtpScaners sharing that connection. Entries listed as links are
// items without content and are never descended into. With a file filter,
// files it rejects are passed over; folders always come.
//
// ResourceEnumFtpFileList walks a list of FTP file addresses (the rows of
// an earlier FTP result): each address is looked up as the one item it
// names, and its record is always the one found; an address whose server
// cannot be reached or that is not found is passed over. It connects anew
// only when an address names another server or login, and then makes its
// data stream again over the new connection.
//
// Both connect through FtpLogins: a password not known for a user asks the
// login parameter once per server.
#pragma once

#include "kestrin/walk/ResourceEnumI.h"
#include "sources/ftp/FtpConnectionHolder.h"
#include "sources/ftp/FtpFileFind.h"
#include "sources/ftp/FtpLogins.h"

#include <memory>
#include <vector>

class FtpScaner : public ResourceEnumI
{
public:
    FtpScaner() = default;
    // A nested folder: shares the parent's connection.
    explicit FtpScaner(const FtpConnectionHolder& connection) : m_connection(connection) {}
    ~FtpScaner() override;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurFilter; }
    WIN32_FIND_DATAW* GetFindData() override;
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }
    DataStreamI* GetDataStream() override;

    const FtpConnectionHolder& GetConnection() const { return m_connection; }

private:
    // The current entry passes the file filter (folders always do).
    bool Accepted() const;

    WString m_strMask = u"*";
    FilterI* m_pCurFilter = nullptr;
    FtpConnectionHolder m_connection;
    std::unique_ptr<CFtpFileFindExt> m_pFileFind;
    WIN32_FIND_DATAW m_findData;
};

class ResourceEnumFtpFileList : public ResourceEnumI
{
public:
    ~ResourceEnumFtpFileList() override;

    bool First() override;
    bool Close() override;
    void getObjectName(WString& name) override;
    bool OpenCurrent(ResourceEnumI*& nested) override;
    bool Next() override;
    FilterI* GetFilter() override { return m_pCurFilter; }
    WIN32_FIND_DATAW* GetFindData() override { return &m_findData; }
    void SetFindData(const WIN32_FIND_DATAW& data) override { m_findData = data; }
    DataStreamI* GetDataStream() override;

    std::vector<WString> m_vecAddresses;
    uint32_t m_nCurrent = 0;

private:
    // Connects for the current address and looks it up; true when found,
    // with its record in the find record.
    bool LookUpCurrent();
    bool Accepted() const;

    WIN32_FIND_DATAW m_findData;
    WString m_strMask = u"*";
    FilterI* m_pCurFilter = nullptr;
    FtpConnectionHolder m_connection;
    std::unique_ptr<CFtpFileFindExt> m_pFileFind;
    FtpDeclinedLogins m_declined;
};

class ResourceEnumFtpScanFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = u"*?ftp"; }
    void GetName(WString& name) const override { name = u"ftp"; }
};

class ResourceEnumFtpFileListFactory : public ResourceEnumFactoryI
{
public:
    ResourceEnumI* Create() override;
    void GetMask(WString& mask) const override { mask = u"*?file_list"; }
    void GetName(WString& name) const override { name = u"file_list"; }
};
