// The catalog's relation slots, table names, the unlock thread.
#include "engine/access/catalog/catalog.h"

#include <chrono>

#include "engine/access/schema/index_names.h"
#include "engine/access/schema/table_name.h"
#include "engine/storage/fs/file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/platform/clock.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

// The link model gets three callbacks over this catalog: one maps a table name to its slot, one
// parses a column list against a slot's columns, and one asks whether the columns of two index
// parts can be compared.
TTdbCatalog::TTdbCatalog(const TTdbTableEnvironment& env, TTdbCatalogOptions options)
    : FEnv(env),
      FOptions(std::move(options)),
      FAdlModel(
          [this](const std::u16string& table) { return FindRltnIdx(table); },
          [this](int idx, const std::u16string& columns) {
            // r is dereferenced without a check, so this callback needs idx to name an occupied
            // slot.
            TTdbRelation* r = GetAnyRelation(idx);
            // Without settings, names compare case-insensitively.
            const bool cs = FEnv.Settings != nullptr && FEnv.Settings->CaseSensitive;
            return ParseIndexSpec(columns, ColumnNames(r->GetDefs()), cs, r->GetLevel());
          },
          [this](int l, const TTdbIndexPart& lp, int r, const TTdbIndexPart& rp) {
            // ColumnNo counts from 1: ColumnNo 3 reads ColumnDefs[2].
            const auto& lc = *GetAnyRelation(l)->GetDefs().ColumnDefs[static_cast<std::size_t>(lp.ColumnNo - 1)];
            const auto& rc = *GetAnyRelation(r)->GetDefs().ColumnDefs[static_cast<std::size_t>(rp.ColumnNo - 1)];
            return lc.DataType->CanCompareTo(*rc.DataType);
          }) {}

// A destructor must not throw, so a failure in Close is only logged, at level 2, and only when
// there is a page manager.
TTdbCatalog::~TTdbCatalog() {
  try {
    Close();
  } catch (const std::exception& e) {
    if (FEnv.PageManager != nullptr) FEnv.PageManager->Log(2, "Closing catalog: " + std::string(e.what()));
  }
}

// Managed only when both system tables exist with the same extension, ".tdbt" tried before ".dat";
// sys_UserTables.tdbt beside sys_UserColumns.dat leaves the database unmanaged.
void TTdbCatalog::DetermineManagementLevel() {
  FManagementLevel = tmlUnmanaged;
  for (const char* ext : {".tdbt", ".dat"}) {
    if (FEnv.DataFs->FileExists(std::string("sys_UserTables") + ext) &&
        FEnv.DataFs->FileExists(std::string("sys_UserColumns") + ext)) {
      FManagementLevel = tmlManaged;
      return;
    }
  }
}

// A second Open while open returns at once, so it starts no second unlock thread.
void TTdbCatalog::Open() {
  if (FOpen) return;
  DetermineManagementLevel();
  if (FManagementLevel == tmlManaged) {
    // If a system table fails to open, the exception leaves FOpen false and no thread started.
    OpenTable(u"sys_UserTables", {}, kAllTableRights);
    OpenTable(u"sys_UserColumns", {}, kAllTableRights);
  }
  FOpen = true;
  {
    // FStop is reset under its mutex so a thread started after an earlier Close does not see the
    // old true and end at once.
    std::lock_guard<std::mutex> stop(FStopMutex);
    FStop = false;
  }
  FUnlockThread = std::thread([this] { UnlockLoop(); });
}

// The thread is stopped first so that no unlock round runs while slots are torn down below.
void TTdbCatalog::Close() {
  if (FUnlockThread.joinable()) {
    {
      std::lock_guard<std::mutex> stop(FStopMutex);
      FStop = true;
    }
    FStopWake.notify_all();
    // join runs after FStopMutex is released, since the thread needs that mutex to see FStop.
    FUnlockThread.join();
  }
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  // Hosted relations read aliases, aliases listen to their base tables.
  for (int i = kMaxRelations; i >= 1; --i)
    if (FSlots[static_cast<std::size_t>(i)].Other) CloseSlot(i);
  // Closing an alias releases one use of its base, so aliases go before the tables they read.
  for (int i = kMaxRelations; i >= 1; --i)
    if (FSlots[static_cast<std::size_t>(i)].Alias) CloseSlot(i);
  for (int i = kMaxRelations; i >= 1; --i)
    if (FSlots[static_cast<std::size_t>(i)].Table) CloseSlot(i);
  FOpen = false;
}

void TTdbCatalog::UnlockLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> stop(FStopMutex);
      // wait_for with a predicate returns true only once FStop is set; on timeout it returns false
      // and a round runs. The stop mutex is dropped before the round, so Close can set FStop
      // meanwhile.
      if (FStopWake.wait_for(stop, std::chrono::milliseconds(kUnlockIntervalMs), [this] { return FStop; })) return;
    }
    try {
      ReleaseIdleLocks();
    } catch (const std::exception& e) {
      // A lock file that cannot be written now is tried again on the next round.
      if (FEnv.PageManager != nullptr) FEnv.PageManager->Log(2, "Unlock thread: " + std::string(e.what()));
    }
  }
}

void TTdbCatalog::ReleaseIdleLocks() {
  // try_to_lock: while the session thread holds the slot list, this round is skipped rather than
  // waiting; the next comes kUnlockIntervalMs later.
  std::unique_lock<std::recursive_mutex> guard(FRelationListSync, std::try_to_lock);
  if (!guard.owns_lock()) return;
  for (std::size_t i = 1; i <= kMaxRelations; ++i)
    if (FSlots[i].Table) FSlots[i].Table->ReleaseIdleLocks();
}

// With an extension only that exact file counts; without one ".dat" wins over ".tdbt", so with
// both T.dat and T.tdbt present "T" resolves to T.dat. Empty means no file.
std::string TTdbCatalog::ResolveFile(const std::u16string& name) const {
  CheckTableName(name);
  if (!TableNameExtension(name).empty()) {
    std::string file = WideToUtf8(name);
    return FEnv.DataFs->FileExists(file) ? file : std::string();
  }
  for (const char16_t* ext : {u".dat", u".tdbt"}) {
    std::string file = WideToUtf8(name + ext);
    if (FEnv.DataFs->FileExists(file)) return file;
  }
  return {};
}

// The lowest matching slot wins. "Orders.tdbt" matches only a slot named Orders whose file ends in
// .tdbt; plain "Orders" matches the first slot named Orders. 0 is free to mean none because slots
// start at 1.
int TTdbCatalog::FindRltnIdx(const std::u16string& name) const {
  const std::u16string stem = StandardTableName(name);
  const std::u16string ext = TableNameExtension(name);
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  for (int i = 1; i <= kMaxRelations; ++i) {
    TTdbRelation* r = FSlots[static_cast<std::size_t>(i)].Relation();
    if (r == nullptr || !SameEngineName(r->GetName(), stem)) continue;
    if (!ext.empty() && !SameEngineName(TableNameExtension(Utf8ToWide(r->GetFileName())), ext)) continue;
    return i;
  }
  return 0;
}

// Only base tables: a slot holding an alias or hosted relation yields null here, as does any index
// outside 1 … 254.
TTdbBaseTable* TTdbCatalog::GetRelation(int rltnIdx) const {
  if (rltnIdx < 1 || rltnIdx > kMaxRelations) return nullptr;
  return FSlots[static_cast<std::size_t>(rltnIdx)].Table.get();
}

TTdbRelation* TTdbCatalog::GetAnyRelation(int rltnIdx) const {
  if (rltnIdx < 1 || rltnIdx > kMaxRelations) return nullptr;
  return FSlots[static_cast<std::size_t>(rltnIdx)].Relation();
}

// ReadOnly clears the table rights before SharedReadOnly is tested, so ReadOnly with
// SharedReadOnly turns kAllTableRights into tarSharedReadOnly; Exclusive and DeepFlush add their
// flag in any case.
std::uint32_t TTdbCatalog::AdjustRights(std::uint32_t rights) const {
  if (FOptions.ReadOnly) rights &= ~kAllTableRights;
  if (FOptions.Exclusive) rights |= tarExclusive;
  if (FOptions.SharedReadOnly && (rights & kAllTableRights) == 0) rights |= tarSharedReadOnly;
  if (FOptions.DeepFlush) rights |= tarSecureFlush;
  return rights;
}

// 0 when all 254 slots are taken.
int TTdbCatalog::FreeSlot() {
  for (int i = 1; i <= kMaxRelations; ++i)
    if (FSlots[static_cast<std::size_t>(i)].Relation() == nullptr) return i;
  return 0;
}

int TTdbCatalog::OpenTable(const std::u16string& name, const std::u16string& key,
                           std::uint32_t rights) {
  CheckTableName(name);
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  // An open table returns its slot as is; this call's key and rights are not applied and no use is
  // counted.
  if (int open = FindRltnIdx(name); open > 0) return open;
  int slot = FreeSlot();
  // When full, unused temporary relations close first, then any unused non-system ones; both calls
  // run, and sys_ tables stay.
  if (slot == 0 && CloseUnneededTables(true, false) + CloseUnneededTables(false, false) > 0)
    slot = FreeSlot();
  if (slot == 0) throw ETdbEngine(94);
  const std::string file = ResolveFile(name);
  if (file.empty()) throw ETdbEngine(37, {Arg(WideToUtf8(name))});
  // The table is opened and equipped before it enters the slot, so a throw here leaves the slot
  // empty.
  auto table = TTdbBaseTable::Open(FEnv, file, KeyOr(key), AdjustRights(rights));
  Equip(*table);
  Slot& s = FSlots[static_cast<std::size_t>(slot)];
  s.Table = std::move(table);
  s.Uses = 0;
  // A name whose standard form starts with '~' is marked temporary, so it is among the first
  // closed when slots run out.
  s.Temporary = !StandardTableName(name).empty() && StandardTableName(name).front() == u'~';
  return slot;
}

void TTdbCatalog::Equip(TTdbBaseTable& table) {
  table.SetParentLookup([this](const std::u16string& parent) -> TTdbBaseTable* {
    int idx = FindRltnIdx(parent);
    // A parent not yet open is opened with full rights; this may close unused tables to free a
    // slot.
    if (idx == 0) idx = OpenTable(parent, {}, kAllTableRights);
    return GetRelation(idx);
  });
  // Only tables open in the session are known: there is no central dictionary.
  table.SetChildLookup([this] {
    std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
    // The vector holds raw pointers into slots, valid only until those slots close.
    std::vector<TTdbBaseTable*> open;
    for (const Slot& s : FSlots)
      if (s.Table) open.push_back(s.Table.get());
    return open;
  });
  // Tables opened before a factory was set get no record rules here.
  if (FRulesFactory) table.SetRecordRulesFactory(FRulesFactory);
}

int TTdbCatalog::OpenVirtualRelation(int baseRltnIdx, const std::u16string& baseName) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  TTdbRelation* base = GetAnyRelation(baseRltnIdx);
  if (base == nullptr) throw ETdbEngine(88, {Arg(WideToUtf8(baseName))});
  const int slot = FreeSlot();
  if (slot == 0) throw ETdbEngine(94);
  Slot& s = FSlots[static_cast<std::size_t>(slot)];
  // The alias gets a name unused by open relations and files, and the base's use count rises so
  // the base cannot be closed while the alias lives.
  s.Alias = std::make_unique<TTdbVirtualRelation>(*base, CalcTemporaryTableName(baseName));
  s.Temporary = true;
  s.Uses = 0;
  AddUse(baseRltnIdx);
  return slot;
}

int TTdbCatalog::AddRelation(std::unique_ptr<TTdbRelation> relation) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  const int slot = FreeSlot();
  if (slot == 0) throw ETdbEngine(94);
  Slot& s = FSlots[static_cast<std::size_t>(slot)];
  // A hosted relation adds no use to any other slot.
  s.Other = std::move(relation);
  s.Temporary = true;
  s.Uses = 0;
  return slot;
}

void TTdbCatalog::AddUse(int rltnIdx) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  if (GetAnyRelation(rltnIdx) != nullptr) ++FSlots[static_cast<std::size_t>(rltnIdx)].Uses;
}

void TTdbCatalog::ReleaseUse(int rltnIdx) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  // Uses never goes below 0; releasing an unused or empty slot does nothing.
  if (GetAnyRelation(rltnIdx) != nullptr && FSlots[static_cast<std::size_t>(rltnIdx)].Uses > 0)
    --FSlots[static_cast<std::size_t>(rltnIdx)].Uses;
}

int TTdbCatalog::UseCount(int rltnIdx) const {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  return GetAnyRelation(rltnIdx) != nullptr ? FSlots[static_cast<std::size_t>(rltnIdx)].Uses : 0;
}

// Takes no lock itself; the shown callers hold FRelationListSync. The base pointer is saved before
// the alias is destroyed, then every slot holding that base gives back one use.
void TTdbCatalog::CloseSlot(int rltnIdx) {
  Slot& s = FSlots[static_cast<std::size_t>(rltnIdx)];
  FAdlModel.RemoveRelation(rltnIdx);
  if (s.Alias) {
    TTdbRelation* base = &s.Alias->Base();
    s.Alias.reset();
    for (int i = 1; i <= kMaxRelations; ++i)
      if (FSlots[static_cast<std::size_t>(i)].Relation() == base) ReleaseUse(i);
  }
  if (s.Table) {
    // The table leaves the slot before Close, so the slot is empty even if Close throws.
    std::unique_ptr<TTdbBaseTable> table = std::move(s.Table);
    table->Close();
  }
  s.Other.reset();
  s.Uses = 0;
  s.Temporary = false;
}

void TTdbCatalog::CloseRelation(int rltnIdx) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  // 88 for an empty slot, 175 while anything still uses the relation.
  if (GetAnyRelation(rltnIdx) == nullptr) throw ETdbEngine(88, {Arg(std::to_string(rltnIdx))});
  if (FSlots[static_cast<std::size_t>(rltnIdx)].Uses > 0)
    throw ETdbEngine(175, {Arg(WideToUtf8(GetAnyRelation(rltnIdx)->GetName()))});
  CloseSlot(rltnIdx);
}

int TTdbCatalog::CloseUnneededTables(bool temporaryOnly, bool includeSystemTables) {
  std::lock_guard<std::recursive_mutex> guard(FRelationListSync);
  int closed = 0;
  // Passes repeat because closing an alias frees a use of its base: with slot 2 the base of an
  // alias in slot 5, the first pass skips 2 and closes 5, the second closes 2, the third closes
  // nothing.
  for (bool again = true; again;) {
    again = false;
    for (int i = 1; i <= kMaxRelations; ++i) {
      Slot& s = FSlots[static_cast<std::size_t>(i)];
      TTdbRelation* r = s.Relation();
      if (r == nullptr || s.Uses > 0 || FAdlModel.Uses(i)) continue;
      if (temporaryOnly && !s.Temporary) continue;
      // The "sys_" prefix is matched ignoring case.
      if (!includeSystemTables && StartsWithIgnoreCase(r->GetName(), u"sys_")) continue;
      CloseSlot(i);
      ++closed;
      again = true;
    }
  }
  return closed;
}

// A name counts as taken when it is open or a .dat or .tdbt file of it exists. Otherwise a random
// decimal number is appended, e.g. "~Orders" becomes "~Orders" followed by digits, until a free
// name is drawn.
std::u16string TTdbCatalog::CalcTemporaryTableName(const std::u16string& base) const {
  auto inUse = [&](const std::u16string& name) {
    if (FindRltnIdx(name) != 0) return true;
    for (const char16_t* ext : {u".dat", u".tdbt"})
      if (FEnv.DataFs->FileExists(WideToUtf8(name + ext))) return true;
    return false;
  };
  if (!inUse(base)) return base;
  for (;;) {
    std::u16string name = base + Utf8ToWide(std::to_string(1 + platform::RandomBelow(2147483646u)));
    if (!inUse(name)) return name;
  }
}

// Directories are skipped; a table with both T.dat and T.tdbt is listed twice. FindFileClose runs
// only when FindFirstFile found something.
std::u16string TTdbCatalog::GetTableNames() {
  std::u16string names;
  TdwFindFileRec rec;
  if (!FEnv.DataFs->FindFirstFile("*", faAnyFile, rec)) return names;
  do {
    if ((rec.Attr & faDirectory) != 0) continue;
    std::u16string name = Utf8ToWide(rec.Name);
    std::u16string ext = TableNameExtension(name);
    if (!SameEngineName(ext, u".tdbt") && !SameEngineName(ext, u".dat")) continue;
    if (!names.empty()) names += u';';
    names += StandardTableName(name);
  } while (FEnv.DataFs->FindNextFile(rec));
  FEnv.DataFs->FindFileClose(rec);
  return names;
}

}  // namespace tdb
