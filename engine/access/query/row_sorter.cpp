#include <algorithm>
#include <new>

#include "engine/access/query/select_block.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/sort_def.h"
#include "engine/storage/index/sorter.h"
#include "engine/storage/types/date_time.h"
#include "engine/storage/types/date_time_type.h"
#include "engine/storage/types/integer_type.h"
#include "engine/storage/types/little_endian.h"

namespace tdb {
namespace {

// A sort level whose values map to 64-bit integers in the order of the column type's
// comparison (CompareForIndex: NULL first, then the values): integer columns by value,
// dates by day count, times by ticks.
struct TPreparedLevel {
  enum TKind : std::uint8_t { pkInteger, pkDate, pkTime } Kind = pkInteger;
  const TTdbDataType* Type = nullptr;
  std::int32_t Position = 0;
  bool Descending = false;
};

bool PrepareLevel(const TTdbColumnDef& column, bool descending, TPreparedLevel& out) {
  out.Type = column.DataType;
  out.Position = column.Position;
  out.Descending = descending;
  if (dynamic_cast<const TTdbIntegerType*>(column.DataType) != nullptr) {
    out.Kind = TPreparedLevel::pkInteger;
    return true;
  }
  if (dynamic_cast<const TTdbDateTimeType*>(column.DataType) == nullptr) return false;
  if (column.GetColumnType() == ctDate) {
    out.Kind = TPreparedLevel::pkDate;
    return true;
  }
  if (column.GetColumnType() == ctTime) {
    out.Kind = TPreparedLevel::pkTime;
    return true;
  }
  return false;
}

// The level's value of a record; `null` tells whether it is NULL.
std::int64_t PreparedKey(const TPreparedLevel& l, const std::uint8_t* record, bool& null) {
  const std::uint8_t* field = record + l.Position;
  null = l.Type->IsNull(field);
  if (null) return 0;
  switch (l.Kind) {
    case TPreparedLevel::pkInteger:
      return l.Type->GetInteger(field);
    case TPreparedLevel::pkDate:
      // Dates compare by day count (a valid packed date orders as its day count).
      return DayCount(static_cast<std::int32_t>(le::LoadSigned(l.Type->Value(field), 4)));
    case TPreparedLevel::pkTime:
      return l.Type->GetTime(field);
  }
  return 0;
}

}  // namespace

// Rows are ordered either on prepared keys (every level an integer, date or time
// column: the values are taken out once per row and compared as integers) or, for any
// other level, by the engine's sorter on index items of the sort columns.
struct TTdbRowSorter::TImpl {
  // Prepared keys: per row its levels' values and NULL flags, and its arrival number.
  std::vector<TPreparedLevel> Levels;
  std::vector<std::int64_t> Keys;
  std::vector<std::uint8_t> Nulls;
  std::vector<std::int32_t> Arrivals;
  // The engine's sorter, when a level cannot be prepared.
  TTdbSortDef Def;
  std::unique_ptr<TTdbSorter> Sorter;
  std::vector<std::uint8_t> Full, Compact;

  // <0, 0, >0 for rows a and b (indexes of arrival in Keys).
  int ComparePrepared(std::size_t a, std::size_t b) const {
    const std::size_t n = Levels.size();
    for (std::size_t k = 0; k < n; ++k) {
      const bool na = Nulls[a * n + k] != 0, nb = Nulls[b * n + k] != 0;
      int r = 0;
      if (na || nb) {
        r = na == nb ? 0 : (na ? -1 : 1);
      } else {
        const std::int64_t x = Keys[a * n + k], y = Keys[b * n + k];
        r = x < y ? -1 : (x > y ? 1 : 0);
      }
      if (r != 0) return Levels[k].Descending ? -r : r;
    }
    return Arrivals[a] < Arrivals[b] ? -1 : (Arrivals[a] > Arrivals[b] ? 1 : 0);
  }
};

TTdbRowSorter::TTdbRowSorter(TTdbResultSet& result, const std::vector<TTdbSortItem>& items)
    : FImpl(std::make_unique<TImpl>()) {
  const auto& cols = result.Columns();
  bool prepared = !items.empty();
  for (const TTdbSortItem& i : items) {
    TPreparedLevel l;
    if (!prepared || !PrepareLevel(*cols[static_cast<std::size_t>(i.Column)], i.Descending, l)) {
      prepared = false;
      break;
    }
    FImpl->Levels.push_back(l);
  }
  if (prepared) return;
  FImpl->Levels.clear();
  std::vector<const TTdbColumnDef*> columns;
  for (const auto& c : cols) columns.push_back(c.get());
  std::vector<TTdbSortSpec> specs;
  for (const TTdbSortItem& i : items) specs.push_back({i.Column + 1, i.Descending});
  FImpl->Def = TTdbSortDef::FromColumns("ORDER BY", 6, columns, specs);
  FImpl->Sorter = std::make_unique<TTdbSorter>(FImpl->Def);
  FImpl->Full.assign(static_cast<std::size_t>(FImpl->Def.FSize), 0);
  FImpl->Compact.assign(static_cast<std::size_t>(FImpl->Def.FSize), 0);
}

TTdbRowSorter::~TTdbRowSorter() = default;

void TTdbRowSorter::Add(const std::uint8_t* record, std::int32_t arrival) {
  try {
    if (!FImpl->Sorter) {
      for (const TPreparedLevel& l : FImpl->Levels) {
        bool null = false;
        FImpl->Keys.push_back(PreparedKey(l, record, null));
        FImpl->Nulls.push_back(null ? 1 : 0);
      }
      FImpl->Arrivals.push_back(arrival);
      return;
    }
    FImpl->Def.BuildItem(arrival, record, FImpl->Full.data());
    const int size = FImpl->Def.CompactItem(FImpl->Full.data(), FImpl->Compact.data());
    FImpl->Sorter->Add(FImpl->Compact.data(), size);
  } catch (const std::bad_alloc&) {
    throw ETdbEngine(99);
  }
}

std::vector<std::int32_t> TTdbRowSorter::Finish(std::int32_t top) {
  std::vector<std::int32_t> order;
  try {
    if (!FImpl->Sorter) {
      const TImpl& impl = *FImpl;
      std::vector<std::uint32_t> rows(impl.Arrivals.size());
      for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::uint32_t>(i);
      auto less = [&impl](std::uint32_t a, std::uint32_t b) { return impl.ComparePrepared(a, b) < 0; };
      std::size_t n = rows.size();
      if (top > 0 && static_cast<std::size_t>(top) < n) {
        n = static_cast<std::size_t>(top);
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(n), rows.end(), less);
      } else {
        std::sort(rows.begin(), rows.end(), less);
      }
      order.reserve(n);
      for (std::size_t i = 0; i < n; ++i) order.push_back(impl.Arrivals[rows[i]]);
      return order;
    }
    FImpl->Sorter->Sort();
    std::size_t n = FImpl->Sorter->Count();
    if (top > 0) n = std::min<std::size_t>(n, static_cast<std::size_t>(top));
    order.reserve(n);
    for (std::size_t i = 0; i < n; ++i) order.push_back(ItemRecordNo(FImpl->Sorter->Item(i)));
  } catch (const std::bad_alloc&) {
    throw ETdbEngine(99);
  }
  return order;
}

void SortResultRows(TTdbResultSet& result, const std::vector<TTdbSortItem>& items, std::int32_t top) {
  const std::int32_t count = result.RowCount();
  std::vector<std::int32_t> order;
  if (items.empty()) {
    const std::int32_t n = top > 0 ? std::min(top, count) : count;
    for (std::int32_t i = 0; i < n; ++i) order.push_back(i);
  } else {
    TTdbRowSorter sorter(result, items);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(result.GetRecordSize()));
    for (std::int32_t i = 0; i < count; ++i) {
      result.ReadRecord(i + 1, record.data());
      sorter.Add(record.data(), i);
    }
    order = sorter.Finish(top);
  }
  result.ReorderRows(order);
}

}  // namespace tdb
