#include <new>

#include "engine/access/query/select_block.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/sort_def.h"
#include "engine/storage/index/sorter.h"

namespace tdb {

struct TTdbRowSorter::TImpl {
  TTdbSortDef Def;
  std::unique_ptr<TTdbSorter> Sorter;
  std::vector<std::uint8_t> Full, Compact;
};

TTdbRowSorter::TTdbRowSorter(TTdbResultSet& result, const std::vector<TTdbSortItem>& items)
    : FImpl(std::make_unique<TImpl>()) {
  std::vector<const TTdbColumnDef*> columns;
  for (const auto& c : result.Columns()) columns.push_back(c.get());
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
