/*
 * Walks a tree of nested enumerators and reports what it finds to the virtual Process methods of a
 * derived spider. Both walks take ownership of the enumerator they get and delete it on every way
 * out. For each item, OpenCurrent runs first, then the container or bare item is recorded, and the
 * content comes last, because ProcessContent is given the record made just before it. A record
 * travels through the nested enumerator's dir index, which becomes the parent of the items found
 * below it.
 */
#include "kestrin/walk/ResourceSpider.h"

#include "base/LogManager.h"
#include "base/OperationProgress.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/ResourceEnumI.h"

#include <deque>

bool ResourceSpider::SetStartPaths(const std::vector<WString>& paths)
{
    m_vecStartPaths = paths;
    return !m_vecStartPaths.empty();
}

void ResourceSpider::SetIndex2File(Index2FileBase* tree)
{
    m_pIndex2File = tree;
}

bool ResourceSpider::StopRequested() const
{
    return IsStopRequested(m_pStopEnum);
}

WString ResourceSpider::GetResourcePath(uint32_t record)
{
    return m_pIndex2File ? m_pIndex2File->GetResourcePath(record) : WString();
}

// Returns the counter's value before the increment, so with the counter at 5 the record gets 5 and
// the next one gets 6. The counter advances without a tree too; only the remap is skipped.
uint32_t ResourceSpider::NextProcessNum(uint32_t record)
{
    const uint32_t number = m_nProcessNum++;
    if (m_pIndex2File)
        m_pIndex2File->SetRemap(record, number);
    return number;
}

// A spider that turns bare items on has to override this. The cUIMax returned here tells
// ProcessContent that the item has no record yet.
uint32_t ResourceSpider::ProcessBareItem(ResourceEnumI*, uint32_t)
{
    ReportAssertion(u"bare items asked for", u"ResourceSpider", __LINE__);
    return cUIMax;
}

namespace
{
// A walk that found no first item: done when the listing was read and held
// nothing to give, failed when it could not be read at all.
bool EndWithoutItems(ResourceEnumI* e)
{
    // Both questions are put to the enumerator before it is deleted. With a remaining depth of 0
    // First was not called, so nothing was listed and the walk counts as failed.
    const bool listedEmpty = e->GetRemainingDepth() != 0 && e->WasListedEmpty();
    delete e;
    return listedEmpty;
}
} // namespace

bool ResourceSpider::WalkIterative(ResourceEnumI* root)
{
    if (root->GetRemainingDepth() == 0 || !root->First())
        return EndWithoutItems(root);
    ResourceEnumI* cur = root;
    std::deque<ResourceEnumI*> pending;
    const bool breadthFirst = m_nWalkOrder == 1;
    for (;;)
    {
        if (StopRequested())
        {
            CloseAndDelete(cur);
            // Pending enumerators have not had First called, so they are deleted without a Close;
            // only the current one has a listing to end.
            for (ResourceEnumI* e : pending)
                delete e;
            return false;
        }
        ResourceEnumI* nested = nullptr;
        uint32_t record = cUIMax;
        const bool item = cur->OpenCurrent(nested);
        if (item && !nested)
            record = ProcessBareItem(cur, cur->GetDirIndex());
        else if (item)
        {
            ProcessItem(nested, cur->GetDirIndex());
            // The record is read before the branch below, which may delete the nested enumerator.
            record = nested->GetDirIndex();
            // One that may not be opened is done with now: keeping every
            // file of a large folder waiting costs a record's copy each.
            if (nested->GetRemainingDepth() == 0)
                CloseAndDelete(nested);
            else
                pending.push_back(nested);
        }
        else if (nested)
        {
            ReportAssertion(u"enumITmp == 0", u"ResourceSpider", __LINE__);
            delete nested;
        }
        if (cur->HasContent())
            ProcessContent(cur, record);
        if (cur->Next())
            continue;

        CloseAndDelete(cur);
        cur = nullptr;
        // Looks for the next pending enumerator that has an item to give. One whose First gives
        // nothing is closed and dropped without changing the result, so an unreadable subfolder
        // does not fail the walk; only the root can do that.
        while (!pending.empty())
        {
            ResourceEnumI* next;
            if (breadthFirst)
            {
                next = pending.front();
                pending.pop_front();
            }
            else
            {
                next = pending.back();
                pending.pop_back();
            }
            if (next->GetRemainingDepth() != 0 && next->First())
            {
                cur = next;
                break;
            }
            CloseAndDelete(next);
        }
        if (!cur)
            return true;
    }
}

bool ResourceSpider::WalkRecursive(ResourceEnumI* e)
{
    if (e->GetRemainingDepth() == 0 || !e->First())
        return EndWithoutItems(e);
    WString name1, name2;
    do
    {
        ResourceEnumI* nested = nullptr;
        uint32_t record = cUIMax;
        const bool item = e->OpenCurrent(nested);
        if (item && !nested)
            record = ProcessBareItem(e, e->GetDirIndex());
        else if (item)
        {
            e->getObjectName(name1);
            nested->getObjectName(name2);
            if (name1 != name2)
                ReportAssertion(u"enumI->getObjectName() == enumITmp->getObjectName()",
                                u"ResourceSpider", __LINE__);
            ProcessItem(nested, e->GetDirIndex());
            record = nested->GetDirIndex();
            // The call deletes the nested enumerator, which is why its record was fetched first.
            // Its result is not needed: a stop inside it is seen by the check below, and a
            // subfolder without items does not fail the parent.
            WalkRecursive(nested);
        }
        else if (nested)
        {
            ReportAssertion(u"enumITmp == 0", u"ResourceSpider", __LINE__);
            delete nested;
        }
        if (e->HasContent())
            ProcessContent(e, record);
        // A stop ends the recursive walk between items, as it ends the
        // iterative one.
        if (StopRequested())
        {
            CloseAndDelete(e);
            return false;
        }
    } while (e->Next());
    CloseAndDelete(e);
    return true;
}
