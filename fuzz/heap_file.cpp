// Opens arbitrary bytes as a table's data file inside a container and reads every
// record and every value in it; then undoes and invalidates and reads again.
#include "engine/storage/crypto/cryptor.h"
#include "engine/storage/datafile/data_file_factory.h"
#include "engine/storage/datafile/heap_data_file.h"
#include "engine/storage/types/data_type.h"
#include "fuzz/stored_file_fuzz.h"

namespace {

using namespace tdb;

// Walks the record chain from first to last, converting every column value to text, then walks it
// back from the last; a record number of zero or below ends a walk, and a negative read result
// ends the whole pass.
void ReadAll(TTdbDataFile& file, const TTdbTableDefs& defs) {
  // One buffer of the file's record size is reused for every record.
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.GetRecordSize()));
  for (std::int32_t r = file.GetFirstRecordNo(); r > 0; r = file.GetNextRecordNo(r)) {
    if (file.ReadRecord(r, record.data()) < 0) return;
    for (const auto& column : defs.ColumnDefs) {
      // An engine error on one value is swallowed so the remaining columns of the record are still
      // converted.
      try {
        (void)column->DataType->ConvertToString(column->Field(record.data()));
      } catch (const ETdbEngine&) {
        // A value the type does not accept: the engine's own error.
      }
    }
  }
  for (std::int32_t r = file.GetLastRecordNo(); r > 0; r = file.GetPrevRecordNo(r))
    if (file.ReadRecord(r, record.data()) < 0) return;
}

// Builds a heap file of four columns and forty records in the harness's container and returns its
// name for the seed writer.
std::vector<std::string> MakeSeeds(fuzzstore::Harness& h) {
  TTdbTableDefs defs;
  defs.ColumnDefs.push_back(NewColumnDef(u"ID", GetDataType(ctRecordId, false, 6)));
  defs.ColumnDefs.push_back(NewColumnDef(u"Name", GetStringType(ctString, true, 6, "", 20)));
  defs.ColumnDefs.push_back(NewColumnDef(u"Wert", GetDataType(ctInteger, true, 6)));
  defs.ColumnDefs.push_back(NewColumnDef(u"Anzahl", GetDataType(ctSmallInt, true, 6)));
  defs.Capacity = 1000;
  TTdbHeapDataFile file(h.Client("seed.tdbt"));
  TdwCryptor cryptor;
  // A nonzero result from NewFile yields no seeds.
  if (file.NewFile(6, cryptor, defs) != 0) return {};
  std::vector<std::uint8_t> record(static_cast<std::size_t>(file.GetRecordSize()));
  for (int i = 1; i <= 40; ++i) {
    // Each record gets a fresh id from the file; row 3, for example, stores "Zeile 3", 3000 and 3.
    defs.ColumnDefs[0]->DataType->SetInteger(defs.ColumnDefs[0]->Field(record.data()), file.ObtainNewRecordId());
    defs.ColumnDefs[1]->DataType->SetAnsiString(defs.ColumnDefs[1]->Field(record.data()), "Zeile " + std::to_string(i));
    defs.ColumnDefs[2]->DataType->SetInteger(defs.ColumnDefs[2]->Field(record.data()), i * 1000);
    defs.ColumnDefs[3]->DataType->SetInteger(defs.ColumnDefs[3]->Field(record.data()), i);
    file.InsertRecord(record.data());
  }
  // Flushing before closing leaves the records in the container when the seed bytes are copied
  // out.
  file.Flush();
  file.Close();
  return {"seed.tdbt"};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzzstore::WriteSeedsIfAsked(argc, argv, MakeSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzstore::Harness& h = fuzzstore::TheHarness();
  // Input that cannot be stored as a container file is skipped.
  if (!h.Put("T.tdbt", data, size)) return 0;
  TTdbTableDefs defs;
  TdwCryptor cryptor;
  TTdbOpenedDataFile opened;
  try {
    // defs is passed in empty and afterwards drives ReadAll's column conversions.
    opened = OpenDataFile(h.Client("T.tdbt"), true, false, defs, cryptor);
  } catch (const ETdbPageManager&) {
    return 0;  // the storage cannot be opened: raised by contract
  }
  if (!opened.File) return 0;
  ReadAll(*opened.File, defs);
  // Each further pass runs only when Undo or Invalidate returns a nonnegative result.
  if (opened.File->Undo() >= 0) ReadAll(*opened.File, defs);
  if (opened.File->Invalidate() >= 0) ReadAll(*opened.File, defs);
  return 0;
}
