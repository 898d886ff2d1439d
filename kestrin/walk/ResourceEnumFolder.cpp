#include "kestrin/walk/ResourceEnumFolder.h"

#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/UnreadTally.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/filters/FilterI.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/streams/DataStreamPlain.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "platform/FileAccess.h"
#include "platform/FileFaults.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>
#include <typeinfo>

namespace
{
// The most files listed by name after one opened ahead was not read.
constexpr uint32_t kMaxOpenAheadBackoff = 1024;
// The most entries a split reads ahead of their turn: past them, the part
// split off goes on with the rest of the listing.
constexpr size_t kMaxSplitReadAhead = 1024;
} // namespace

ResourceEnumFolder::~ResourceEnumFolder()
{
    Close();
}

void ResourceEnumFolder::SetPrefetch(std::shared_ptr<FolderPrefetch> prefetch,
                                     std::shared_ptr<StreamSupport> streams)
{
    m_prefetch = std::move(prefetch);
    m_streamSupport = std::move(streams);
}

void ResourceEnumFolder::SetOpenAhead(bool on)
{
    m_openAhead = on ? std::make_shared<OpenAheadRecord>() : nullptr;
}

void ResourceEnumFolder::SetPath(const WString& path)
{
    m_strPath = path;
    if (m_strPath.empty() || m_strPath.back() != u'/')
        m_strPath += u'/';
    m_nativePath = NativePath(m_strPath);
    m_bSmb = IsSmbPath(m_strPath);
}

DataStreamI* ResourceEnumFolder::GetDataStream()
{
    if (!m_pDataStream)
        m_pDataStream = new DataStreamPlain;
    return m_pDataStream;
}

bool ResourceEnumFolder::MakeDotItem()
{
    if (m_nRemainingDepth == -1)
        return false;
    const DWORD attributes = GetFileAttributesLong(m_strPath);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // A folder that cannot be listed shows as one "." item.
    m_current = WIN32_FIND_DATAW();
    m_current.dwFileAttributes = attributes;
    m_current.cFileName[0] = u'.';
    m_bDotItem = true;
    return true;
}

bool ResourceEnumFolder::EnterFolder(uint64_t device, uint64_t inode)
{
    for (const Ancestor* a = m_ancestors.get(); a; a = a->parent.get())
        if (a->device == device && a->inode == inode)
        {
            LogLine(u"Folder loop skipped: " + m_strPath, LOG_INFO);
            return false;
        }
    m_ancestors = std::make_shared<const Ancestor>(Ancestor{device, inode, std::move(m_ancestors)});
    return true;
}

bool ResourceEnumFolder::First()
{
    if (m_bPart)
        return Settle();
    m_reader.reset();
    m_given.clear();
    m_nGiven = 0;
    m_listed.clear();
    m_nListed = 0;
    m_bDotItem = false;
    m_bListedEmpty = false;
    if (m_bSmb)
        return FirstSmb();
    std::unique_ptr<FolderPrefetch::Listing> listing;
    if (m_ticket)
        listing = m_prefetch->Take(m_ticket);
    else if (m_parentDir && !FileFaultHookInstalled())
        listing = FolderPrefetch::Open(PathRef(m_parentDir->Get(), m_nameInParent), false);
    else
        listing = FolderPrefetch::Open(m_nativePath, m_bFollowLink);
    m_parentDir.reset();
    if (!listing->opened)
    {
        // The walk goes on without what lies below; the log says what is
        // missing from its totals, the job how many folders were.
        LogLine(u"Folder not listed: " + m_strPath + u": " + GetSystemErrorText(listing->error),
                LOG_ERROR);
        NoteUnreadFolder();
        return MakeDotItem();
    }
    if (listing->statusKnown)
    {
        if (!EnterFolder(listing->status.device, listing->status.inode))
            return false;
        m_nDevice = listing->status.device;
        m_bShortReadsEnd = false;
        if (!m_streamSupport)
            m_streamSupport = std::make_shared<StreamSupport>();
    }
    if (listing->folder.IsValid())
        m_dir = FolderPrefetch::Hold(std::move(listing->folder));
    else if (listing->held)
        m_dir = std::move(listing->held);
    else if (m_prefetch && FolderPrefetch::HeldFolders() < m_prefetch->MaxHeldFolders())
        // A listing made ahead gave its descriptor back; one path walk here
        // spares one for every file read below.
        m_dir = FolderPrefetch::Hold(FileHandle(OpenFolder(m_nativePath, m_bFollowLink)));
    else
        m_dir.reset();
    // A file is read to its end only where a short read means the end.
    if (m_bDetailsWhenNeeded && m_dir && listing->statusKnown)
    {
        if (!m_bShortReadsAsked || m_nShortReadsDevice != m_nDevice)
        {
            m_bShortReadsAnswer = ShortReadsOnlyAtEnd(m_dir->Get());
            m_nShortReadsDevice = m_nDevice;
            m_bShortReadsAsked = true;
        }
        m_bShortReadsEnd = m_bShortReadsAnswer;
    }
    m_reader = std::move(listing->rest);
    m_listed = std::move(listing->entries);
    const bool found = Settle();
    m_bListedEmpty = !found;
    return found;
}

bool ResourceEnumFolder::FirstSmb()
{
    m_nSmbNext = 0;
    SmbEntry self;
    if (!ListSmbFolder(m_nativePath, m_smbEntries, &self))
    {
        NoteUnreadFolder();
        m_smbEntries.clear();
        return MakeDotItem();
    }
    // A share's root has no parent entry: the server's "." names it. Both
    // are 0 when the server gives neither.
    const uint64_t device = self.inode != 0 ? self.device : m_nSmbDevice;
    const uint64_t inode = self.inode != 0 ? self.inode : m_nSmbInode;
    if (inode != 0 && !EnterFolder(device, inode))
    {
        m_smbEntries.clear();
        return false;
    }
    m_bSmbListed = true;
    const bool found = SettleSmb();
    m_bListedEmpty = !found;
    return found;
}

bool ResourceEnumFolder::SettleSmb()
{
    while (m_nSmbNext < m_smbEntries.size())
    {
        const SmbEntry& entry = m_smbEntries[m_nSmbNext++];
        FillSmbFindData(entry, m_current);
        if (m_pFileFilter && !(m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !m_pFileFilter->Match(m_current))
            continue;
        m_entry.name = entry.name;
        m_entry.inode = entry.inode;
        return true;
    }
    return false;
}

bool ResourceEnumFolder::Settle()
{
    if (m_bSmb)
        return SettleSmb();
    LetGoOfOpenedAhead();
    m_bStreamsListed = false;
    m_streams.reset();
    m_entryTicket = FolderPrefetch::TicketHold();
    while (m_nListed < m_listed.size())
    {
        FolderPrefetch::Entry& listed = m_listed[m_nListed++];
        FillFindData(listed.status, listed.entry.name, m_current);
        if (m_pFileFilter && !(m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !m_pFileFilter->Match(m_current))
            continue;
        m_entry = std::move(listed.entry);
        m_bStreamsListed = listed.streamsListed;
        m_streams = std::move(listed.streams);
        m_entryTicket = std::move(listed.folder);
        return true;
    }
    if (!m_listed.empty())
    {
        m_listed.clear();
        m_listed.shrink_to_fit();
        m_nListed = 0;
    }
    while (NextEntry())
    {
        LetGoOfOpenedAhead();
        if (!OpenAhead() && !FolderFromListing() &&
            !GetEntryFindData(m_dir->Get(), m_entry.name, m_current))
        {
            // Gone since it was listed: a copy counts it as not copied.
            if (m_pCopyHook && errno == ENOENT)
                m_pCopyHook->SourceGone(m_strPath + Utf8ToWide(m_entry.name));
            continue;
        }
        if (m_pFileFilter && !(m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !m_pFileFilter->Match(m_current))
            continue;
        return true;
    }
    return false;
}

bool ResourceEnumFolder::NextEntry()
{
    if (m_nGiven < m_given.size())
    {
        m_entry = std::move(m_given[m_nGiven++]);
        return true;
    }
    if (!m_given.empty())
    {
        m_given.clear();
        m_nGiven = 0;
    }
    return m_reader && m_reader->Next(m_entry);
}

ResourceEnumFolder* ResourceEnumFolder::SplitRest(uint32_t& kept)
{
    kept = 0;
    if (m_bSmb || m_bDotItem || !m_dir || m_nListed < m_listed.size())
        return nullptr;
    FolderEntry entry;
    while (m_reader && m_given.size() - m_nGiven < kMaxSplitReadAhead)
    {
        if (!m_reader->Next(entry))
            m_reader.reset();
        else
            m_given.push_back(std::move(entry));
    }
    // This one keeps the first half of what was read ahead; the part takes
    // the rest, and the rest of the listing when it is still unread.
    const size_t ahead = m_given.size() - m_nGiven;
    if (ahead == 0)
        return nullptr;
    const size_t keep = ahead / 2;
    auto* part = new ResourceEnumFolder;
    part->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                     m_pStopEnum, m_pAskLoginPassword);
    part->m_strPath = m_strPath;
    part->m_nativePath = m_nativePath;
    part->m_nRemainingDepth = m_nRemainingDepth;
    part->m_nDirIndex = m_nDirIndex;
    part->m_bFollowLink = m_bFollowLink;
    part->m_bBareItems = m_bBareItems;
    part->m_pCopyHook = m_pCopyHook;
    part->m_dir = m_dir;
    part->m_ancestors = m_ancestors;
    part->m_nDevice = m_nDevice;
    part->m_streamSupport = m_streamSupport;
    part->m_prefetch = m_prefetch;
    if (m_openAhead)
        part->m_openAhead = std::make_shared<OpenAheadRecord>();
    part->m_bDetailsWhenNeeded = m_bDetailsWhenNeeded;
    part->m_bShortReadsEnd = m_bShortReadsEnd;
    part->m_bShortReadsAsked = m_bShortReadsAsked;
    part->m_bShortReadsAnswer = m_bShortReadsAnswer;
    part->m_nShortReadsDevice = m_nShortReadsDevice;
    part->m_leftOut = m_leftOut;
    part->m_pLookups = m_pLookups;
    part->m_bPart = true;
    const auto from = m_given.begin() + std::ptrdiff_t(m_nGiven + keep);
    part->m_given.assign(std::make_move_iterator(from), std::make_move_iterator(m_given.end()));
    m_given.erase(from, m_given.end());
    part->m_reader = std::move(m_reader);
    kept = uint32_t(keep);
    return part;
}

bool ResourceEnumFolder::OpenAhead()
{
    // Only what the listing calls a regular file: a link, a FIFO or a
    // device is never opened. Faults are injected at the read's own open.
    if (!m_openAhead || !m_dir || m_entry.type != DT_REG || FileFaultHookInstalled())
        return false;
    if (m_openAhead->skip > 0)
    {
        --m_openAhead->skip;
        return false;
    }
    // What cannot be opened as a regular file now (unreadable, gone, swapped
    // for something else) is listed by name as before, and its read fails
    // or is refused at its own open, with the same log line.
    FileStatus status;
    const bool detailsLater = m_bDetailsWhenNeeded && m_bShortReadsEnd;
    if (detailsLater)
    {
        // What the name and the listing tell: a regular file, hidden when
        // its name says so.
        status.mode = S_IFREG | S_IWUSR;
        m_openedAhead.Reset(OpenListedFile(m_dir->Get(), m_entry.name));
    }
    else
        m_openedAhead.Reset(OpenFolderEntryWithStatus(m_dir->Get(), m_entry.name, status));
    if (!m_openedAhead.IsValid())
    {
        NoteOpenedAhead(false);
        return false;
    }
    FillFindData(status, m_entry.name, m_current);
    m_bDetailsUnread = detailsLater;
    m_bOpenedAhead = true;
    return true;
}

bool ResourceEnumFolder::FolderFromListing()
{
    // A folder's find data go to the walk's processor and file filter
    // alone, and neither reads details: its status would be read for
    // nothing (its own listing reads it anyway, for loops).
    if (!m_bDetailsWhenNeeded || m_entry.type != DT_DIR)
        return false;
    FileStatus status;
    status.mode = S_IFDIR | S_IWUSR;
    FillFindData(status, m_entry.name, m_current);
    return true;
}

void ResourceEnumFolder::ReadDetails()
{
    if (!m_bDetailsUnread)
        return;
    m_bDetailsUnread = false;
    FileStatus status;
    if (m_openedAhead.IsValid() && GetOpenFileStatus(m_openedAhead.Get(), status))
        FillFindData(status, m_entry.name, m_current);
}

void ResourceEnumFolder::LetGoOfOpenedAhead()
{
    m_bDetailsUnread = false;
    if (!m_bOpenedAhead)
        return;
    m_bOpenedAhead = false;
    bool unread = m_openedAhead.IsValid();
    m_openedAhead.Reset();
    if (m_pDataStream && static_cast<DataStreamPlain*>(m_pDataStream)->DropOpenedFile())
        unread = true;
    NoteOpenedAhead(!unread);
}

void ResourceEnumFolder::NoteOpenedAhead(bool read)
{
    OpenAheadRecord& r = *m_openAhead;
    if (read)
    {
        r.backoff = 0;
        return;
    }
    r.backoff = std::min(std::max<uint32_t>(r.backoff * 2, 1), kMaxOpenAheadBackoff);
    r.skip = r.backoff;
}

bool ResourceEnumFolder::Next()
{
    if (m_bDotItem)
        return false;
    return Settle();
}

bool ResourceEnumFolder::Close()
{
    LetGoOfOpenedAhead();
    ReleaseDataStream();
    m_reader.reset();
    m_given.clear();
    m_given.shrink_to_fit();
    m_nGiven = 0;
    m_listed.clear();
    m_listed.shrink_to_fit();
    m_nListed = 0;
    m_streams.reset();
    m_entryTicket = FolderPrefetch::TicketHold();
    const bool closed = m_dir || m_bSmbListed;
    m_dir.reset();
    m_bSmbListed = false;
    m_smbEntries.clear();
    m_smbEntries.shrink_to_fit();
    return closed;
}

void ResourceEnumFolder::getObjectName(WString& name)
{
    name.assign(m_current.cFileName);
}

bool ResourceEnumFolder::OpenCurrent(ResourceEnumI*& nested)
{
    nested = nullptr;
    m_pCurrentFilter = nullptr;
    m_bHasContent = false;
    // Into memory kept from item to item: a walk comes here for every entry.
    m_name.assign(m_current.cFileName);
    const WString& name = m_name;
    const DWORD attributes = m_current.dwFileAttributes;

    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    {
        if (m_bDotItem || name == u"." || name == u"..")
            return false;
        auto* folder = new ResourceEnumFolder;
        folder->SetFindData(m_current);
        folder->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory,
                           m_pProgress, m_pStopEnum, m_pAskLoginPassword);
        folder->m_strPath = m_strPath + name + u'/';
        folder->m_nativePath = m_nativePath + m_entry.name + '/';
        // A walk that opens its files ahead opens its folders in their
        // open parent too (the pool of a prefetch opens them by path).
        if (m_openAhead && m_dir && !m_bSmb && !m_prefetch)
        {
            folder->m_parentDir = m_dir;
            folder->m_nameInParent = m_entry.name;
        }
        folder->SetRemainingDepth(NestedDepth());
        folder->m_leftOut = m_leftOut;
        if (m_leftOut && !m_bSmb &&
            std::binary_search(m_leftOut->begin(), m_leftOut->end(), folder->m_nativePath))
            folder->SetRemainingDepth(0);
        folder->m_ancestors = m_ancestors;
        folder->m_streamSupport = m_streamSupport;
        folder->m_bSmb = m_bSmb;
        folder->m_bBareItems = m_bBareItems;
        folder->m_pCopyHook = m_pCopyHook;
        folder->m_openAhead = m_openAhead;
        folder->m_bDetailsWhenNeeded = m_bDetailsWhenNeeded;
        folder->m_pLookups = m_pLookups;
        folder->m_bShortReadsAsked = m_bShortReadsAsked;
        folder->m_bShortReadsAnswer = m_bShortReadsAnswer;
        folder->m_nShortReadsDevice = m_nShortReadsDevice;
        if (m_prefetch && !m_bSmb)
        {
            folder->m_prefetch = m_prefetch;
            if (folder->GetRemainingDepth() == 0)
                m_entryTicket = FolderPrefetch::TicketHold();
            else if (m_entryTicket)
                folder->m_ticket = std::move(m_entryTicket);
            else
                folder->m_ticket =
                    m_prefetch->Request(folder->m_nativePath, folder->GetRemainingDepth());
        }
        if (m_bSmb)
        {
            folder->m_nSmbDevice = m_smbEntries[m_nSmbNext - 1].device;
            folder->m_nSmbInode = m_entry.inode;
        }
        nested = folder;
        return true;
    }

    const WString extension = GetFileExtension(name);
    const bool special = (attributes & kNoContentAttributes) != 0;
    const ExtensionLookups::Answer* known =
        m_pLookups && !special ? m_pLookups->Find(extension) : nullptr;
    bool bare = false;
    bool enumeratorFound = false;
    if (!special && m_pResourceEnumAbstractFactory)
    {
        if (!known || known->enumerator)
            nested = m_pResourceEnumAbstractFactory->CreateEnumerator(RegistryKeyOf(extension));
        enumeratorFound = nested != nullptr;
        // Named streams are extended attributes of local files; shares are
        // not asked for theirs, nor files of a walk that needs none.
        if (!nested && !m_bSmb && (!m_streamSupport || m_streamSupport->Wanted()))
        {
            if (!m_bStreamsListed)
                ListStreamsInFolder();
            // The "*?file" enumerator of a file in a folder lists its named
            // streams only: with none known there is nothing for it to do.
            bare = m_bBareItems &&
                   (m_bStreamsListed ? !m_streams
                                     : m_streamSupport && !m_streamSupport->Possible(m_nDevice));
            if (!bare)
                nested = m_pResourceEnumAbstractFactory->CreateEnumerator(
                    ResourceEnumFileFactory::GetDefaultKey());
        }
        if (nested)
        {
            ReadDetails();
            m_fullName.assign(m_strPath).append(name);
            HandOn(nested, m_current, m_fullName);
            if (auto* file = dynamic_cast<ResourceEnumFile*>(nested))
            {
                file->SetNativePath(m_nativePath + m_entry.name);
                if (m_streamSupport)
                    file->SetStreamSupport(m_streamSupport, m_nDevice);
                if (m_bStreamsListed)
                    file->SetListedStreams(std::move(m_streams));
            }
        }
    }

    if (known)
        m_pCurrentFilter = known->filter;
    else
    {
        m_pCurrentFilter = ChooseFilter(extension, special, u"ResourceEnumFolder");
        if (m_pLookups && !special)
            m_pLookups->Add(extension, {enumeratorFound, m_pCurrentFilter});
    }
    // Only the plain bytes filter reads its stream block by block to its
    // end, asking nothing of it beforehand.
    if (m_bDetailsUnread && m_pCurrentFilter && typeid(*m_pCurrentFilter) != typeid(FilterBits))
        ReadDetails();
    if (m_pCurrentFilter)
    {
        m_fullName.assign(m_strPath).append(name);
        PrepareStream(name, m_fullName, FindDataSize(m_current), m_current);
        if (!m_bSmb)
        {
            auto* stream = static_cast<DataStreamPlain*>(GetDataStream());
            stream->SetFolder(m_dir, m_entry.name);
            if (m_openedAhead.IsValid())
                stream->SetOpenedFile(std::move(m_openedAhead), m_bDetailsUnread);
        }
        m_bHasContent = true;
    }
    return nested != nullptr || bare;
}

void ResourceEnumFolder::ListStreamsInFolder()
{
    // As a listing made ahead would (see FolderPrefetch): only where the
    // file's own enumerator is to be listed, asked inside the open folder,
    // or through the file when it was opened ahead (on any kernel). Left
    // unlisted, the file's enumerator asks by the whole path.
    if (m_bSmb || !m_dir || !m_streamSupport || NestedDepth() == 0 ||
        !m_streamSupport->Possible(m_nDevice) ||
        (!m_openedAhead.IsValid() && !StreamsListedInFolders()))
        return;
    std::vector<StreamInfo> named;
    bool unsupported = false;
    // A file opened ahead is asked through its descriptor: no lookup of
    // its name in the folder.
    if (m_openedAhead.IsValid())
        ListOpenFileStreams(m_openedAhead.Get(), named, &unsupported);
    else
        ListStreams(PathRef(m_dir->Get(), m_entry.name), named, &unsupported);
    if (unsupported)
        m_streamSupport->NoteUnsupported(m_nDevice);
    m_bStreamsListed = true;
    if (!named.empty())
        m_streams = std::make_unique<std::vector<StreamInfo>>(std::move(named));
}

const WString& ResourceEnumFolderFactory::GetDefaultKey()
{
    static const WString key = u"*?folder";
    return key;
}

ResourceEnumI* ResourceEnumFolderFactory::Create()
{
    auto* e = new ResourceEnumFolder;
    e->m_pFileFilter = m_pFileFilter;
    e->m_pProgress = m_pProgress;
    return e;
}
