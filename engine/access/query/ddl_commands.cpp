/*
 * Turns a parsed data definition statement into a command that changes the catalog. MakeDdlCommand
 * picks the command class by the kind of syntax tree. Every command's Prepare does nothing, except
 * the refusing one, and Execute calls Run once on the environment's catalog. The helpers in the
 * anonymous namespace convert SQL column types, constraints and table options into the table
 * definitions that the catalog stores. ALTER TABLE rebuilds a full definition from the open table,
 * applies the actions in statement order, and passes the catalog the list of renamed columns so
 * that old values can be carried over.
 */
#include "engine/access/query/ddl_commands.h"

#include "engine/access/catalog/catalog.h"
#include "engine/access/schema/index_names.h"
#include "engine/access/schema/index_specification.h"
#include "engine/access/schema/table_definition.h"
#include "engine/access/sql/sql_condition_tree.h"
#include "engine/access/sql/sql_ddl_tree.h"
#include "engine/access/sql/sql_expression_tree.h"
#include "engine/access/sql/sql_print.h"
#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

std::string Utf8(const std::u16string& s) { return WideToUtf8(s); }

// Joins names with bare commas, so {"a","b"} gives "a,b" and an empty list gives an empty string;
// this is the column-list form that key and foreign key definitions store.
std::u16string JoinNames(const std::vector<std::u16string>& names) {
  std::u16string out;
  for (const std::u16string& n : names) out += (out.empty() ? u"" : u",") + n;
  return out;
}

// The value list of an ENUM column as stored: the item names separated by commas. A
// name that is empty or holds a comma cannot be stored (25); at most 254 items fit
// the one byte of the value beside NULL (43).
std::u16string EnumValueList(const TTdbSqlTypeSpec& typeDecl) {
  constexpr std::size_t kMaxEnumItems = 254;
  if (typeDecl.FEnumValues.size() > kMaxEnumItems)
    throw ETdbEngine(43, {Arg(std::to_string(typeDecl.FEnumValues.size()) + " ENUM values")});
  std::u16string list;
  for (const std::u16string& v : typeDecl.FEnumValues) {
    if (v.empty() || v.find(u',') != std::u16string::npos)
      throw ETdbEngine(25, {Arg(Utf8(typeDecl.GetSqlText()))});
    list += (list.empty() ? u"" : u",") + v;
  }
  return list;
}

// The engine type of a column definition's SQL type.
const TTdbDataType* ColumnType(const std::u16string& column, const TTdbSqlTypeSpec& typeDecl, int level) {
  // A record-id column is never nullable, even without NOT NULL. A string or char without a size
  // gets size 1, and memos always get size 1.
  const int code = GetTdbType(typeDecl.FType);
  const bool nullable = !typeDecl.FNotNull && code != ctRecordId;
  const std::string collation = Utf8(typeDecl.FCollation);
  switch (code) {
    case ctString: case ctChar: case ctWideString:
      return GetStringType(code, nullable, level, collation, typeDecl.FSize > 0 ? typeDecl.FSize : 1);
    case ctMemo: case ctWideMemo: return GetStringType(code, nullable, level, collation, 1);
    case ctFloat: return GetFloatType(nullable, level, typeDecl.FPrecision);
    case ctDate: case ctTime: case ctTimeStamp: return GetDateTimeType(code, nullable, level, -1, typeDecl.FPrecision);
    case ctEnum: return EnumColumnType(nullable, level, column, EnumValueList(typeDecl));
    default: return GetDataType(code, nullable, level);
  }
}

// The enum value list is built twice: once inside the type and once on the definition. Each of the
// two calls to EnumValueList raises the same errors.
std::unique_ptr<TTdbColumnDef> ColumnOf(const TTdbSqlColumnDefinition& c, int level) {
  auto def = NewColumnDef(c.FName, ColumnType(c.FName, *c.FType, level));
  // Only an ENUM definition matches this cast and only an ADL definition matches the next one;
  // every other kind skips both.
  if (auto* e = dynamic_cast<TTdbEnumColumnDef*>(def.get())) e->ValueList = EnumValueList(*c.FType);
  if (auto* a = dynamic_cast<TTdbAdlColumnDef*>(def.get())) a->LinkedTable = c.FType->FLinkTable;
  // A default is kept as the column's calculation of the second kind, a SET
  // expression as one of the first kind.
  if (c.FCalculation) def->SetCalculation(c.FCalculation->GetSqlText(), ckKind1);
  else if (c.FDefault) def->SetCalculation(c.FDefault->GetSqlText(), ckKind2);
  return def;
}

// A copy of a stored column definition with everything its kind carries.
std::unique_ptr<TTdbColumnDef> CopyColumnDef(const TTdbColumnDef& c) {
  // The static casts of c below assume that c has the same kind as the copy NewColumnDef makes
  // from the same name and data type.
  auto copy = NewColumnDef(c.Name, c.DataType);
  copy->Options = c.Options;
  copy->FCalculation = c.FCalculation;
  if (auto* e = dynamic_cast<TTdbEnumColumnDef*>(copy.get())) e->ValueList = static_cast<const TTdbEnumColumnDef&>(c).ValueList;
  if (auto* a = dynamic_cast<TTdbAdlColumnDef*>(copy.get())) a->LinkedTable = static_cast<const TTdbAdlColumnDef&>(c).LinkedTable;
  if (auto* id = dynamic_cast<TTdbRecordIdColumnDef*>(copy.get())) {
    id->IndexSpec = static_cast<const TTdbRecordIdColumnDef&>(c).IndexSpec;
    id->UniqueId = static_cast<const TTdbRecordIdColumnDef&>(c).UniqueId;
  }
  return copy;
}

// The constraint columns are stored as comma lists. A foreign key without referenced columns
// refers to the parent's columns of the same names as its own.
void AddConstraint(TTdbTableDefs& defs, const TTdbSqlTableConstraint& c) {
  switch (c.FKind) {
    case TTdbSqlConstraintKind::sckPrimaryKey: defs.KeyDefs.push_back({true, c.FName, JoinNames(c.FColumns)}); break;
    case TTdbSqlConstraintKind::sckUnique: defs.KeyDefs.push_back({false, c.FName, JoinNames(c.FColumns)}); break;
    case TTdbSqlConstraintKind::sckCheck: defs.CheckDefs.push_back({c.FName, c.FCheck->GetSqlText()}); break;
    case TTdbSqlConstraintKind::sckForeignKey: {
      TTdbForeignKeyDef fk;
      fk.Name = c.FName;
      fk.Columns = JoinNames(c.FColumns);
      fk.ParentTable = c.FReferencedTable;
      fk.ParentColumns = JoinNames(c.FReferencedColumns.empty() ? c.FColumns : c.FReferencedColumns);
      // Each action sets only the update or only the delete action, and a later action for the
      // same event overwrites an earlier one. Without CASCADE the action is traNone.
      for (const TTdbSqlReferentialAction& a : c.FActions)
        (a.OnUpdate ? fk.UpdateAction : fk.DeleteAction) = a.Cascade ? traCascade : traNone;
      defs.ForeignKeyDefs.push_back(std::move(fk));
      break;
    }
  }
}

// Options that are absent leave the definition unchanged, which lets ALTER TABLE keep the copied
// collation and level.
void ApplyOptions(TTdbTableDefinition& def, const TTdbSqlTableOptions& o) {
  if (!o.Collation.empty()) def.Defs.CollationName = o.Collation;
  if (o.HasLevel) def.Level = o.Level;
  // ENCRYPTION 0 is skipped before the range check, so it never changes the method. Values 1 to 6
  // index kMethods, where 5 gives emBlowfish. Any other value raises 186.
  if (o.HasEncryption && o.Encryption != 0) {
    static constexpr TdwEncryptionMethod kMethods[] = {emNone, emNone, emProtection, emClassic1, emFast, emBlowfish, emRijndael};
    if (o.Encryption < 0 || o.Encryption > 6) throw ETdbEngine(186);
    def.OwnEncryption = true;
    def.Method = kMethods[o.Encryption];
  }
  if (o.HasPassword) {
    def.OwnEncryption = true;
    def.Password = o.Password;
    // PASSWORD alone selects emBlowfish. With ENCRYPTION 5 and a password, the method already
    // chosen from the table stays.
    if (def.Method == emNone && !o.HasEncryption) def.Method = emBlowfish;
  }
}

// Closes a table of the session that nothing uses (175 while something does).
void CloseIfOpen(TTdbCatalog& catalog, const std::u16string& name) {
  // FindRltnIdx gives 0 when the session has no open table of that name, and then nothing is
  // closed.
  const int idx = catalog.FindRltnIdx(name);
  if (idx != 0) catalog.CloseRelation(idx);
}

// Reuses the session's open table or opens it. Engine error 88 is raised when the catalog yields
// no base table for the slot.
TTdbBaseTable& OpenBase(TTdbCatalog& catalog, const std::u16string& name) {
  int idx = catalog.FindRltnIdx(name);
  if (idx == 0) idx = catalog.OpenTable(name, {});
  TTdbBaseTable* t = catalog.GetRelation(idx);
  if (t == nullptr) throw ETdbEngine(88, {Arg(Utf8(name))});
  return *t;
}

// A command that runs once per execution and touches the catalog.
class TDdlCommand : public TTdbCommand {
 public:
  // The syntax tree is held by reference, so it must outlive the command.
  TDdlCommand(const TTdbCommandEnv& env, TTdbSqlCommand& syntax) : TTdbCommand(env), FSyntax(syntax) {}
  void Prepare() override {}
  // Definitions write no rows, so the result is always 0.
  std::int32_t Execute() override {
    Run(*FEnv.Catalog);
    return 0;
  }

 protected:
  virtual void Run(TTdbCatalog& catalog) = 0;
  TTdbSqlCommand& FSyntax;
};

class TCreateTable final : public TDdlCommand {
 public:
  using TDdlCommand::TDdlCommand;
  // The options are applied before the columns are built, because ColumnOf takes def.Level, and a
  // LEVEL option must already be in it.
  void Run(TTdbCatalog& catalog) override {
    auto& s = static_cast<TTdbSqlCreateTableCommand&>(FSyntax);
    TTdbTableDefinition def;
    def.Name = s.FTableName;
    ApplyOptions(def, s.FOptions);
    for (const auto& c : s.FColumns) def.Defs.ColumnDefs.push_back(ColumnOf(*c, def.Level));
    for (const auto& c : s.FConstraints) AddConstraint(def.Defs, *c);
    catalog.CreateTable(def);
  }
};

class TCreateIndex final : public TDdlCommand {
 public:
  using TDdlCommand::TDdlCommand;
  // Builds the index text from the column list, for example "A, -B" for A ascending and B
  // descending. Only the last name part is used, so a table qualifier is dropped. An entry with no
  // name parts raises 98.
  void Run(TTdbCatalog& catalog) override {
    auto& s = static_cast<TTdbSqlCreateIndexCommand&>(FSyntax);
    TTdbBaseTable& t = OpenBase(catalog, s.FTableName);
    std::u16string text;
    for (const auto& c : s.FColumns) {
      if (c->FNameParts.empty()) throw ETdbEngine(98, {Arg(Utf8(c->GetSqlText()))});
      text += (text.empty() ? u"" : u", ") + std::u16string(c->FAscending ? u"" : u"-") + QuoteSqlName(c->FNameParts.back());
    }
    t.AddIndex(s.FIndexName, ParseIndexSpec(text, t.ColumnNameList(), false, t.GetLevel()), s.FUnique, false);
  }
};

class TDropCommand final : public TDdlCommand {
 public:
  using TDdlCommand::TDdlCommand;
  void Run(TTdbCatalog& catalog) override {
    auto& s = static_cast<TTdbSqlDropCommand&>(FSyntax);
    // Full-text indexes are refused here as well as when they are created.
    if (s.FKind == TTdbSqlDropKind::sdkFulltextIndex) throw ETdbEngine(187, {Arg("FULLTEXTINDEX")});
    if (s.FKind == TTdbSqlDropKind::sdkTable) {
      // The session's open handle is closed first, because the catalog deletes the table by name.
      CloseIfOpen(catalog, s.FTableName);
      catalog.DeleteTable(s.FTableName);
      return;
    }
    TTdbBaseTable& t = OpenBase(catalog, s.FTableName);
    // The index name is resolved against the table's catalog slot into the index number that
    // DropIndex takes.
    t.DropIndex(catalog.ResolveIndexName(catalog.FindRltnIdx(s.FTableName), s.FIndexName));
  }
};

class TUpdateIndex final : public TDdlCommand {
 public:
  using TDdlCommand::TDdlCommand;
  // The write lock is held until Run returns, so no other reader sees the index half filled.
  // Record numbers run from 1 to GetRecordCount.
  void Run(TTdbCatalog& catalog) override {
    auto& s = static_cast<TTdbSqlUpdateIndexCommand&>(FSyntax);
    if (s.FFulltext) throw ETdbEngine(187, {Arg("FULLTEXTINDEX")});
    TTdbBaseTable& t = OpenBase(catalog, s.FTableName);
    const int no = catalog.ResolveIndexName(catalog.FindRltnIdx(s.FTableName), s.FIndexName);
    // Rebuilt in place from the records, so a primary or system index keeps its part.
    TTdbTableIndex& index = t.GetIndex(no);
    TTdbRelationLock write(t, TTdbRelationLock::Write);
    // A negative result from Clear_Index is turned into the index's engine error before any record
    // is read.
    if (const int rc = index.File()->Clear_Index(); rc < 0) index.RaiseFailure(rc);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(t.GetRecordSize()));
    const std::int32_t count = t.GetRecordCount();
    for (std::int32_t n = 1; n <= count; ++n) {
      t.ReadRecord(n, record.data());
      index.Add(n, record.data());
    }
  }
};

class TAlterTable final : public TDdlCommand {
 public:
  using TDdlCommand::TDdlCommand;
  // The block limits the table reference, because CloseIfOpen closes that table before AlterTable
  // runs. The definition is copied from it while it is open.
  void Run(TTdbCatalog& catalog) override {
    auto& s = static_cast<TTdbSqlAlterTableCommand&>(FSyntax);
    TTdbTableDefinition def;
    // The lasting indexes: their parts over the old columns, named at the end.
    std::vector<TKeptIndex> indexes;
    {
      TTdbBaseTable& t = OpenBase(catalog, s.FTableName);
      def.Level = t.GetLevel();
      const TTdbTableDefs& old = t.GetDefs();
      for (const auto& c : old.ColumnDefs) def.Defs.ColumnDefs.push_back(CopyColumnDef(*c));
      def.Defs.KeyDefs = old.KeyDefs;
      def.Defs.CheckDefs = old.CheckDefs;
      def.Defs.ForeignKeyDefs = old.ForeignKeyDefs;
      def.Defs.CollationName = old.CollationName;
      def.Defs.Capacity = old.Capacity;
      // Only user indexes that are not temporary are kept. Each one records the column names it
      // was built over, so renames can be applied to them.
      for (int i = 0; i < t.GetIndexCount(); ++i) {
        const TTdbTableIndex& ix = t.GetIndex(i);
        if (IndexKindOfName(ix.Name()) == tikUser && !t.IsTemporaryIndex(i))
          indexes.push_back({ix.Name(), ix.Spec(), t.ColumnNameList(), ix.Unique()});
      }
    }
    ApplyOptions(def, s.FOptions);
    auto& cols = def.Defs.ColumnDefs;
    std::vector<TTdbCatalog::TTdbRenamedColumn> renamed;
    // Matches a column by the engine's name comparison and gives its position in the new list. An
    // unknown name raises 50.
    auto find = [&](const std::u16string& name) {
      for (std::size_t i = 0; i < cols.size(); ++i)
        if (SameEngineName(cols[i]->Name, name)) return i;
      throw ETdbEngine(50, {Arg(Utf8(name))});
    };
    // Actions run in statement order, so a later action sees the result of the earlier ones. For
    // example, RENAME a TO b followed by DROP b removes that column.
    for (const auto& a : s.FActions) {
      switch (a->FKind) {
        case TTdbSqlAlterKind::sakAddColumn: cols.push_back(ColumnOf(*a->FColumn, def.Level)); break;
        case TTdbSqlAlterKind::sakDropColumn: cols.erase(cols.begin() + static_cast<std::ptrdiff_t>(find(a->FColumnName))); break;
        case TTdbSqlAlterKind::sakModifyColumn: {
          const std::size_t i = find(a->FColumnName);
          const std::u16string before = cols[i]->Name;
          // MODIFY replaces the whole definition. When the new definition carries another name,
          // that counts as a rename of the old column.
          cols[i] = ColumnOf(*a->FColumn, def.Level);
          if (!SameEngineName(cols[i]->Name, before)) Rename(def.Defs, indexes, renamed, before, cols[i]->Name);
          break;
        }
        case TTdbSqlAlterKind::sakRenameColumn: {
          const std::size_t i = find(a->FColumnName);
          Rename(def.Defs, indexes, renamed, cols[i]->Name, a->FNewName);
          cols[i]->Name = a->FNewName;
          break;
        }
        case TTdbSqlAlterKind::sakAddConstraint: {
          TTdbSqlTableConstraint& c = *a->FConstraint;
          // A constraint without its own name takes the name given in the action.
          if (c.FName.empty()) c.FName = a->FConstraintName;
          AddConstraint(def.Defs, c);
          break;
        }
        case TTdbSqlAlterKind::sakDropConstraint: {
          const std::u16string& n = a->FConstraintName;
          // The three lists are counted before and after the removal. If no key, check or foreign
          // key had the name, the counts are equal and 50 is raised.
          const auto before = def.Defs.KeyDefs.size() + def.Defs.CheckDefs.size() + def.Defs.ForeignKeyDefs.size();
          std::erase_if(def.Defs.KeyDefs, [&](const TTdbKeyDef& k) { return SameEngineName(k.Name, n); });
          std::erase_if(def.Defs.CheckDefs, [&](const TTdbCheckDef& k) { return SameEngineName(k.Name, n); });
          std::erase_if(def.Defs.ForeignKeyDefs, [&](const TTdbForeignKeyDef& k) { return SameEngineName(k.Name, n); });
          if (before == def.Defs.KeyDefs.size() + def.Defs.CheckDefs.size() + def.Defs.ForeignKeyDefs.size())
            throw ETdbEngine(50, {Arg(Utf8(n))});
          break;
        }
      }
    }
    // Index texts are rebuilt from the kept specs with the renamed column names, so an index over
    // a renamed column names the new column.
    for (const TKeptIndex& k : indexes) def.Indexes.push_back({k.Name, IndexSpecText(k.Spec, k.ColumnNames), k.Unique});
    CloseIfOpen(catalog, s.FTableName);
    catalog.AlterTable(s.FTableName, def, {}, renamed);
  }

 private:
  struct TKeptIndex {
    std::u16string Name;
    TTdbIndexSpec Spec;
    std::vector<std::u16string> ColumnNames;  // the old columns, renamed as the statement says
    bool Unique = false;
  };

  // The column now called `from` is called `to`: its values come from the old column
  // it was first called by; keys, foreign keys and indexes name it anew.
  static void Rename(TTdbTableDefs& defs, std::vector<TKeptIndex>& indexes,
                     std::vector<TTdbCatalog::TTdbRenamedColumn>& renamed, const std::u16string& from,
                     const std::u16string& to) {
    // Key and foreign key column lists are rewritten, and so are the name lists of the kept
    // indexes.
    for (TTdbKeyDef& k : defs.KeyDefs) k.Columns = RenamedInList(k.Columns, from, to);
    for (TTdbForeignKeyDef& fk : defs.ForeignKeyDefs) fk.Columns = RenamedInList(fk.Columns, from, to);
    for (TKeptIndex& k : indexes)
      for (std::u16string& n : k.ColumnNames)
        if (SameEngineName(n, from)) n = to;
    // An entry whose new name is `from` is moved on, so chained renames keep the first name. For
    // example, a→b then b→c leaves one pair, c from a.
    for (auto& r : renamed)
      if (SameEngineName(r.NewName, from)) {
        r.NewName = to;
        return;
      }
    // The pair is the new name and then the name the column had when the statement began.
    renamed.push_back({to, from});
  }

  // A comma-separated column list with `from` replaced by `to`.
  static std::u16string RenamedInList(const std::u16string& list, const std::u16string& from, const std::u16string& to) {
    // Splits on commas, trims spaces and joins again without spaces. For example, "a, b" with b→c
    // gives "a,c".
    std::vector<std::u16string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
      std::size_t comma = list.find(u',', start);
      if (comma == std::u16string::npos) comma = list.size();
      std::u16string name = list.substr(start, comma - start);
      while (!name.empty() && name.front() == u' ') name.erase(0, 1);
      while (!name.empty() && name.back() == u' ') name.pop_back();
      names.push_back(SameEngineName(name, from) ? to : name);
      start = comma + 1;
    }
    return JoinNames(names);
  }
};

// CREATE FULLTEXTINDEX: the engine keeps no full-text indexes.
class TRefused final : public TDdlCommand {
 public:
  TRefused(const TTdbCommandEnv& env, TTdbSqlCommand& syntax, std::string what)
      : TDdlCommand(env, syntax), FWhat(std::move(what)) {}
  // The error comes from Prepare, so Run is never reached.
  void Prepare() override { throw ETdbEngine(187, {Arg(FWhat)}); }
  void Run(TTdbCatalog&) override {}

 private:
  std::string FWhat;
};

}  // namespace

// The tree kind is tested in this order. Any tree of another kind raises 122.
std::unique_ptr<TTdbCommand> MakeDdlCommand(const TTdbCommandEnv& env, TTdbSqlCommand& syntax) {
  if (dynamic_cast<TTdbSqlCreateTableCommand*>(&syntax)) return std::make_unique<TCreateTable>(env, syntax);
  if (dynamic_cast<TTdbSqlCreateIndexCommand*>(&syntax)) return std::make_unique<TCreateIndex>(env, syntax);
  if (dynamic_cast<TTdbSqlDropCommand*>(&syntax)) return std::make_unique<TDropCommand>(env, syntax);
  if (dynamic_cast<TTdbSqlUpdateIndexCommand*>(&syntax)) return std::make_unique<TUpdateIndex>(env, syntax);
  if (dynamic_cast<TTdbSqlAlterTableCommand*>(&syntax)) return std::make_unique<TAlterTable>(env, syntax);
  if (dynamic_cast<TTdbSqlCreateFulltextIndexCommand*>(&syntax))
    return std::make_unique<TRefused>(env, syntax, "FULLTEXTINDEX");
  throw ETdbEngine(122);
}

}  // namespace tdb
