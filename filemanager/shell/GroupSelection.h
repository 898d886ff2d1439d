// The rows the panel's group commands act on, found in a file model: by a
// name mask, by a file filter, by alternate streams, by exact name. Rows are
// shown rows; row 0 of a shell model is the parent entry "..", which the
// group commands never pick. The list applies the answer to its selection.
#pragma once

#include "base/Types.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/walk/CFileFilterInfo.h"

#include <cstdint>
#include <optional>
#include <vector>

// Rows tested for streams at most, so a huge listing does not stall.
constexpr uint32_t kMaxStreamRowsTested = 10000;

// Rows 1 to count - 1 whose Name text matches the mask.
std::vector<uint32_t> FindRowsByMask(CDataDisplay4Shell& model, const WString& mask);
// Of the given rows (the selection, from row 0 on), those whose Name text
// matches the mask.
std::vector<uint32_t> MatchRowsByMask(CDataDisplay4Shell& model, const std::vector<uint32_t>& rows,
                                      const WString& mask);
// Rows 1 to count - 1 whose find data (the model's attributes, times and
// size, and the Name text) the filter accepts.
std::vector<uint32_t> FindRowsByFilter(CDataDisplay4Shell& model, const CFileFilterInfo& filter);
// Rows whose item has alternate streams, from row 0 (row 1 when row 0 is the
// parent entry), at most kMaxStreamRowsTested rows.
std::vector<uint32_t> FindRowsWithStreams(CDataDisplay4Shell& model);
// The first row whose Name text equals the name exactly.
std::optional<uint32_t> FindRowByName(CDataDisplay4Shell& model, const WString& name);

// The find-data record of a row as the filter sees it (the name cut to fit).
WIN32_FIND_DATAW RowFindData(CDataDisplay4Shell& model, uint32_t row);
