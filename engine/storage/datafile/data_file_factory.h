#pragma once
// Choosing the kind of a data file. The first four bytes of the file decide:
// 64 AA 57 FF a heap data file, E2 5B 31 01 (the number 20012002) a B+ data file.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/datafile/data_file.h"

namespace tdb {

enum class TTdbDataFileKind { Unknown, Heap, BPlus };

constexpr std::uint32_t kBPlusDataFileMagic = 20012002u;

TTdbDataFileKind DataFileKindOfMagic(std::uint32_t magic);

struct TTdbOpenedDataFile {
  std::unique_ptr<TTdbDataFile> File;  // null on failure
  std::int16_t Result = 0;
  std::string ErrorMessage;
};

// Opens the storage, reads the magic and opens the file as its kind. A file that is
// neither kind gives -124. B+ data files are not supported yet: -117 with the reason
// "B+ data files". Failures to open the storage are raised (see data_file.h).
TTdbOpenedDataFile OpenDataFile(std::unique_ptr<TTdbClientStorage> storage, bool readOnly,
                                bool exclusive, TTdbTableDefs& defs, TdwCryptor& cryptor);

// Makes the data file of a new table. Every table gets a heap data file for now; a
// table whose first column is a RecordId column named "_XXX" above level 5 with records
// of at most 16384 bytes gets a B+ data file once that kind exists.
TTdbOpenedDataFile NewDataFile(std::unique_ptr<TTdbClientStorage> storage, int level,
                               TdwCryptor& cryptor, TTdbTableDefs& defs,
                               std::int32_t nextRecordId = 1);

}  // namespace tdb
