// Making, deleting, renaming and restructuring tables.
#include "engine/access/catalog/catalog.h"

#include <algorithm>

#include "engine/access/catalog/column_defaults.h"

#include "engine/access/schema/index_names.h"
#include "engine/access/schema/table_name.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/fs/table_file_names.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }

// Over this count CheckLinkColumns raises 117.
constexpr int kMaxRelationColumns = 10;

bool IsRelationColumn(const TTdbColumnDef& c) { return c.GetColumnType() == ctRelation; }

// The names of the relation columns of a definition.
std::vector<std::u16string> RelationColumnNames(const TTdbTableDefs& defs) {
  std::vector<std::u16string> out;
  for (const auto& c : defs.ColumnDefs)
    if (IsRelationColumn(*c)) out.push_back(c->Name);
  return out;
}

// Link and relation columns stand for record ids: the table needs its own.
void CheckLinkColumns(const TTdbTableDefinition& def) {
  // The relation limit is checked before the record-id rule, so a table breaking both gets 117.
  int links = 0, relations = 0;
  for (const auto& c : def.Defs.ColumnDefs) {
    if (c->GetColumnType() == ctLink) ++links;
    if (IsRelationColumn(*c)) ++relations;
  }
  if (relations > kMaxRelationColumns)
    throw ETdbEngine(117, {Arg(Utf8(def.Name)), Arg("more than 10 relation columns")});
  if (links + relations > 0 && def.Defs.RecordIdColumn() == nullptr)
    throw ETdbEngine(64, {Arg(Utf8(StandardTableName(def.Name)))});
}

}  // namespace

// Checks run before any file is made: name, not open (35), foreign-key parents open (88), not
// read-only (141), link columns.
void TTdbCatalog::CreateTable(TTdbTableDefinition& def) {
  CheckTableName(def.Name);
  // Any open table with that stem blocks creation, whatever its extension.
  if (FindRltnIdx(StandardTableName(def.Name)) != 0)
    throw ETdbEngine(35, {Arg(Utf8(StandardTableName(def.Name)))});
  for (const TTdbForeignKeyDef& fk : def.Defs.ForeignKeyDefs)
    if (FindRltnIdx(fk.ParentTable) == 0) throw ETdbEngine(88, {Arg(Utf8(fk.ParentTable))});
  if (FOptions.ReadOnly) throw ETdbEngine(141, {Arg(Utf8(def.Name))});
  CheckLinkColumns(def);
  TTdbBaseTable::Create(FEnv, def, FOptions.Method, FOptions.Password);
  CompileRulesOfNewTable(def);
  const std::u16string owner = StandardTableName(def.Name);
  try {
    for (const auto& c : def.Defs.ColumnDefs)
      if (IsRelationColumn(*c)) CreateRelationTable(owner, *c);
  } catch (...) {
    // A table whose relation tables cannot be made is not kept.
    DeleteTable(def.Name, def.Password);
    throw;
  }
}

void TTdbCatalog::CreateRelationTable(const std::u16string& owner, const TTdbColumnDef& column) {
  // The static_cast needs column to be a relation column, as the shown callers ensure. Without a
  // linked table the relation joins the owner to itself.
  const std::u16string linked = static_cast<const TTdbAdlColumnDef&>(column).LinkedTable;
  TTdbTableDefinition rel = RelationTableDefinition(owner, column.Name, linked.empty() ? owner : linked);
  rel.Defs.Capacity = 1000;
  // An existing file of that relation-table name is not overwritten: 72.
  if (!ResolveFile(rel.Name).empty()) throw ETdbEngine(72, {Arg(Utf8(rel.Name))});
  TTdbBaseTable::Create(FEnv, rel, FOptions.Method, FOptions.Password);
}

void TTdbCatalog::CompileRulesOfNewTable(const TTdbTableDefinition& def) {
  // Computed columns and check conditions must compile; a table whose rules do not is
  // not kept. Without a rules factory they are compiled on the first write instead.
  if (!FRulesFactory) return;
  std::vector<std::string> files;
  try {
    // File names are taken before compiling so a compile failure can remove them; if Open itself
    // throws, the list is empty and nothing is deleted.
    auto table = TTdbBaseTable::Open(FEnv, ResolveFile(def.Name), KeyOr(def.Password), AdjustRights(kAllTableRights));
    files = table->FileNames();
    if (table->HasRecordRules()) FRulesFactory(*table);
  } catch (...) {
    // The compile error is what the caller learns; the new files go.
    for (const std::string& f : files) FEnv.DataFs->DeleteFile(f);
    throw;
  }
}

void TTdbCatalog::DeleteTable(const std::u16string& name, const std::u16string& key) {
  // 175 while open, 37 without a file.
  if (FindRltnIdx(name) != 0) throw ETdbEngine(175, {Arg(Utf8(name))});
  const std::string file = ResolveFile(name);
  if (file.empty()) throw ETdbEngine(37, {Arg(Utf8(name))});
  std::vector<std::u16string> relations;
  {
    // The table is closed at the end of this block, before its files are deleted.
    auto table = TTdbBaseTable::Open(FEnv, file, KeyOr(key), AdjustRights(kAllTableRights));
    relations = RelationColumnNames(table->GetDefs());
  }
  // Relation tables are closed before any file goes, so one still in use (175) stops the delete
  // with nothing removed.
  CloseRelationTables(StandardTableName(name), relations);
  DeleteTableFiles(name, key);
  for (const std::u16string& column : relations) {
    const std::u16string rel = RelationTableName(StandardTableName(name), column);
    if (!ResolveFile(rel).empty()) DeleteTableFiles(rel, key);
  }
}

void TTdbCatalog::CloseRelationTables(const std::u16string& owner, const std::vector<std::u16string>& columns) {
  for (const std::u16string& column : columns)
    if (const int idx = FindRltnIdx(RelationTableName(owner, column)); idx != 0) CloseRelation(idx);
}

void TTdbCatalog::DeleteTableFiles(const std::u16string& name, const std::u16string& key) {
  const std::string file = ResolveFile(name);
  if (file.empty()) throw ETdbEngine(37, {Arg(Utf8(name))});
  std::vector<std::string> files;
  {
    auto table = TTdbBaseTable::Open(FEnv, file, KeyOr(key), AdjustRights(kAllTableRights));
    files = table->FileNames();
    table->BeginExclusive();
    table->EndExclusive();
  }
  std::string failed;
  // Every file is tried even after one fails; the failed names are joined with ", " into error
  // 155.
  for (const std::string& f : files)
    if (!FEnv.DataFs->DeleteFile(f)) failed += (failed.empty() ? "" : ", ") + f;
  if (!failed.empty()) throw ETdbEngine(155, {Arg(failed)});
}

void TTdbCatalog::RenameTable(const std::u16string& name, const std::u16string& newName,
                              const std::u16string& key) {
  // Order: new name valid, old not open (175), old exists (37), no file of the new name (72).
  CheckTableName(newName);
  if (FindRltnIdx(name) != 0) throw ETdbEngine(175, {Arg(Utf8(name))});
  const std::string file = ResolveFile(name);
  if (file.empty()) throw ETdbEngine(37, {Arg(Utf8(name))});
  if (!ResolveFile(StandardTableName(newName)).empty()) throw ETdbEngine(72, {Arg(Utf8(newName))});
  std::vector<std::string> files;
  std::string oldStem;
  {
    auto table = TTdbBaseTable::Open(FEnv, file, KeyOr(key), AdjustRights(kAllTableRights));
    files = table->FileNames();
    oldStem = Utf8(table->GetName());
  }
  // Every file of a table begins with its name ("T.tdbt", "T!I.tdbi", "T.tdbm" …).
  const std::string stem = Utf8(StandardTableName(newName));
  std::vector<std::string> targets;
  // The old stem is replaced as a prefix: with oldStem "Orders" and new name "Sales",
  // "Orders!I.tdbi" becomes "Sales!I.tdbi".
  for (const std::string& f : files) targets.push_back(stem + f.substr(oldStem.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!FEnv.DataFs->RenameFile(files[i], targets[i])) {
      // Put back what was renamed already.
      for (std::size_t k = i; k > 0; --k) FEnv.DataFs->RenameFile(targets[k - 1], files[k - 1]);
      throw ETdbEngine(3, {Arg(files[i])});
    }
  }
}

void TTdbCatalog::AlterTable(const std::u16string& name, TTdbTableDefinition& newDef,
                             const std::u16string& key, const std::vector<TTdbRenamedColumn>& renamed) {
  CheckLinkColumns(newDef);
  // The old column whose values a new column takes.
  const auto sourceName = [&](const std::u16string& column) -> const std::u16string& {
    for (const TTdbRenamedColumn& r : renamed)
      if (SameEngineName(r.NewName, column)) return r.OldName;
    return column;
  };
  if (FindRltnIdx(name) != 0) throw ETdbEngine(175, {Arg(Utf8(name))});
  const std::string file = ResolveFile(name);
  if (file.empty()) throw ETdbEngine(37, {Arg(Utf8(name))});
  // The old table stays open exclusively until the copy ends.
  auto old = TTdbBaseTable::Open(FEnv, file, KeyOr(key), AdjustRights(kAllTableRights) | tarExclusive);
  // Before anything changes: relation tables that follow their columns must be free.
  CloseRelationTables(StandardTableName(name), RelationColumnNames(old->GetDefs()));
  // The '~' prefix marks the copy temporary; a random number is appended when the name is taken.
  const std::u16string temp = CalcTemporaryTableName(u"~" + StandardTableName(name));
  newDef.Name = temp;
  newDef.Level = old->GetLevel();
  // A definition without its own encryption takes the key, or the database password, as its
  // password.
  if (!newDef.OwnEncryption) {
    newDef.OwnEncryption = true;
    newDef.Method = emNone;
    newDef.Password = KeyOr(key);
  }
  // The password keeps its method: the old table's file tells it.
  TTdbBaseTable::Create(FEnv, newDef, FOptions.Method, KeyOr(key));
  try {
    auto fresh = TTdbBaseTable::Open(FEnv, TableDataFileName(Utf8(temp), newDef.Level), KeyOr(key),
                                     kAllTableRights | tarExclusive);
    if (FRulesFactory) fresh->SetRecordRulesFactory(FRulesFactory);
    // Column pairs by name; a new column without a partner gets its default.
    std::vector<std::pair<const TTdbColumnDef*, const TTdbColumnDef*>> pairs;
    const auto& freshColumns = fresh->GetDefs().ColumnDefs;
    std::vector<bool> unpaired(freshColumns.size(), true);
    // Relation columns are never paired: their values live in relation tables. With renamed
    // {Total, Amount}, new column Total takes Amount's values; a new column Note with no old
    // partner stays unpaired and gets its default.
    for (std::size_t i = 0; i < freshColumns.size(); ++i)
      for (const auto& from : old->GetDefs().ColumnDefs)
        if (SameEngineName(from->Name, sourceName(freshColumns[i]->Name)) && !IsRelationColumn(*from)) {
          pairs.emplace_back(from.get(), freshColumns[i].get());
          unpaired[i] = false;
        }
    TTdbColumnDefaults defaults(fresh->GetDefs());
    std::vector<std::uint8_t> source(static_cast<std::size_t>(old->GetRecordSize()));
    std::vector<std::uint8_t> target(static_cast<std::size_t>(fresh->GetRecordSize()));
    const std::int32_t count = old->GetRecordCount();
    // Record numbers run from 1; each target is zeroed, its fields cleared, defaults set for
    // unpaired columns, then non-null source values are assigned through the target column's type.
    for (std::int32_t n = 1; n <= count; ++n) {
      old->ReadRecord(n, source.data());
      std::fill(target.begin(), target.end(), 0);
      for (const auto& c : fresh->GetDefs().ColumnDefs) c->DataType->Clear(c->Field(target.data()));
      defaults.Apply(target.data(), unpaired);
      for (const auto& [from, to] : pairs)
        if (!from->DataType->IsNull(from->Field(source.data())))
          to->DataType->Assign(to->Field(target.data()), *from->DataType, from->Field(source.data()));
      fresh->AppendRecord(target.data());
    }
    // Taking the larger counter keeps ids already in the copied records from being issued again.
    if (fresh->GetDefs().RecordIdColumn() != nullptr && old->GetDefs().RecordIdColumn() != nullptr)
      fresh->SetNextRecordId(std::max(old->NextRecordId(), fresh->NextRecordId()));
    fresh->Close();
  } catch (...) {
    // The old table is closed before the copy is deleted with its key; then the error goes on.
    old.reset();
    DeleteTable(temp, KeyOr(key));
    throw;
  }
  // Relation column names are read before the old table is closed and its files deleted.
  const std::vector<std::u16string> oldRelations = RelationColumnNames(old->GetDefs());
  old.reset();
  DeleteTableFiles(name, key);
  // The copy then takes the old table's standard name.
  RenameTable(temp, StandardTableName(name), key);
  // Relation tables follow their columns: kept, renamed with them, made for new ones,
  // removed with dropped ones.
  const std::u16string owner = StandardTableName(name);
  std::vector<std::u16string> kept;
  for (const auto& c : newDef.Defs.ColumnDefs) {
    if (!IsRelationColumn(*c)) continue;
    const std::u16string& from = sourceName(c->Name);
    const bool existed = std::any_of(oldRelations.begin(), oldRelations.end(),
                                     [&](const std::u16string& n) { return SameEngineName(n, from); });
    // A relation column with no old counterpart gets a new relation table.
    if (!existed) {
      CreateRelationTable(owner, *c);
      continue;
    }
    kept.push_back(from);
    if (!SameEngineName(from, c->Name))
      RenameTable(RelationTableName(owner, from), RelationTableName(owner, c->Name), key);
  }
  // Old relation tables no new column kept are deleted when their file still exists.
  for (const std::u16string& n : oldRelations)
    if (std::none_of(kept.begin(), kept.end(), [&](const std::u16string& k) { return SameEngineName(k, n); }) &&
        !ResolveFile(RelationTableName(owner, n)).empty())
      DeleteTableFiles(RelationTableName(owner, n), key);
}

}  // namespace tdb
