#pragma once
// TTdbDatabase: one connection to one database. Datasets name it by DatabaseName
// (case-insensitive); a dataset whose name matches no component gets an automatic
// database whose Location is that name, freed when its last dataset closes.
//
// Connect: no other connected database of the same name ("Duplicate database name"),
// a session for Location, the session settings, the database opened with the flags
// ReadOnly, Exclusive, secure flush and SharedReadOnly; a read-only medium is opened
// read-only and exclusive and then shows ReadOnly and Exclusive True; last, every table
// of TableDefs is opened and gets its UseEditLocks. Disconnect closes every registered
// dataset (last first), then the database and the session.
//
//   TTdbDatabase db("Toto");
//   db.SetLocation("/data/Vozudedev_Ider.ozer");
//   db.SetConnected(true);
//   TTdbTable table;
//   table.SetDatabaseName("Toto");
//   table.SetTableName("Wahl");
//   table.Open();
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/access/errors/last_error.h"

namespace tdb {

class TTdbDataSet;

// The session's header declares an enumeration of the same name for its own use; the
// component's lives in an inline namespace so that both headers compile on their own.
inline namespace components {
enum TTdbDatabaseType { dbtDirectory, dbtSingleFile };
}
enum TTdbFlushMode { tfmDefault, tfmSecure, tfmFast };

// A table the database opens and configures at every connect.
struct TTdbBaseTableDef {
  std::string TableName;     // as a dataset names it (Windows-1252)
  bool UseEditLocks = true;  // false: editing a record takes no record lock
};
using TTdbBaseTableDefs = std::vector<TTdbBaseTableDef>;

class TTdbDatabase;
// Asked for a table password after "Wrong password": set `password` and `retry` to try
// again; leaving `retry` false gives up.
using TTdbPasswordEvent = std::function<void(TTdbDatabase& sender, const std::string& tableName,
                                             std::string& password, bool& retry)>;

class TTdbDatabase {
 public:
  using TNotifyEvent = std::function<void(TTdbDatabase&)>;

  // DatabaseName defaults to the component name.
  explicit TTdbDatabase(std::string name = "");
  ~TTdbDatabase();
  TTdbDatabase(const TTdbDatabase&) = delete;
  TTdbDatabase& operator=(const TTdbDatabase&) = delete;

  std::string Name;  // component name

  const std::string& DatabaseName() const { return FDatabaseName; }
  // "Cannot change the database name when connected". With AutoDatabaseName the name
  // given is made unique (below).
  void SetDatabaseName(const std::string& name);
  // While on, DatabaseName is made unique as "%s_%d": the name given and a number one
  // higher than the highest such number the other databases of that name carry (0 when
  // none does). Switching it on renames the database at once (only while disconnected).
  bool AutoDatabaseName() const { return FAutoDatabaseName; }
  void SetAutoDatabaseName(bool value);
  const std::string& Location() const { return FLocation; }
  // "Cannot change location while database is open".
  void SetLocation(const std::string& location);
  const std::string& PrivateDir() const { return FPrivateDir; }
  void SetPrivateDir(const std::string& dir);

  bool Connected() const { return FSession != 0; }
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // These disconnect a connected database first (ReadOnly even when unchanged).
  TTdbDatabaseType DatabaseType() const { return FDatabaseType; }
  void SetDatabaseType(TTdbDatabaseType type);
  bool Exclusive() const { return FExclusive; }
  void SetExclusive(bool value);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool value);
  bool SharedReadOnly() const { return FSharedReadOnly; }
  void SetSharedReadOnly(bool value);

  TTdbFlushMode FlushMode = tfmDefault;
  // Handed to the session at once when connected.
  int IndexPageSize() const { return FIndexPageSize; }
  void SetIndexPageSize(int size);
  int BlobBlockSize() const { return FBlobBlockSize; }
  void SetBlobBlockSize(int size);
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool value);
  bool AutoCreateIndexes() const { return FAutoCreateIndexes; }
  void SetAutoCreateIndexes(bool value);
  bool CaretSwitch = false;  // only for remote sessions

  std::string Password;  // database key (Windows-1252)
  int CacheSize = 40960;
  std::uint32_t LockTimeoutMs = 20000;

  TTdbPasswordEvent OnPassword;
  // Tables opened at every connect, each with its UseEditLocks applied; a failure fails
  // the connect ("Setting table properties").
  TTdbBaseTableDefs TableDefs;
  TNotifyEvent BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;

  // Refreshes every browsing dataset after changes by others; "Cannot perform this
  // action on a disconnected database" when not connected.
  void RefreshDataSets();
  // Names of the database's tables; connects for the call when needed.
  std::vector<std::string> GetTableNames();
  // Closes the session's tables that no dataset uses; fails when disconnected.
  void CloseCachedTables();
  // Makes an empty database at Location, only while disconnected: a new container
  // (".tdbd" appended without extension) when DatabaseType is dbtSingleFile, else a
  // directory. An existing container file fails. Contexts of failures: "Establishing
  // session "%s"" and "Creating database "%s"" with the location.
  void CreateDatabase();

  // The session handle (0 when disconnected) and the registered datasets.
  int SessionHandle() const { return FSession; }
  const std::vector<TTdbDataSet*>& DataSets() const { return FDataSets; }
  // Whether a dataset created this database for itself.
  bool IsAutomatic() const { return FAutomatic; }

  // The session's last engine error (empty when disconnected or when there is none).
  // Read it right after the failed call: the next handle call clears it.
  TTdbLastError LastError() const;
  // For the dataset layer: raises the exception for a failed handle call of this
  // session (context, API code and the session's last engine error).
  [[noreturn]] void RaiseApiError(const std::string& context, int apiCode) const;
  // Asks OnPassword (or the process-wide handler) for a table password.
  bool AskPassword(const std::string& tableName, std::string& password);

  // The database a dataset uses: the one component of that name ("Database name "%s"
  // is not unique" for several), else a new automatic one; connected on return.
  static TTdbDatabase& ForDataSet(const std::string& databaseName);
  // A process-wide password handler for databases without OnPassword.
  static void SetPasswordHandler(TTdbPasswordEvent handler);

 private:
  friend class TTdbDataSet;
  void RegisterDataSet(TTdbDataSet* dataSet);
  void UnregisterDataSet(TTdbDataSet* dataSet);
  void Connect();
  void Disconnect();
  void ApplySessionSettings();
  void ApplyTableDefs();
  std::string UniqueName(const std::string& base) const;
  void CheckDisconnected(const char* message) const;
  static void FreeAutomatic(TTdbDatabase* db);

  std::string FDatabaseName;
  std::string FLocation;
  std::string FPrivateDir;
  TTdbDatabaseType FDatabaseType = dbtDirectory;
  bool FExclusive = false;
  bool FReadOnly = false;
  bool FSharedReadOnly = false;
  int FIndexPageSize = 4096;
  int FBlobBlockSize = 512;
  bool FCaseSensitive = false;
  bool FAutoCreateIndexes = true;
  bool FAutoDatabaseName = false;
  bool FAutomatic = false;
  bool FDisconnecting = false;
  int FSession = 0;
  std::vector<TTdbDataSet*> FDataSets;
};

}  // namespace tdb
