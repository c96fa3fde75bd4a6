/*
 * Gives every data-file test its own file system and page manager: the constructor registers
 * session kSession with the manager, and each Client call wraps a new TTdbClientStorage over that
 * manager and file system, named for the file, while File puts a heap data file on such a client.
 * FileBytes, Exists and Poke read, test and patch files through the test file system, so tests can
 * inspect or damage a file between closing and reopening it. SmallTable and SmallRecord build and
 * fill a three-column table.
 */
#pragma once
// Set-up of the data file tests: a file system (the operating system's or the
// container, see tests/support/file_systems.h), a page manager of the test's own, and
// a small table definition.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/file_systems.h"

namespace tdb::test {

constexpr int kSession = 1;

// ID RecordId, Name String(20) nullable, Wert Integer nullable.
inline TTdbTableDefs SmallTable() {
  TTdbTableDefs defs;
  defs.ColumnDefs.push_back(NewColumnDef(u"ID", GetDataType(ctRecordId, false, 6)));
  defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, "", 20)));
  defs.ColumnDefs.push_back(NewColumnDef(u"Wert", GetDataType(ctInteger, true, 6)));
  defs.Capacity = 1000;
  return defs;
}

struct DataFileFixture {
  toto::test::TestFileSystem Files;
  // Fs is taken from Files, so Files must stay declared before it; members are set up in
  // declaration order.
  TdwFileSystem& Fs = Files.Fs();
  TTdbPageManager Pm;

  // The session is registered before any Client can use it.
  DataFileFixture() { Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb); }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, nullptr, kSession, Fs);
    c->SetName(name);
    return c;
  }
  std::unique_ptr<TTdbHeapDataFile> File(const std::string& name) {
    return std::make_unique<TTdbHeapDataFile>(Client(name));
  }
  std::vector<std::uint8_t> FileBytes(const std::string& name) { return Files.Bytes(name); }
  bool Exists(const std::string& name) { return Files.Exists(name); }
  void Poke(const std::string& name, std::int64_t pos, const std::vector<std::uint8_t>& bytes) {
    Files.Poke(name, pos, bytes);
  }
};

// A record of SmallTable.
struct SmallRecord {
  // Only a reference: the definitions must outlive the record.
  const TTdbTableDefs& Defs;
  std::vector<std::uint8_t> Bytes;
  explicit SmallRecord(const TTdbTableDefs& defs, std::int32_t recordSize)
      : Defs(defs), Bytes(static_cast<std::size_t>(recordSize), 0) {}
  // Writes id, name and value through each column's own type at its field offset, in SmallTable's
  // column order, and returns itself for chaining.
  SmallRecord& Set(std::int64_t id, const std::string& name, std::int64_t value) {
    Defs.ColumnDefs[0]->DataType->SetInteger(Defs.ColumnDefs[0]->Field(Bytes.data()), id);
    Defs.ColumnDefs[1]->DataType->SetAnsiString(Defs.ColumnDefs[1]->Field(Bytes.data()), name);
    Defs.ColumnDefs[2]->DataType->SetInteger(Defs.ColumnDefs[2]->Field(Bytes.data()), value);
    return *this;
  }
  std::int64_t Id() const { return Defs.ColumnDefs[0]->DataType->GetInteger(Defs.ColumnDefs[0]->Field(Bytes.data())); }
  std::string Name() const {
    return Defs.ColumnDefs[1]->DataType->GetAnsiString(Defs.ColumnDefs[1]->Field(Bytes.data()));
  }
};

}  // namespace tdb::test
