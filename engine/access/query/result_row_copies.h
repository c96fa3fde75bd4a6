#pragma once
// TTdbResultRowCopies: the filled records of a result's rows, kept while the tables
// they were filled from stay unchanged, so that reading a row is one copy instead of
// positioning every table of the query on its record and reading each.
//
// A copy is only as good as the tables behind it. The copies are dropped as soon as
//   - this process writes to one of the tables (its local change count moved: an
//     append, replace or delete through any cursor, or through the result itself),
//   - another session's change to one of them is caught up (the relation reports it),
//   - the table's read stamp moved: this session gave up the table's lock since, so
//     another session may have changed records it has not caught up with yet,
//   - a record of one of them is deleted or the table is emptied.
// The result then reads its rows from the tables again, so it shows the tables'
// current values exactly as it would without copies.
//
// The copies hold rows in the result's row order: Add appends the row added last,
// Reorder follows the result's reordering. Any other change of the row list (a live
// append or delete) must Drop them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/access/relation/relation.h"

namespace tdb {

class TTdbResultRowCopies final : private TTdbRelationListener {
 public:
  // Above this many bytes of copies the rows are read from the tables instead.
  static constexpr std::size_t kMaxBytes = std::size_t{64} << 20;

  explicit TTdbResultRowCopies(std::size_t recordSize) : FRecordSize(recordSize) {}
  ~TTdbResultRowCopies() override;
  TTdbResultRowCopies(const TTdbResultRowCopies&) = delete;
  TTdbResultRowCopies& operator=(const TTdbResultRowCopies&) = delete;

  // A table the rows are read from: `notifying` reports changes and deletions (the
  // query's own relation over the table), `counted` is the table whose local change
  // count is compared.
  void Watch(TTdbRelation& notifying, const TTdbRelation& counted);
  // Drops the copies and starts collecting anew (the result's row list is empty).
  void Start();
  // The filled record of the row added last.
  void Add(const std::uint8_t* record);
  // The rows kept in the given order (indexes into the current rows).
  void Reorder(const std::vector<std::int32_t>& order);
  // Copies row `index` (0-based) into `buffer`; false when there is no valid copy.
  bool Read(std::size_t index, std::uint8_t* buffer);
  // Drops the copies and stops listening to the tables.
  void Drop();
  // Drops the copies only; safe inside a relation's notice.
  void Forget();
  bool Valid() const { return FValid; }

 private:
  struct TWatched {
    TTdbRelation* Notifying = nullptr;
    const TTdbRelation* Counted = nullptr;
    std::uint64_t Count = 0;  // the local change count when collecting began
    std::uint64_t Stamp = 0;  // the read stamp then
  };
  // Notices arrive while the relation walks its listeners: they forget the copies but
  // keep listening (Drop stops it), as leaving the list there would disturb
  // the walk.
  void RecordDeleted(std::int32_t, std::int32_t) override { Forget(); }
  void RelationChanged() override { Forget(); }
  void RelationEmptied() override { Forget(); }
  bool TablesUnchanged() const;
  void Listen(bool on);

  std::size_t FRecordSize;
  std::vector<TWatched> FWatched;
  std::vector<std::uint8_t> FBytes;  // the rows' records, one after the other
  std::vector<std::uint8_t> FSpare;  // Reorder's target
  bool FValid = false;
  bool FListening = false;
};

}  // namespace tdb
