#pragma once
// Set-up of the relation tests: a temporary directory as data and lock file system, a
// page manager of the test's own, and the table "Probe":
//   Nr RecordId, Code Integer (primary key), Name String(20) (unique), Wert Integer
//   indexes: sys_Primary (Code), sys_Unique1 (Name), Index_Wert (-Wert, Name:3)
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/relation/base_table.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

namespace tdb::test {

constexpr int kSession = 1;

inline TTdbTableDefinition ProbeDefinition(const std::u16string& name = u"Probe") {
  TTdbTableDefinition def;
  def.Name = name;
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Nr", GetDataType(ctRecordId, false, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Code", GetDataType(ctInteger, true, 6)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, "", 20)));
  def.Defs.ColumnDefs.push_back(NewColumnDef(u"Wert", GetDataType(ctInteger, true, 6)));
  def.Defs.KeyDefs.push_back({true, u"", u"Code"});
  def.Defs.KeyDefs.push_back({false, u"", u"Name"});
  def.Indexes.push_back({u"Index_Wert", u"-Wert, Name:3", false});
  def.Defs.Capacity = 10000;
  return def;
}

// The environment of this process's session on a directory of tables; with a lock
// file system the tables are shared with other processes.
inline void BindEnvironment(TTdbTableEnvironment& env, TTdbPageManager& pm, TdwFileSystem& dataFs,
                            TdwFileSystem* lockFs, TTdbRelationSettings& settings) {
  pm.RegisterClient(kSession, kDefaultClientCacheSizeKb);
  env.PageManager = &pm;
  env.DataFs = &dataFs;
  env.LockFs = lockFs;
  env.SessionHdl = kSession;
  env.Settings = &settings;
}

// The environment of a second opener of an existing shared directory (lock files
// beside the tables), as another process has it.
struct SharedEnvironment {
  TdwOSFileSystem Fs;
  TTdbPageManager Pm;
  TTdbRelationSettings Settings;
  TTdbTableEnvironment Env;
  explicit SharedEnvironment(const std::string& dir) : Fs(dir) { BindEnvironment(Env, Pm, Fs, &Fs, Settings); }
};

struct RelationFixture {
  toto::test::TempDir Dir;
  TdwOSFileSystem Fs{Dir.Path()};
  TTdbPageManager Pm;
  TTdbRelationSettings Settings;
  TTdbTableEnvironment Env;

  explicit RelationFixture(bool shared = false) {
    BindEnvironment(Env, Pm, Fs, shared ? &Fs : nullptr, Settings);
  }

  std::unique_ptr<TTdbBaseTable> MakeProbe(const std::u16string& password = u"") {
    TTdbTableDefinition def = ProbeDefinition();
    TTdbBaseTable::Create(Env, def, password.empty() ? emNone : emBlowfish, password);
    return TTdbBaseTable::Open(Env, "Probe.tdbt", password, kAllTableRights);
  }

  std::vector<std::uint8_t> FileBytes(const std::string& name) const {
    std::ifstream in(Dir.File(name), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  }
  // Every file of a table, flushed first.
  std::vector<std::vector<std::uint8_t>> Snapshot(TTdbBaseTable& t) {
    t.Flush();
    std::vector<std::vector<std::uint8_t>> all;
    for (const std::string& n : t.FileNames()) all.push_back(FileBytes(n));
    return all;
  }
};

// A Probe record.
struct ProbeRow {
  std::int32_t Code = 0;
  std::string Name;
  std::int32_t Wert = 0;
  bool operator==(const ProbeRow&) const = default;
};

inline void Put(const TTdbRelation& t, std::vector<std::uint8_t>& rec, const ProbeRow& row) {
  const auto& c = t.GetDefs().ColumnDefs;
  c[1]->DataType->SetInteger(c[1]->Field(rec.data()), row.Code);
  c[2]->DataType->SetAnsiString(c[2]->Field(rec.data()), row.Name);
  c[3]->DataType->SetInteger(c[3]->Field(rec.data()), row.Wert);
}

inline ProbeRow Get(const TTdbRelation& t, const std::vector<std::uint8_t>& rec) {
  const auto& c = t.GetDefs().ColumnDefs;
  return {static_cast<std::int32_t>(c[1]->DataType->GetInteger(c[1]->Field(rec.data()))),
          c[2]->DataType->GetAnsiString(c[2]->Field(rec.data())),
          static_cast<std::int32_t>(c[3]->DataType->GetInteger(c[3]->Field(rec.data())))};
}

inline std::int32_t Append(TTdbRelation& t, const ProbeRow& row) {
  std::vector<std::uint8_t> rec(static_cast<std::size_t>(t.GetRecordSize()));
  t.InitRecord(rec.data());
  Put(t, rec, row);
  return t.AppendRecord(rec.data());
}

inline std::int16_t ErrorCodeOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ETdbEngine& e) {
    return e.ErrorCode();
  }
  return 0;
}

}  // namespace tdb::test
