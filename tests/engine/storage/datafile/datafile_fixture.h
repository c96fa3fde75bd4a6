#pragma once
// Set-up of the data file tests: a temporary directory with an operating-system file
// system, a page manager of the test's own, and a small table definition.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/fs/os_file_system.h"
#include "engine/storage/pages/page_manager.h"
#include "engine/storage/types/data_type.h"
#include "tests/support/temp_dir.h"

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
  toto::test::TempDir Dir;
  TdwOSFileSystem Fs{Dir.Path()};
  TTdbPageManager Pm;

  DataFileFixture() { Pm.RegisterClient(kSession, kDefaultClientCacheSizeKb); }

  std::unique_ptr<TTdbClientStorage> Client(const std::string& name) {
    auto c = std::make_unique<TTdbClientStorage>(Pm, nullptr, kSession, Fs);
    c->SetName(name);
    return c;
  }
  std::unique_ptr<TTdbHeapDataFile> File(const std::string& name) {
    return std::make_unique<TTdbHeapDataFile>(Client(name));
  }
  std::vector<std::uint8_t> FileBytes(const std::string& name) const {
    std::ifstream in(Dir.File(name), std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
  }
  bool Exists(const std::string& name) const { return std::ifstream(Dir.File(name)).good(); }
  void Poke(const std::string& name, std::int64_t pos, const std::vector<std::uint8_t>& bytes) const {
    std::fstream f(Dir.File(name), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(pos);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// A record of SmallTable.
struct SmallRecord {
  const TTdbTableDefs& Defs;
  std::vector<std::uint8_t> Bytes;
  explicit SmallRecord(const TTdbTableDefs& defs, std::int32_t recordSize)
      : Defs(defs), Bytes(static_cast<std::size_t>(recordSize), 0) {}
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
