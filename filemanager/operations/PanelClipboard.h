// What a panel hands to the desktop and takes from it, without a window:
// the paths of its selection as text ("Copy path(s)", the hot paths), the
// paths a copy, cut or drag of its rows carries, and the paths of a
// "text/uri-list" or "x-special/gnome-copied-files" block that is pasted or
// dropped onto it.
//
// Names stay byte-exact: a name that is not UTF-8 travels as %XX of its own
// bytes and comes back as the same lone surrogates the listing holds.
#pragma once

#include "base/Types.h"
#include "filemanager/lists/SelectionBlocks.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CDataDisplay4Shell;

// The paths of the blocks' rows joined by ";", at most limit of them, in
// row order; a stream row in its "file:stream" form. When the first block
// starts at the parent row of a panel with a result, the text is the
// current location alone. Empty without a model or without blocks.
void GetSelectionPathsText(const SelectedBlocks& blocks, CDataDisplay4Shell* model,
                           WString& text, size_t limit);

// A copy, cut or drag carries at most this many rows; more leave the
// clipboard as it was and start no drag.
constexpr uint64_t kMaxDropFileRows = 1000;

// The full paths a copy, cut or drag of the rows carries: the selection, or
// the focused row when nothing is selected; stream rows as "file:stream";
// nothing when the parent row is all there is. False (and nothing added)
// above kMaxDropFileRows rows; true with no paths without a model.
bool CollectDropFilePaths(const SelectedBlocks& selected, int32_t focused,
                          CDataDisplay4Shell* model, std::vector<WString>& paths);

// The local paths of a "text/uri-list" block: "#" lines and blank lines are
// skipped; only "file:" URIs with no host or "localhost" are taken (other
// hosts, other schemes and relative references are left out); %XX become
// the name's own bytes. Lines end with CR LF or LF.
std::vector<WString> ParseUriList(std::string_view block);

// The same for GNOME's "x-special/gnome-copied-files": a first line "copy"
// or "cut", then one URI a line.
std::vector<WString> ParseGnomeCopiedFiles(std::string_view block);

// GNOME's form of the URIs of a "text/uri-list" block, always as a copy
// (a cut here copies too: nothing is removed at the source).
std::string MakeGnomeCopiedFiles(std::string_view uriList);
