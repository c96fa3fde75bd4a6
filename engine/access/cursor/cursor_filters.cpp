// The collected filters of a cursor besides the condition — words and marks — and the
// user range on the ordering's index.
#include <algorithm>

#include "engine/access/cursor/cursor.h"
#include "engine/access/cursor/word_filter.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// Each filter setter stores its new state and then calls Rebuild, so the change reaches the
// cursor's records at once.
void TTdbCursor::SetWordFilter(const std::u16string& words) {
  FWords = FilterWords(words);
  Rebuild();
}

void TTdbCursor::SetMarksFilter(bool on) {
  FMarksFilter = on;
  Rebuild();
}

// A record must pass every active filter in this order: marks, then the static filter tested by
// the accessor, then the word search. An empty word list passes every record.
bool TTdbCursor::PassesCollectedFilters(std::int32_t recNo, const std::uint8_t* record) {
  if (FMarksFilter && !IsMarked(recNo)) return false;
  if (FStaticFilter != nullptr && !FAccessor->Test(*FStaticFilter, record)) return false;
  return FWords.empty() || HasAllWords(record);
}

// The text of a record's string, wide-string, memo and wide-memo columns, one blank
// between the values.
bool TTdbCursor::HasAllWords(const std::uint8_t* record) {
  std::u16string text;
  const auto& columns = Relation().GetDefs().ColumnDefs;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const TTdbColumnDef& c = *columns[i];
    switch (c.GetColumnType()) {
      case ctChar:
      case ctString:
      case ctWideString:
        // A NULL value adds no text, but the blank after it is still appended.
        if (!c.DataType->IsNull(c.Field(record))) text += c.DataType->GetWideString(c.Field(record));
        break;
      case ctMemo:
      case ctWideMemo: {
        const TTdbBlobData value = StoredValue(static_cast<int>(i + 1), record);
        text += c.GetColumnType() == ctMemo ? AnsiToWide(value.AnsiData) : value.WideData;
        break;
      }
      default:
        // continue skips the separating blank, so columns of other types leave no trace in the
        // searched text.
        continue;
    }
    text += u' ';
  }
  return TextHasAllWords(FWords, text);
}

// ---- User range ------------------------------------------------------------------------

void TTdbCursor::SetUserRange(const std::uint8_t* lower, std::size_t lowerLevels, const std::uint8_t* upper,
                              std::size_t upperLevels) {
  // A range needs an ordering index, so a cursor without a sort index raises error 84.
  if (FSortIndexNo < 0) throw ETdbEngine(84);
  const std::size_t levels = Relation().GetIndex(FSortIndexNo).Spec().Parts.size();
  // Levels count leading key parts. For an index on two columns, 0 to 2 levels are accepted and 3
  // raises error 70.
  if (lowerLevels > levels || upperLevels > levels) throw ETdbEngine(70);
  const auto size = static_cast<std::size_t>(Relation().GetRecordSize());
  auto range = std::make_unique<TRange>();
  // Each bound is copied as a whole record buffer. A side with zero levels stays empty and leaves
  // that end of the range open.
  if (lowerLevels > 0) range->Lower.assign(lower, lower + size);
  if (upperLevels > 0) range->Upper.assign(upper, upper + size);
  range->LowerLevels = lowerLevels;
  range->UpperLevels = upperLevels;
  FRange = std::move(range);
  Rebuild();
}

void TTdbCursor::ClearUserRange() {
  FRange.reset();
  Rebuild();
}

void TTdbCursor::ApplyRange(TTdbBookmarkList* list) {
  if (FRange == nullptr || FSortIndexNo < 0) return;
  // KeyBound builds the lowest item for the lower bound (false) and the highest for the upper
  // (true). An empty item means no bound on that side.
  const TTdbItemBytes lower =
      FRange->LowerLevels > 0 ? FAccessor->KeyBound(FSortIndexNo, FRange->Lower.data(), FRange->LowerLevels, false)
                              : TTdbItemBytes{};
  const TTdbItemBytes upper =
      FRange->UpperLevels > 0 ? FAccessor->KeyBound(FSortIndexNo, FRange->Upper.data(), FRange->UpperLevels, true)
                              : TTdbItemBytes{};
  // With no list, the bounds go to the accessor, which restricts its own walk of the index.
  if (list == nullptr) {
    FAccessor->SetRange(lower, upper);
    return;
  }
  // A list (link, collected filter) keeps the records whose key lies in the range.
  TTdbTableIndex& index = Relation().GetIndex(FSortIndexNo);
  std::vector<std::uint8_t> record(static_cast<std::size_t>(Relation().GetRecordSize()));
  TTdbItemBytes item;
  // Each record is read and built into its index item, then compared with both bounds over the
  // full key length.
  auto outside = [&](std::int32_t recNo) {
    Relation().ReadRecord(recNo, record.data());
    index.BuildItem(recNo, record.data(), item);
    return (!lower.empty() && index.CompareKeys(item.data(), lower.data(), SIZE_MAX) < 0) ||
           (!upper.empty() && index.CompareKeys(item.data(), upper.data(), SIZE_MAX) > 0);
  };
  // The erase-remove pass keeps the surviving records in their order.
  list->erase(std::remove_if(list->begin(), list->end(), outside), list->end());
}

}  // namespace tdb
