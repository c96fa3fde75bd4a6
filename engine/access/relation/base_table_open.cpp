// Making, opening and closing base tables; their indexes.
#include <algorithm>

#include "engine/access/relation/base_table.h"
#include "engine/access/relation/data_file_error.h"
#include "engine/access/schema/index_names.h"
#include "engine/access/schema/table_name.h"
#include "engine/storage/datafile/data_file_factory.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/fs/table_file_names.h"
#include "engine/storage/index/index_builder.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// One index of a table being made.
struct PlannedIndex {
  std::u16string Name;
  TTdbIndexSpec Spec;
  bool Unique = false;
  bool Primary = false;
};

// Falls back to default-constructed settings when the environment has none. The defaults are
// static, so the returned reference stays valid.
const TTdbRelationSettings& SettingsOf(const TTdbTableEnvironment& env) {
  static const TTdbRelationSettings defaults;
  return env.Settings != nullptr ? *env.Settings : defaults;
}

// Primary-key columns of a level-6 table hold no NULL.
void MakeNotNullable(TTdbColumnDef& column) {
  // Switches to the non-nullable variant of the type, then rebuilds the options and size from that
  // type. The null-byte flag is set again only if the new type still has a null byte.
  const TTdbDataType* type = column.DataType->GetNullableType(false);
  column.DataType = type;
  column.Options &= ~(kColumnNullable | kColumnHasNullByte);
  if (type->GetHasNullByte()) column.Options |= kColumnHasNullByte;
  column.Size = static_cast<std::int16_t>(type->GetSize());
}

// Builds the plan in order: declared indexes, one index per key, the record-id index, then
// foreign-key indexes. It may also make primary-key columns of def non-nullable. It throws when
// there are too many indexes or a name is too long.
std::vector<PlannedIndex> PlanIndexes(TTdbTableDefinition& def, bool caseSensitive) {
  const std::vector<std::u16string> names = ColumnNames(def.Defs);
  std::vector<PlannedIndex> planned;
  auto findNamed = [&](const std::u16string& name) -> PlannedIndex* {
    for (PlannedIndex& p : planned)
      if (SameEngineName(p.Name, name)) return &p;
    return nullptr;
  };
  // Further indexes first, so that a key can take one of them over.
  for (const TTdbIndexDef& x : def.Indexes)
    planned.push_back({x.Name, ParseIndexSpec(x.Source, names, caseSensitive, def.Level), x.IsUnique, false});
  for (std::size_t i = 0; i < def.Defs.KeyDefs.size(); ++i) {
    const TTdbKeyDef& key = def.Defs.KeyDefs[i];
    // A key without its own name takes the system primary name, or a unique-index name made from
    // the key's position i.
    std::u16string name = !key.Name.empty() ? key.Name
                          : key.IsPrimary   ? std::u16string(kSysPrimaryIndex)
                                            : SysUniqueIndexName(static_cast<int>(i));
    TTdbIndexSpec indexSpec = ParseIndexSpec(key.Columns, names, caseSensitive, def.Level);
    // use points into planned and is used only before the next push_back, which may reallocate the
    // vector.
    PlannedIndex* use = findNamed(name);
    if (use == nullptr) {
      for (PlannedIndex& p : planned)
        if (MatchIndexSpec(p.Spec, indexSpec, true, false) == TTdbIndexMatch::Forward) {
          use = &p;
          break;
        }
    }
    if (use == nullptr) {
      planned.push_back({name, indexSpec, false, false});
      use = &planned.back();
    }
    use->Unique = true;
    // A taken-over index becomes unique; once marked primary, it stays primary.
    use->Primary = use->Primary || key.IsPrimary;
    // Only at level 6 and above do primary-key columns lose their NULL.
    if (key.IsPrimary && def.Level >= 6)
      for (const TTdbIndexPart& part : indexSpec.Parts)
        MakeNotNullable(*def.Defs.ColumnDefs[static_cast<std::size_t>(part.ColumnNo - 1)]);
  }
  if (const TTdbRecordIdColumnDef* id = def.Defs.RecordIdColumn(); id != nullptr && !id->IndexSpec.empty())
    planned.push_back({kSysRecordIdIndex, ParseIndexSpec(id->IndexSpec, names, caseSensitive, def.Level), false, false});
  for (const TTdbForeignKeyDef& fk : def.Defs.ForeignKeyDefs) {
    TTdbIndexSpec indexSpec = ParseIndexSpec(fk.Columns, names, caseSensitive, def.Level);
    // A foreign key gets its own index only when no planned index matches its columns as Forward.
    bool covered = std::any_of(planned.begin(), planned.end(), [&](const PlannedIndex& p) {
      return MatchIndexSpec(p.Spec, indexSpec, false, false) == TTdbIndexMatch::Forward;
    });
    if (!covered) planned.push_back({SysForeignKeyIndexName(fk.Name), indexSpec, false, false});
  }
  // Both limits count every planned index, the derived ones included.
  if (planned.size() > static_cast<std::size_t>(kMaxIndexNames)) throw ETdbEngine(67);
  for (const PlannedIndex& p : planned)
    if (p.Name.size() > static_cast<std::size_t>(kMaxIndexNameLength))
      throw ETdbEngine(176, {Arg(WideToUtf8(p.Name))});
  return planned;
}

}  // namespace

// The lock begins in the constructor and ends the same kind in the destructor, so it lasts exactly
// as long as its scope.
TTdbRelationLock::TTdbRelationLock(TTdbRelation& relation, Kind kind, bool wait)
    : FRelation(relation), FKind(kind) {
  switch (kind) {
    case Read: relation.BeginRead(wait); break;
    case Upgrade: relation.BeginUpgrade(wait); break;
    case Write: relation.BeginWrite(wait); break;
  }
}

TTdbRelationLock::~TTdbRelationLock() {
  switch (FKind) {
    case Read: FRelation.EndRead(); break;
    case Upgrade: FRelation.EndUpgrade(); break;
    case Write: FRelation.EndWrite(); break;
  }
}

std::unique_ptr<TTdbClientStorage> TTdbBaseTable::NewClient(const std::string& name,
                                                             bool encrypted) const {
  std::shared_ptr<TTdbEncryption> enc;
  // Encryption is attached only when the caller asks for it and the cryptor encrypts data.
  // Data-file clients here pass false and index-file clients pass true.
  if (encrypted && FCryptor.EncryptsData()) enc = FCryptor.SharedEncryption();
  auto client = std::make_unique<TTdbClientStorage>(*FEnv.PageManager, std::move(enc),
                                                    FEnv.SessionHdl, *FEnv.DataFs);
  client->SetName(name);
  return client;
}

std::string TTdbBaseTable::IndexFileName(const std::u16string& indexName) const {
  return TableIndexFileName(WideToUtf8(FName), WideToUtf8(indexName), FLevel);
}

std::vector<const TTdbColumnDef*> TTdbBaseTable::Columns() const {
  std::vector<const TTdbColumnDef*> columns;
  for (const auto& c : FDefs.ColumnDefs) columns.push_back(c.get());
  return columns;
}

std::vector<std::u16string> TTdbBaseTable::ColumnNameList() const { return ColumnNames(FDefs); }

// Returns a 1-based column number, or 0 when no column has the name.
int TTdbBaseTable::ColumnNo(const std::u16string& name) const {
  for (std::size_t i = 0; i < FDefs.ColumnDefs.size(); ++i)
    if (SameEngineName(FDefs.ColumnDefs[i]->Name, name)) return static_cast<int>(i) + 1;
  return 0;
}

// indexNo is a 0-based position in FIndexes; at() throws when it is out of range.
std::u16string TTdbBaseTable::IndexText(int indexNo) const {
  return IndexSpecText(FIndexes.at(static_cast<std::size_t>(indexNo))->Spec(), ColumnNameList());
}

// Writes the data file and one index file per planned index through a scratch table t, which is
// never opened; since t.FData stays empty, its destructor closes nothing. def may be changed by
// normalization and by PlanIndexes.
void TTdbBaseTable::Create(const TTdbTableEnvironment& env, TTdbTableDefinition& def,
                           TdwEncryptionMethod dbMethod, const std::u16string& dbPassword) {
  CheckTableName(def.Name);
  NormalizeTableDefinition(def);
  const std::u16string ext = TableNameExtension(def.Name);
  // A table name with no extension is accepted. Otherwise the extension must be .tdbt at level 6
  // and .dat at any other level.
  const bool extensionFits = ext.empty() || (def.Level == 6 ? SameEngineName(ext, u".tdbt")
                                                            : SameEngineName(ext, u".dat"));
  if (!extensionFits) throw ETdbEngine(58, {Arg(WideToUtf8(def.Name))});
  std::vector<PlannedIndex> planned = PlanIndexes(def, SettingsOf(env).CaseSensitive);
  // Only heap data files can be made, and this check comes before any file is written.
  if (NewDataFileKind(def.Level, def.Defs) == TTdbDataFileKind::BPlus)
    throw ETdbEngine(117, {Arg(WideToUtf8(def.Name)), Arg("B+ data files")});

  TTdbBaseTable t;
  t.FEnv = env;
  t.FName = StandardTableName(def.Name);
  t.FLevel = def.Level;
  t.FFileName = TableDataFileName(WideToUtf8(t.FName), t.FLevel);
  t.FCryptor = def.OwnEncryption ? TdwCryptor(def.Method, def.Password) : TdwCryptor(dbMethod, dbPassword);

  // Each file is recorded as soon as it is made, so the catch deletes exactly the files that
  // exist.
  std::vector<std::string> made;
  try {
    auto data = std::make_unique<TTdbHeapDataFile>(t.NewClient(t.FFileName, false));
    // The index names are set on the data file before NewFile. OpenIndexes later opens one index
    // file per name in IndexNames.
    for (const PlannedIndex& p : planned) data->IndexNames().push_back(p.Name);
    std::int16_t rc = data->NewFile(t.FLevel, t.FCryptor, def.Defs);
    if (rc < 0) throw DataFileError(*data, rc);
    made.push_back(t.FFileName);
    rc = data->Flush();
    if (rc < 0) throw DataFileError(*data, rc);
    data->Close();

    std::vector<const TTdbColumnDef*> columns;
    for (const auto& c : def.Defs.ColumnDefs) columns.push_back(c.get());
    const int pageSize = SettingsOf(env).IndexPageSize;
    for (const PlannedIndex& p : planned) {
      // A key index is built as unique whether it came from a unique key or the primary key.
      TTdbTableIndex index(p.Name, p.Spec, columns, t.FLevel, p.Unique || p.Primary);
      const std::string fileName = t.IndexFileName(p.Name);
      // An existing index file is never overwritten.
      if (env.DataFs->FileExists(fileName)) throw ETdbEngine(22, {Arg(fileName)});
      TTdbIndexFile file([&index](const ETdbEngine& e) { index.NoteError(e); },
                         t.NewClient(fileName, true), t.FLevel);
      file.SetIndexDefinition(index.Definition());
      // Uses the larger of the configured page size and the page size the capacity needs.
      file.NewStorage(t.FLevel, std::max(pageSize, file.CalcPageSizeForCapacity(def.Defs.Capacity)));
      made.push_back(fileName);
      file.Close(true);
    }
  } catch (...) {
    // Nothing of a table that could not be made stays behind.
    for (const std::string& name : made) env.DataFs->DeleteFile(name);
    // Rethrows the original exception once the partial files are gone.
    throw;
  }
}

std::unique_ptr<TTdbBaseTable> TTdbBaseTable::Open(const TTdbTableEnvironment& env,
                                                   const std::string& fileName,
                                                   const std::u16string& key,
                                                   std::uint32_t rights) {
  std::unique_ptr<TTdbBaseTable> t(new TTdbBaseTable());
  t->FEnv = env;
  t->FFileName = fileName;
  t->FName = StandardTableName(Utf8ToWide(fileName));
  t->FKey = key;
  t->FRights = rights;
  // The table is read-only when the rights hold none of kAllTableRights.
  t->FReadOnly = (rights & kAllTableRights) == 0;
  t->FExclusive = (rights & tarExclusive) != 0;
  t->FCryptor = TdwCryptor(emNone, key);

  TTdbOpenedDataFile opened;
  try {
    opened = OpenDataFile(t->NewClient(fileName, false), t->FReadOnly, t->FExclusive, t->FDefs,
                          t->FCryptor);
  } catch (const ETdbPMStorageNotFound&) {
    throw ETdbEngine(37, {Arg(fileName)});
  } catch (const ETdbPMStorageAccessDenied&) {
    throw ETdbEngine(130);
  }
  // Result -38 has its own error. Any other result is negated into an error number, with the data
  // file's message when it gave one.
  if (!opened.File) {
    if (opened.Result == -38) throw ETdbEngine(38);
    if (!opened.ErrorMessage.empty())
      throw ETdbEngine(static_cast<std::int16_t>(-opened.Result), opened.ErrorMessage, true);
    throw ETdbEngine(static_cast<std::int16_t>(-opened.Result), {Arg(fileName)});
  }
  t->FData = std::move(opened.File);
  t->FLevel = t->FData->GetLevel();
  // Must follow OpenDataFile, which fills FDefs.
  t->CacheDefFacts();
  if (dynamic_cast<TTdbHeapDataFile*>(t->FData.get()) == nullptr)
    throw ETdbEngine(117, {Arg(fileName), Arg("B+ data files")});
  t->OpenIndexes(t->FReadOnly, t->FExclusive);

  std::unique_ptr<TTdbLockFile> lockFile;
  // No lock file is used when the environment has no lock file system or the table is opened
  // exclusively.
  if (env.LockFs != nullptr && !t->FExclusive) {
    const TTdbRelationSettings& s = SettingsOf(env);
    lockFile = std::make_unique<TTdbLockFile>(*env.LockFs);
    lockFile->SetSessionId(s.StationId);
    lockFile->SetSessionName(s.SessionName);
    lockFile->SetLockTimeoutMs(s.LockTimeoutMs);
    lockFile->LogIn(WideToUtf8(t->FName), static_cast<std::int16_t>(t->FLevel), false);
  }
  // The callbacks hold a raw pointer to the table. FLocks, which holds them, is reset first in
  // Close, before any file is closed.
  TTdbBaseTable* self = t.get();
  t->FLocks = std::make_unique<TTdbTableLocks>(
      std::move(lockFile), [self] { self->CatchUp(); }, [self] { self->Flush(); },
      WideToUtf8(t->FName));
  return t;
}

// For each stored index name, the index file is opened twice. A first probe reads its stored
// definition to derive the spec; the file is then opened again with columns bound, and checked
// against the table. MarkKeyIndexes runs once every index is open.
void TTdbBaseTable::OpenIndexes(bool readOnly, bool exclusive) {
  const std::vector<const TTdbColumnDef*> columns = Columns();
  FIndexes.clear();
  FTemporary.clear();
  for (const std::u16string& name : FData->IndexNames()) {
    // First read the stored definition as it is, to see whether it fits the table.
    TTdbIndexSpec indexSpec;
    {
      // The probe's errors go to an empty handler; failures of Open itself still propagate.
      TTdbIndexFile probe([](const ETdbEngine&) {}, NewClient(IndexFileName(name), true), FLevel);
      probe.SetName(WideToUtf8(name));
      probe.Open(readOnly, exclusive, nullptr);
      indexSpec = TTdbTableIndex::SpecOfStoredDefinition(probe.GetIndexDefinition(), columns, name);
      probe.Close(false);
    }
    // Uniqueness starts false and is set below from the stored definition, then possibly by
    // MarkKeyIndexes.
    auto index = std::make_unique<TTdbTableIndex>(name, indexSpec, columns, FLevel, false);
    TTdbTableIndex* raw = index.get();
    auto file = std::make_unique<TTdbIndexFile>([raw](const ETdbEngine& e) { raw->NoteError(e); },
                                                NewClient(IndexFileName(name), true), FLevel);
    file->SetName(WideToUtf8(name));
    file->SetKind(IndexKindOfName(name));
    // Read again with the levels bound to the table's column types.
    file->Open(readOnly, exclusive, &index->BindColumns());
    // An index lists every record once: another count means another table's file.
    if (file->GetIndSize() != index->ItemSize() || file->GetItemCount() != FData->GetRecordCount())
      throw ETdbEngine(13, {Arg(WideToUtf8(name))});
    index->SetUnique(file->GetIndexDefinition().IsUnique);
    index->SetFile(std::move(file));
    FIndexes.push_back(std::move(index));
    FTemporary.push_back(false);
  }
  MarkKeyIndexes();
}

// Resets the primary number to -1, then marks the index of each key, found by the same names
// PlanIndexes derives. When several indexes share the name, the last one wins, and keys with no
// index are skipped. Uniqueness is only ever set here, never cleared.
void TTdbBaseTable::MarkKeyIndexes() {
  FPrimaryIndexNo = -1;
  for (std::size_t i = 0; i < FDefs.KeyDefs.size(); ++i) {
    const TTdbKeyDef& key = FDefs.KeyDefs[i];
    std::u16string name = !key.Name.empty() ? key.Name
                          : key.IsPrimary   ? std::u16string(kSysPrimaryIndex)
                                            : SysUniqueIndexName(static_cast<int>(i));
    int no = -1;
    for (std::size_t j = 0; j < FIndexes.size(); ++j)
      if (SameEngineName(FIndexes[j]->Name(), name)) no = static_cast<int>(j);
    if (no < 0) continue;
    FIndexes[static_cast<std::size_t>(no)]->SetUnique(true);
    if (key.IsPrimary) {
      FIndexes[static_cast<std::size_t>(no)]->SetPrimary(true);
      FPrimaryIndexNo = no;
    }
  }
}

// Exceptions derived from std::exception are caught rather than leaving the destructor, and are
// logged at level 2 when there is a page manager.
TTdbBaseTable::~TTdbBaseTable() {
  try {
    Close();
  } catch (const std::exception& e) {
    if (FEnv.PageManager != nullptr) FEnv.PageManager->Log(2, "Closing table: " + std::string(e.what()));
  }
}

void TTdbBaseTable::Close() {
  // FData is reset at the end, so a second Close returns here at once.
  if (!FData) return;
  FLocks.reset();  // gives back lock-file locks (flushing) and logs out
  Flush();
  for (std::size_t i = 0; i < FIndexes.size(); ++i) {
    TTdbIndexFile* file = FIndexes[i]->File();
    // Index files are written back on close unless the table is read-only. Temporary index files
    // are then deleted.
    if (file != nullptr) file->Close(!FReadOnly);
    if (FTemporary[i]) FEnv.DataFs->DeleteFile(IndexFileName(FIndexes[i]->Name()));
  }
  FIndexes.clear();
  FTemporary.clear();
  for (auto* file : {FMemo.get(), FBlob.get()})
    if (file != nullptr && file->IsOpen()) file->Close();
  FData->Close();
  FData.reset();
}

void TTdbBaseTable::Flush() {
  if (!FData || FReadOnly) return;
  // The data file, its indexes and value files reach the disk together: each file
  // alone may disagree with the others (record count against index entries).
  TdwFileSystemUpdate update(*FEnv.DataFs);
  std::int16_t rc = FData->Flush();
  // A failed data-file flush throws before any index or value file is flushed.
  if (rc < 0) throw DataFileError(*FData, rc);
  for (auto& index : FIndexes)
    if (index->File() != nullptr && index->File()->IsOpen()) index->File()->Flush();
  for (auto* file : {FMemo.get(), FBlob.get()})
    if (file != nullptr && file->IsOpen() && file->Flush() < 0)
      throw ETdbEngine(3, {Arg(file->Storage().GetName())});
}

// Lists the data file first, then each index file, then the memo and blob files only if they
// exist.
std::vector<std::string> TTdbBaseTable::FileNames() const {
  std::vector<std::string> names{FFileName};
  for (const auto& index : FIndexes) names.push_back(IndexFileName(index->Name()));
  const std::string stem = WideToUtf8(FName);
  for (const std::string& value : {TableMemoFileName(stem, FLevel), TableBlobFileName(stem, FLevel)})
    if (FEnv.DataFs->FileExists(value)) names.push_back(value);
  return names;
}

// The primary special name resolves to the primary index when there is one. Every other case, or a
// table without a primary index, falls through to a search by name; -1 means no index has that
// name.
int TTdbBaseTable::FindIndexByName(const std::u16string& name) const {
  switch (SpecialIndexOfName(name)) {
    case TTdbSpecialIndex::Primary:
      if (FPrimaryIndexNo >= 0) return FPrimaryIndexNo;
      break;
    case TTdbSpecialIndex::RecordId:
    case TTdbSpecialIndex::AutoNumber:
    case TTdbSpecialIndex::None:
      break;
  }
  for (std::size_t i = 0; i < FIndexes.size(); ++i)
    if (SameEngineName(FIndexes[i]->Name(), name)) return static_cast<int>(i);
  return -1;
}

namespace {

// The table's records for an index build.
class TableRecords : public TTdbRecordSource {
 public:
  explicit TableRecords(TTdbDataFile& data) : FData(data) {}
  std::int64_t RecordCount() override { return FData.GetRecordCount(); }
  std::int32_t FirstRecordNo() override { return FData.GetRecordCount() > 0 ? 1 : 0; }
  std::int32_t NextRecordNo(std::int32_t recNo) override {
    return recNo < FData.GetRecordCount() ? recNo + 1 : 0;
  }
  void ReadRecord(std::int32_t recNo, std::uint8_t* record) override {
    // Every read failure is reported as -2, whatever the data file returned.
    if (FData.ReadRecord(recNo, record) < 0) throw DataFileError(FData, -2);
  }
  int RecordSize() override { return FData.GetRecordSize(); }

 private:
  TTdbDataFile& FData;
};

}  // namespace

// Checks rights, the index limit and the name before taking the write lock, and checks for an
// existing file after it. Returns the new index's 0-based position.
int TTdbBaseTable::AddIndex(const std::u16string& name, const TTdbIndexSpec& indexSpec, bool unique,
                            bool temporary) {
  RequireRight(tarIndex, 149);
  if (FIndexes.size() >= static_cast<std::size_t>(kMaxIndexNames)) throw ETdbEngine(67);
  if (FindIndexByName(name) >= 0) throw ETdbEngine(22, {Arg(IndexFileName(name))});
  TTdbRelationLock lock(*this, TTdbRelationLock::Write);
  const std::string fileName = IndexFileName(name);
  if (FEnv.DataFs->FileExists(fileName)) throw ETdbEngine(22, {Arg(fileName)});
  auto index = std::make_unique<TTdbTableIndex>(name, indexSpec, Columns(), FLevel, unique);
  TTdbTableIndex* raw = index.get();
  auto file = std::make_unique<TTdbIndexFile>([raw](const ETdbEngine& e) { raw->NoteError(e); },
                                              NewClient(fileName, true), FLevel);
  file->SetName(WideToUtf8(name));
  file->SetKind(temporary ? tikTemporary : IndexKindOfName(name));
  file->SetIndexDefinition(index->Definition());
  try {
    TableRecords records(*FData);
    // BuildIndex makes the file at the page size for the record count and closes it.
    int rc = BuildIndex(*file, records, std::max<std::int64_t>(FDefs.Capacity, FData->GetRecordCount()),
                        false, nullptr);
    if (rc < 0) throw ETdbEngine(static_cast<std::int16_t>(-rc), {Arg(fileName)});
    // Opening the built file binds its levels to the table's column types, as in OpenIndexes.
    file->Open(FReadOnly, FExclusive, &index->BindColumns());
    index->SetFile(std::move(file));
    if (unique) {
      // Neighbouring items with equal keys are duplicates.
      TTdbItemBytes a, b;
      TTdbIndexFile* f = index->File();
      if (f->Erster_Index(a) == 0) {
        // a holds the previous item and b the current one, so a single pass compares each item
        // with the one before it.
        b = a;
        while (f->Naechster_Index(b) == 0) {
          if (index->KeysEqual(a.data(), b.data()))
            throw ETdbEngine(30, {Arg(WideToUtf8(IndexSpecText(indexSpec, ColumnNameList())))});
          a = b;
        }
      }
    }
  } catch (...) {
    // Before SetFile, file still owns the index file; afterwards the index owns it. The catch
    // closes whichever one holds it, without writing, and then deletes the file.
    if (index->File() != nullptr) index->File()->Close(false);
    else file->Close(false);
    FEnv.DataFs->DeleteFile(fileName);
    throw;
  }
  FIndexes.push_back(std::move(index));
  FTemporary.push_back(temporary);
  // Temporary indexes are kept out of the data file's index names, so OpenIndexes never reopens
  // them, and Close deletes their files.
  if (!temporary) {
    FData->IndexNames().push_back(name);
    std::int16_t rc = FData->WriteIndexNames();
    if (rc < 0) throw DataFileError(*FData, rc);
  }
  return static_cast<int>(FIndexes.size()) - 1;
}

void TTdbBaseTable::DropIndex(int indexNo) {
  RequireRight(tarIndex, 149);
  TTdbRelationLock lock(*this, TTdbRelationLock::Write);
  // at() below throws on a bad number before anything is closed.
  auto at = static_cast<std::size_t>(indexNo);
  const std::u16string name = FIndexes.at(at)->Name();
  FIndexes[at]->File()->Close(false);
  FEnv.DataFs->DeleteFile(IndexFileName(name));
  const bool temporary = FTemporary[at];
  FIndexes.erase(FIndexes.begin() + indexNo);
  // FIndexes and FTemporary are erased at the same position, so the two stay parallel.
  FTemporary.erase(FTemporary.begin() + indexNo);
  if (!temporary) {
    auto& names = FData->IndexNames();
    for (std::size_t i = 0; i < names.size(); ++i)
      if (SameEngineName(names[i], name)) {
        std::int16_t rc = FData->DeleteIndexName(static_cast<int>(i));
        if (rc < 0) throw DataFileError(*FData, rc);
        break;
      }
  }
  // Positions after indexNo have shifted, so the primary index number is worked out again.
  MarkKeyIndexes();
}

}  // namespace tdb
