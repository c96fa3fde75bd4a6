// Finding an index for a wanted order; index names.
#include "engine/access/catalog/catalog.h"

#include "engine/access/schema/index_names.h"
#include "engine/storage/fs/table_file_names.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// Tries the relation's indexes in index-number order and returns the first whose spec matches the
// wanted order, marked reversed when the match runs backwards. tifoExact is passed on to the
// matcher, and tifoNoReverse forbids backward matches. Only when no index matches, tifoCreate is
// set and the table holds some of kAllTableRights does it go on to add a temporary index.
TTdbIndexChoice TTdbCatalog::FindIndex(int rltnIdx, const TTdbIndexSpec& wanted, unsigned options) {
  TTdbBaseTable* table = GetRelation(rltnIdx);
  if (table == nullptr) throw ETdbEngine(88, {Arg(std::to_string(rltnIdx))});
  const bool exact = (options & tifoExact) != 0;
  const bool allowReverse = (options & tifoNoReverse) == 0;
  for (int i = 0; i < table->GetIndexCount(); ++i) {
    TTdbIndexMatch m = MatchIndexSpec(table->GetIndex(i).Spec(), wanted, exact, allowReverse);
    if (m != TTdbIndexMatch::None) return {i, m == TTdbIndexMatch::Reverse};
  }
  const bool readOnly = (table->GetRights() & kAllTableRights) == 0;
  if ((options & tifoCreate) == 0 || readOnly) return {};
  // Temporary names are tried from 1 up to kMaxTemporaryIndexes. A number is skipped when the
  // table already has an index of that name or an index file of that name exists in the data file
  // system, so a new index never takes over either. When every number is taken, the empty choice
  // is returned, just as when creation is not allowed.
  for (int n = 1; n <= kMaxTemporaryIndexes; ++n) {
    const std::u16string name = TemporaryIndexName(n);
    if (table->FindIndexByName(name) >= 0) continue;
    const std::string file = TableIndexFileName(WideToUtf8(table->GetName()), WideToUtf8(name), table->GetLevel());
    if (FEnv.DataFs->FileExists(file)) continue;
    // A failure to make it passes with its own engine error, so the caller's report
    // ("No suitable index found") can carry the reason.
    return {table->AddIndex(name, wanted, false, true), false};
  }
  return {};
}

// The relation is looked up first, so an unknown number raises 88 before any text is parsed. The
// spec text is read against the table's column names, case-sensitive only when settings exist and
// ask for it; the result goes to the spec overload with the same options.
TTdbIndexChoice TTdbCatalog::FindIndex(int rltnIdx, const std::u16string& specText, unsigned options) {
  TTdbBaseTable* table = GetRelation(rltnIdx);
  if (table == nullptr) throw ETdbEngine(88, {Arg(std::to_string(rltnIdx))});
  const bool cs = FEnv.Settings != nullptr && FEnv.Settings->CaseSensitive;
  return FindIndex(rltnIdx, ParseIndexSpec(specText, table->ColumnNameList(), cs, table->GetLevel()), options);
}

int TTdbCatalog::ResolveIndexName(int rltnIdx, const std::u16string& indexName) const {
  TTdbBaseTable* table = GetRelation(rltnIdx);
  // An unknown relation and an unknown index name both end in error 36, which carries the index
  // name.
  int no = table != nullptr ? table->FindIndexByName(indexName) : -1;
  if (no < 0) throw ETdbEngine(36, {Arg(WideToUtf8(indexName))});
  return no;
}

}  // namespace tdb
