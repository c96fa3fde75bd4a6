// TTdbDatabase: properties, connect and disconnect, the process-wide list of databases
// and the automatic databases datasets create for themselves.
#include "engine/access/dataset/tdb_database.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/access/dataset/name_list.h"
#include "engine/access/dataset/tdb_dataset.h"
#include "engine/access/errors/access_exceptions.h"
#include "engine/access/errors/dataset_errors.h"
#include "engine/access/errors/dataset_messages.h"
#include "engine/access/session/api.h"
#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

// Every TTdbDatabase of the process, and the automatic ones it owns. Re-entrant: a
// dataset opened from inside a connect handler looks its database up again.
struct TDatabaseList {
  // Recursive because ForDataSet constructs an automatic database while holding the lock, and the
  // constructor locks it again.
  std::recursive_mutex Sync;
  // Not owning: each constructor adds itself and each destructor removes itself.
  std::vector<TTdbDatabase*> All;
  // Owns only the automatic databases; each is also in All through its constructor.
  std::vector<std::unique_ptr<TTdbDatabase>> Automatic;
  TTdbPasswordEvent PasswordHandler;
};

// Never freed: at exit, databases still listed would otherwise close their sessions
// after the session list (made later, so destroyed earlier) is gone. The session list
// closes the sessions that are still open when the process ends.
TDatabaseList& List() {
  static TDatabaseList& list = *new TDatabaseList;
  return list;
}

// Example: "data/" and "data//" both become "data", so a folder written with or without a trailing
// separator names one database.
std::string WithoutTrailingSeparator(std::string name) {
  while (!name.empty() && (name.back() == '\\' || name.back() == '/')) name.pop_back();
  return name;
}

// Contexts of the database component's own engine calls.
constexpr const char kEstablishingSession[] = "Establishing session \"%s\"";
constexpr const char kSettingTableProperties[] = "Setting table properties";
constexpr const char kCannotCreateWhileOpen[] = "Cannot create the database while it is open";

// The session's last engine error (empty without one).
TTdbLastError LastErrorOf(int session) {
  // Session 0 gives an empty error; so do a failed lookup and code 0.
  TTdbLastError last;
  std::int16_t code = 0;
  std::string message;
  if (session != 0 && TdbGetLastError(session, code, message) == 0 && code != 0)
    last.Record(ETdbEngine(code, message, true));
  return last;
}

// The number n of a database name "<base>_<n>" (case-insensitive), else -1.
long long AutoNameNumber(const std::string& name, const std::string& base) {
  // Example: with base "db", "db_12" gives 12, while "db_", "db12" and "db_1a" give -1.
  if (name.size() <= base.size() + 1 || !SameFieldName(name.substr(0, base.size()), base) || name[base.size()] != '_')
    return -1;
  long long n = 0;
  for (std::size_t i = base.size() + 1; i < name.size(); ++i) {
    // Counting stops once n passes 100000000, which keeps n * 10 far from overflow; such a name
    // counts as unnumbered.
    if (name[i] < '0' || name[i] > '9' || n > 100000000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

}  // namespace

// The database is listed before anything else, so other databases' UniqueName and ForDataSet see
// it at once.
TTdbDatabase::TTdbDatabase(std::string name) : Name(std::move(name)), FDatabaseName(Name) {
  std::lock_guard<std::recursive_mutex> lock(List().Sync);
  List().All.push_back(this);
}

TTdbDatabase::~TTdbDatabase() {
  if (Connected()) {
    // Nothing above can take an exception from a destructor; the session is gone
    // afterwards in any case.
    try {
      Disconnect();
    } catch (const EDatabaseError&) {
    }
  }
  std::lock_guard<std::recursive_mutex> lock(List().Sync);
  auto& all = List().All;
  all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TTdbDatabase::CheckDisconnected(const char* message) const {
  if (Connected()) throw EDatabaseError(message);
}

void TTdbDatabase::SetDatabaseName(const std::string& name) {
  CheckDisconnected(dataset_message::kCannotChangeDatabaseName);
  // Separators are stripped before the number is appended: "dir/" becomes "dir_0", not "dir/_0".
  FDatabaseName = FAutoDatabaseName ? UniqueName(WithoutTrailingSeparator(name)) : WithoutTrailingSeparator(name);
}

void TTdbDatabase::SetAutoDatabaseName(bool value) {
  if (value == FAutoDatabaseName) return;
  if (value) {
    CheckDisconnected(dataset_message::kCannotChangeDatabaseName);
    // Renames from the current name. Switching the option off keeps the numbered name.
    FDatabaseName = UniqueName(FDatabaseName);
  }
  FAutoDatabaseName = value;
}

// "<base>_<n>" with n one higher than the highest number of the other databases named
// so, 0 when there is none.
std::string TTdbDatabase::UniqueName(const std::string& base) const {
  // Example: others named "x_0" and "x_3" give "x_4"; "x" and "x_a" count as -1 and change
  // nothing.
  long long highest = -1;
  std::lock_guard<std::recursive_mutex> lock(List().Sync);
  for (const TTdbDatabase* other : List().All)
    if (other != this) highest = std::max(highest, AutoNameNumber(other->FDatabaseName, base));
  return base + "_" + std::to_string(highest + 1);
}

void TTdbDatabase::SetLocation(const std::string& location) {
  CheckDisconnected(dataset_message::kCannotChangeLocation);
  FLocation = location;
}

void TTdbDatabase::SetPrivateDir(const std::string& dir) {
  CheckDisconnected("Cannot change private directory while database is open");
  FPrivateDir = dir;
}

void TTdbDatabase::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) Connect();
  else Disconnect();
}

void TTdbDatabase::SetDatabaseType(TTdbDatabaseType type) {
  // Close does nothing when disconnected, so the type changes silently then.
  Close();
  FDatabaseType = type;
}

void TTdbDatabase::SetExclusive(bool value) {
  if (value == FExclusive) return;
  Close();
  FExclusive = value;
}

void TTdbDatabase::SetReadOnly(bool value) {
  Close();  // also when unchanged
  FReadOnly = value;
}

void TTdbDatabase::SetSharedReadOnly(bool value) {
  if (value == FSharedReadOnly) return;
  Close();
  FSharedReadOnly = value;
}

void TTdbDatabase::SetIndexPageSize(int size) {
  FIndexPageSize = size;
  if (Connected()) ApplySessionSettings();
}

void TTdbDatabase::SetBlobBlockSize(int size) {
  FBlobBlockSize = size;
  if (Connected()) ApplySessionSettings();
}

void TTdbDatabase::SetCaseSensitive(bool value) {
  FCaseSensitive = value;
  if (Connected()) ApplySessionSettings();
}

void TTdbDatabase::SetAutoCreateIndexes(bool value) {
  FAutoCreateIndexes = value;
  if (Connected()) ApplySessionSettings();
}

// Sends all five settings together every time, so changing one resends the rest. LockTimeoutMs is
// a plain field and reaches the session only here.
void TTdbDatabase::ApplySessionSettings() {
  TdbSessionSettings settings;
  settings.CaseSensitive = FCaseSensitive;
  settings.AutoCreateIndexes = FAutoCreateIndexes;
  settings.LockTimeoutMs = LockTimeoutMs;
  settings.IndexPageSize = FIndexPageSize;
  settings.BlobBlockSize = FBlobBlockSize;
  if (TdbResult rc = TdbSessionSetSettings(FSession, settings); rc < 0)
    RaiseApiError(FormatMessage(dataset_context::kConnectingToDatabase, {Arg(FDatabaseName)}), rc);
}

TTdbLastError TTdbDatabase::LastError() const { return LastErrorOf(FSession); }

void TTdbDatabase::RaiseApiError(const std::string& context, int apiCode) const {
  RaiseDatasetError(LastError(), context, static_cast<std::int16_t>(apiCode));
}

// Order: duplicate check under the lock, then BeforeConnect, session, settings, open, type, table
// defs and AfterConnect outside it. Any failure once the session exists deletes it and resets
// FSession to 0, so Connected stays false.
void TTdbDatabase::Connect() {
  {
    std::lock_guard<std::recursive_mutex> lock(List().Sync);
    for (TTdbDatabase* other : List().All)
      if (other != this && other->Connected() && SameFieldName(other->FDatabaseName, FDatabaseName))
        throw EDatabaseError(FormatMessage(dataset_message::kDuplicateDatabaseName, {Arg(FDatabaseName)}));
  }
  if (BeforeConnect) BeforeConnect(*this);
  int session = 0;
  if (TdbResult rc = TdbSessionCreate(session); rc < 0)
    RaiseApiError(FormatMessage(dataset_context::kConnectingToDatabase, {Arg(FDatabaseName)}), rc);
  // FSession must be set first, because ApplySessionSettings and LastError read it.
  FSession = session;
  std::uint32_t flags = (FReadOnly ? kTdbOpenReadOnly : 0) | (FExclusive ? kTdbOpenExclusive : 0) |
                        (FlushMode == tfmSecure ? kTdbOpenSecureFlush : 0) |
                        (FSharedReadOnly ? kTdbOpenSharedReadOnly : 0);
  std::uint32_t opened = flags;
  // The last error is read before the session is deleted; LastError goes through FSession and
  // would find nothing afterwards.
  auto fail = [&](const char* contextTemplate, TdbResult rc) {
    const std::string context = FormatMessage(contextTemplate, {Arg(FLocation)});
    const TTdbLastError last = LastError();
    TdbSessionDelete(FSession);
    FSession = 0;
    RaiseDatasetError(last, context, rc);
  };
  // RaiseApiError has already read the error here, so only the session cleanup remains.
  try {
    ApplySessionSettings();
  } catch (const EDatabaseError&) {
    TdbSessionDelete(FSession);
    FSession = 0;
    throw;
  }
  if (TdbResult rc = TdbDatabaseOpen(FSession, FLocation, flags, AnsiToWide(Password), CacheSize, &opened); rc < 0)
    fail(dataset_context::kOpeningDatabase, rc);
  // A read-only medium was opened read-only and exclusive.
  if ((opened & kTdbOpenReadOnly) != 0) FReadOnly = true;
  if ((opened & kTdbOpenExclusive) != 0) FExclusive = true;
  int type = 0;
  if (TdbResult rc = TdbDatabaseGetType(FSession, type); rc < 0) {
    TdbDatabaseClose(FSession);
    fail(dataset_context::kOpeningDatabase, rc);
  }
  // Only type code 1 maps to dbtSingleFile; every other value maps to dbtDirectory.
  FDatabaseType = type == 1 ? dbtSingleFile : dbtDirectory;
  // Table defs are applied before AfterConnect, so the handler sees those tables configured.
  ApplyTableDefs();
  if (AfterConnect) AfterConnect(*this);
}

// Opens every table of TableDefs and sets its edit locks; the relations stay open in
// the session, so the datasets that open these tables use them with that setting. A
// failure leaves the database disconnected.
void TTdbDatabase::ApplyTableDefs() {
  for (const TTdbBaseTableDef& def : TableDefs) {
    int relation = 0;
    TdbResult rc = TdbRelationOpen(FSession, AnsiToWide(def.TableName), u"", kTdbAllRights, relation);
    if (rc >= 0) rc = TdbRelationSetUseEditLocks(relation, def.UseEditLocks);
    if (rc >= 0) continue;
    const TTdbLastError last = LastError();
    TdbDatabaseClose(FSession);
    TdbSessionDelete(FSession);
    FSession = 0;
    RaiseDatasetError(last, kSettingTableProperties, rc);
  }
}

void TTdbDatabase::Disconnect() {
  if (BeforeDisconnect) BeforeDisconnect(*this);
  // Keeps UnregisterDataSet from freeing an automatic database, and so destroying this object,
  // while this loop still runs.
  FDisconnecting = true;
  // Datasets close last first; each unregisters itself.
  while (!FDataSets.empty()) {
    TTdbDataSet* ds = FDataSets.back();
    ds->Close();
    // Pops only when Close left the dataset listed, so such a dataset cannot keep the loop going
    // forever.
    if (!FDataSets.empty() && FDataSets.back() == ds) FDataSets.pop_back();
  }
  FDisconnecting = false;
  // FSession goes to 0 before the engine calls, so Connected is already false during them and in
  // AfterDisconnect.
  const int session = FSession;
  FSession = 0;
  TdbDatabaseClose(session);
  TdbSessionDelete(session);
  if (AfterDisconnect) AfterDisconnect(*this);
}

void TTdbDatabase::RefreshDataSets() {
  if (!Connected()) throw EDatabaseError(dataset_message::kDatabaseDisconnected);
  bool changed = false;
  if (TdbResult rc = TdbDatabaseRefresh(FSession, changed); rc < 0)
    RaiseApiError(dataset_context::kFetchingRecords, rc);
  // Iterates a copy so that changes to FDataSets during a refresh cannot invalidate the loop.
  // Datasets not in dsBrowse are left alone.
  for (TTdbDataSet* ds : std::vector<TTdbDataSet*>(FDataSets))
    if (ds->State() == dsBrowse) ds->RefreshIfChanged();
}

std::vector<std::string> TTdbDatabase::GetTableNames() {
  // Only a call that had to connect disconnects again, on failure as well as on success.
  const bool wasConnected = Connected();
  Open();
  std::u16string names;
  if (TdbResult rc = TdbDatabaseGetTableNames(FSession, names); rc < 0) {
    try {
      RaiseApiError(dataset_context::kRetrievingTableInfo, rc);
    } catch (...) {
      if (!wasConnected) Close();
      throw;
    }
  }
  if (!wasConnected) Close();
  return SplitNames(WideToAnsi(names));
}

void TTdbDatabase::CloseCachedTables() {
  if (!Connected()) throw EDatabaseError(dataset_message::kDatabaseDisconnected);
  if (TdbResult rc = TdbDatabaseCloseUnusedTables(FSession); rc < 0)
    RaiseApiError(dataset_context::kClosingTables, rc);
}

// Works with a short-lived session of its own, not FSession. Its last error is read before the
// session is deleted, and only then raised.
void TTdbDatabase::CreateDatabase() {
  CheckDisconnected(kCannotCreateWhileOpen);
  int session = 0;
  if (TdbResult rc = TdbSessionCreate(session); rc < 0)
    RaiseDatasetError(TTdbLastError(), FormatMessage(kEstablishingSession, {Arg(FLocation)}), rc);
  const TdbResult rc = TdbDatabaseCreate(session, FLocation, FDatabaseType == dbtSingleFile);
  const TTdbLastError last = rc < 0 ? LastErrorOf(session) : TTdbLastError();
  TdbSessionDelete(session);
  if (rc < 0) RaiseDatasetError(last, FormatMessage(dataset_context::kCreatingDatabase, {Arg(FLocation)}), rc);
}

bool TTdbDatabase::AskPassword(const std::string& tableName, std::string& password) {
  // The database's own handler wins. The process-wide one is copied under the lock and called
  // outside it.
  TTdbPasswordEvent handler = OnPassword;
  if (!handler) {
    std::lock_guard<std::recursive_mutex> lock(List().Sync);
    handler = List().PasswordHandler;
  }
  // Without any handler the answer is false: give up.
  if (!handler) return false;
  bool retry = false;
  handler(*this, tableName, password, retry);
  return retry;
}

void TTdbDatabase::SetPasswordHandler(TTdbPasswordEvent handler) {
  std::lock_guard<std::recursive_mutex> lock(List().Sync);
  List().PasswordHandler = std::move(handler);
}

TTdbDatabase& TTdbDatabase::ForDataSet(const std::string& databaseName) {
  // Example: "data/" finds a database named "data".
  const std::string name = WithoutTrailingSeparator(databaseName);
  TTdbDatabase* found = nullptr;
  {
    std::lock_guard<std::recursive_mutex> lock(List().Sync);
    for (TTdbDatabase* db : List().All) {
      if (!SameFieldName(db->FDatabaseName, name)) continue;
      // Several components of one name raise even when one of them is connected.
      if (found != nullptr)
        throw EDatabaseError(FormatMessage(dataset_message::kDatabaseNameNotUnique, {Arg(name)}));
      found = db;
    }
    if (found == nullptr) {
      auto db = std::make_unique<TTdbDatabase>(name);
      // The given name doubles as the location, so a dataset can name a database path directly.
      db->FLocation = name;
      db->FAutomatic = true;
      found = db.get();
      List().Automatic.push_back(std::move(db));
    }
  }
  if (!found->Connected()) {
    try {
      found->Open();
    } catch (const EDatabaseError&) {
      // A failed automatic database without datasets is freed, so the next call starts again with
      // a new one.
      if (found->FAutomatic && found->FDataSets.empty()) FreeAutomatic(found);
      throw;
    }
  }
  return *found;
}

void TTdbDatabase::FreeAutomatic(TTdbDatabase* db) {
  std::unique_ptr<TTdbDatabase> owned;
  {
    std::lock_guard<std::recursive_mutex> lock(List().Sync);
    auto& autos = List().Automatic;
    auto it = std::find_if(autos.begin(), autos.end(), [&](const auto& p) { return p.get() == db; });
    // A database not in Automatic is never deleted here.
    if (it == autos.end()) return;
    owned = std::move(*it);
    autos.erase(it);
  }
  // Destroyed outside the list's lock: the destructor takes it again.
}

void TTdbDatabase::RegisterDataSet(TTdbDataSet* dataSet) {
  // Registering twice keeps a single entry.
  if (std::find(FDataSets.begin(), FDataSets.end(), dataSet) == FDataSets.end()) FDataSets.push_back(dataSet);
}

void TTdbDatabase::UnregisterDataSet(TTdbDataSet* dataSet) {
  FDataSets.erase(std::remove(FDataSets.begin(), FDataSets.end(), dataSet), FDataSets.end());
  // The last dataset leaving an automatic database deletes this object; nothing may use its
  // members after this call.
  if (FAutomatic && FDataSets.empty() && !FDisconnecting) FreeAutomatic(this);
}

}  // namespace tdb
