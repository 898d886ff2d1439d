/*
 * Walks either the files named by an earlier result or a list of start paths, in which archives
 * are treated apart. Run first sends each start path that lies in an archive through WalkContainer
 * and takes it out of the list. What remains, or the rows of the result, goes into one file list
 * enumerator that is walked once. A failed archive walk ends the run before the file list is made.
 */
#include "kestrin/walk/SearchInResults.h"

#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "base/Strings.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFileList.h"

namespace
{
const WChar* const kSearchInResultsSource = u"SearchInResults";

// "name:" names the file itself, not a path inside an archive.
bool EndsWithColon(const WString& path)
{
    // The length test keeps a two-character path such as "C:" whole, while "a.zip:" loses its
    // colon and is walked as the file "a.zip".
    return path.size() > 2 && path.back() == u':';
}
} // namespace

bool SearchInResults::SetStartPaths(const std::vector<WString>& paths)
{
    // The result has to be set after the start paths, since setting the paths drops it.
    m_pResultStructure = nullptr;
    return SpiderProcessor::SetStartPaths(paths);
}

// On false, walked is untouched and no tree record was made, so the caller can still give the path
// to the file list. On true the path has been dealt with, and walked says how it went.
bool SearchInResults::WalkContainer(const WString& path, int32_t depth, bool& walked)
{
    WString container;
    if (!FindContainerFile(path, container) || !m_pResourceEnumAbstractFactory)
        return false;
    // A copy takes the archive itself as a file.
    if (m_pCopyData &&
        (CompareCollate(path, container) == 0 || CompareCollate(path, container + u"/") == 0))
        return false;
    ResourceEnumI* e = m_pResourceEnumAbstractFactory->CreateEnumerator(
        ResourceEnumI::RegistryKeyOf(GetFileExtension(container)));
    if (!e)
        return false;
    e->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory, m_pProgress,
                  m_pStopEnum, m_pAskLoginPassword);
    // Only the enumerator's path gets the trailing separator; the tree record below is made from
    // the path as it was given.
    WString inside = path;
    AddTrailingSeparator(inside);
    e->SetPath(inside);
    e->SetRemainingDepth(depth);
    if (e->GetDirIndex() != cUIMax)
        ReportAssertion(u"dirIndex == cUIMax", kSearchInResultsSource, __LINE__);
    // The root record is made before the walk, because the items found take the enumerator's dir
    // index as their parent.
    if (m_pIndex2File)
        e->SetDirIndex(m_pIndex2File->AddResource(path, cUIMax));
    walked = WalkIterative(e);
    return true;
}

bool SearchInResults::Run(int32_t depth)
{
    std::vector<WString>& names = m_vecStartPaths;
    if (m_pResultStructure && !names.empty())
        ReportAssertion(u"0 == m_vecFolderNames.size()", kSearchInResultsSource, __LINE__);
    if (!m_pResultStructure && names.empty())
        ReportAssertion(u"0 != m_vecFolderNames.size()", kSearchInResultsSource, __LINE__);

    bool result = true;
    // The index moves on only for names that stay. After an erase the next name slides into the
    // same place: with an archive at 0 and a file at 1, the file is looked at as number 0.
    for (size_t i = 0; i < names.size() && result;)
    {
        if (EndsWithColon(names[i]))
        {
            names[i].pop_back();
            ++i;
            continue;
        }
        bool walked = true;
        if (!WalkContainer(names[i], depth, walked))
        {
            ++i;
            continue;
        }
        // An archive path that was walked leaves the list, otherwise the file list below would
        // walk it a second time.
        names.erase(names.begin() + ptrdiff_t(i));
        result = result && walked;
    }

    // A result of size 1 holds just the sentinel row, so there is nothing to walk and no list is
    // made.
    const bool rows = m_pResultStructure ? m_pResultStructure->GetResult() > 1 : !names.empty();
    if (result && rows)
    {
        auto* list =
            static_cast<ResourceEnumFileList*>(ResourceEnumFileListFactory::GetInstance().Create());
        list->SetContext(m_pFileFilter, m_pFiltersManager, m_pResourceEnumAbstractFactory,
                         m_pProgress, m_pStopEnum, m_pAskLoginPassword);
        list->SetPath(WString());
        // The list itself uses up one level: a depth of 2 becomes 3 here, and the enumerators
        // nested in the list get 2 again. Unlimited stays -1.
        list->SetRemainingDepth(depth < 0 ? -1 : depth + 1);
        list->m_bUseDefaultKey = m_bUseDefaultKey;
        if (m_pResultStructure)
        {
            // Row 0 is the sentinel and names nothing.
            const uint32_t n = m_pResultStructure->GetResult();
            list->m_vecPaths.reserve(n);
            WString path;
            for (uint32_t r = 1; r < n; ++r)
            {
                m_pResultStructure->GetResourcePath(path, r);
                list->m_vecPaths.push_back(path);
            }
        }
        else
        {
            for (WString name : names)
            {
                if (EndsWithColon(name))
                    name.pop_back();
                list->m_vecPaths.push_back(std::move(name));
            }
        }
        result = WalkIterative(list) && result;
    }
    if (m_pIndex2File)
        m_nProcessNum = m_pIndex2File->GetSize();
    // A stop that comes after the last item leaves the walk's own result true, so it is asked for
    // once more here.
    return StopRequested() ? false : result;
}

SpiderProcessor* SearchInResultsFactory::Create(ParamsHolder* params)
{
    return new SearchInResults(params);
}

bool SearchInResultsFactory::Accepts(const WString& path) const
{
    return CompareNoCase(path, kStartPath) == 0;
}

SpiderProcessorFactory* SearchInResultsFactory::Clone() const
{
    auto* copy = new SearchInResultsFactory;
    copy->m_nPriority = m_nPriority;
    return copy;
}
