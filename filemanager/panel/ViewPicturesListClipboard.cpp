/*
 * Turns selected blocks into path text by passing the panel's model to the global function sharing
 * its name.
 */
#include "filemanager/panel/ViewPicturesList.h"

#include "filemanager/operations/PanelClipboard.h"

void CViewPicturesList::GetSelectionPathsText(const SelectedBlocks& blocks, WString& text,
                                              size_t limit)
{
    ::GetSelectionPathsText(blocks, GetDisplayStructure(), text, limit);
}
