#pragma once
// The data-file side of deleting row n of a heap data file, whose record numbers are
// slots: the last record moves into slot n, then the count is lowered. Between the two
// steps the table moves the moved record's index entries from the old number to n.
#include <cstdint>

namespace tdb {

class TTdbDataFile;

// Copies the last record into slot recNo. Returns the number the moved record had
// (the record count), 0 when recNo is the last record (nothing to move), or a
// negative code (-19 for a recNo outside 1 to the count).
std::int32_t MoveLastRecordInto(TTdbDataFile& file, std::int32_t recNo);

// Both steps at once, for callers without indexes: move, then DeleteRecord. Returns
// the former number of the moved record (0 when none moved) or a negative code.
std::int32_t DeleteRecordWithMove(TTdbDataFile& file, std::int32_t recNo);

}  // namespace tdb
