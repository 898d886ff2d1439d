// The hex editor's files: opening a file, a block device or a mounted
// drive's device, closing, taking a size and place, and saving.
#include "viewers/hexview/HexViewCore.h"

#include "base/FilePaths.h"
#include "platform/BlockDevices.h"
#include "platform/Utf8.h"

#include <algorithm>

bool HexViewCore::Open(const WString& path, bool readOnly, uint64_t selectionStart,
                       uint64_t selectionEnd, uint64_t top, uint64_t caret)
{
    Close();
    m_path = path;
    WString source = path;
    m_bDrive = false;
    m_sectorSize = 0;
    if (!path.empty() && path[0] == u'/')
    {
        const std::string native = WideToUtf8(path);
        if (IsDriveRootPath(path))
        {
            // A drive's root shows the volume: its block device, when the
            // mount table names one that can be read.
            m_bDrive = true;
            const std::string device = GetMountDevice(native);
            if (!device.empty())
            {
                source = Utf8ToWide(device);
                m_sectorSize = GetLogicalSectorSize(device);
            }
        }
        else if (IsBlockDevice(native))
        {
            m_bDrive = true;
            m_sectorSize = GetLogicalSectorSize(native);
        }
    }
    m_bReadOnlyStyle = readOnly || m_bDrive;
    if (!m_pDoc->OpenDocumentFile(nullptr, source, readOnly || m_bDrive))
    {
        m_pDoc->ResetEmpty();
        m_bHasDocument = false;
        SetData(0, 0, 0, kNone, kNone);
        return false;
    }
    m_bHasDocument = true;
    FillShownChars();
    SetData(m_pDoc->size(), top, caret, selectionStart, selectionEnd);
    return true;
}

void HexViewCore::Close()
{
    m_pDoc->CloseDocument();
    m_pDoc->ResetEmpty();
    m_bHasDocument = false;
    m_bDrive = false;
    m_sectorSize = 0;
    m_path.clear();
    m_bCaptured = m_bPressPending = false;
    SetData(0, 0, 0, kNone, kNone);
}

void HexViewCore::SetData(uint64_t size, uint64_t top, uint64_t caret, uint64_t selectionStart,
                          uint64_t selectionEnd)
{
    m_size = size;
    SetSelection(selectionStart, selectionEnd);
    m_caret = std::min(caret, size);
    m_nTopIndex = std::min(top, size);
    m_caretArea = kHexAreaHigh;
    m_bRelayout = true;
    InvalidateWindow();
    if (!HasWindow())
    {
        MeasureRowNumberWidth();
        return;
    }
    MeasureRowNumberWidth();
    Layout();
    PlaceCaret();
    Redraw();
    PostRefresh();
}

bool HexViewCore::SaveAs(const WString& path)
{
    if (!m_bHasDocument || path.empty())
        return false;
    EditSequence& seq = m_pDoc->GetSequence();
    const WString current = m_pDoc->GetFileName();
    // An edited document saved onto the file it reads replaces that file:
    // its spans would then read a file that is gone, so it is opened anew.
    const bool replacesOwn = seq.CanUndo() && current == path;
    if (!seq.Save(path))
        return false;
    // Linux names are case-sensitive: another spelling is another file.
    if (current == path && !replacesOwn)
        return true;
    const bool readOnly = seq.HasReadOnlyMain();
    const uint64_t start = m_selStart, end = m_selEnd, top = m_nTopIndex, caret = m_caret;
    const uint32_t area = m_caretArea;
    const bool opened = Open(path, readOnly, start, end, top, caret);
    m_caretArea = area;
    return opened;
}
