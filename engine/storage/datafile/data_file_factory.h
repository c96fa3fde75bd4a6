#pragma once
// Choosing the kind of a data file. The first four bytes of the file decide:
// 64 AA 57 FF a heap data file, E2 5B 31 01 (the number 20012002) a B+ data file.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/storage/datafile/bplus_data_file.h"
#include "engine/storage/datafile/data_file.h"

namespace tdb {

enum class TTdbDataFileKind { Unknown, Heap, BPlus };

TTdbDataFileKind DataFileKindOfMagic(std::uint32_t magic);

struct TTdbOpenedDataFile {
  std::unique_ptr<TTdbDataFile> File;  // null on failure
  std::int16_t Result = 0;
  std::string ErrorMessage;
};

// Opens the storage, reads the magic and opens the file as its kind. A file that is
// neither kind gives -124. Failures to open the storage are raised (see data_file.h).
TTdbOpenedDataFile OpenDataFile(std::unique_ptr<TTdbClientStorage> storage, bool readOnly,
                                bool exclusive, TTdbTableDefs& defs, TdwCryptor& cryptor);

// The kind a new table gets: a B+ data file above level 5 when the first column is a
// RecordId column named "_XXX" and the record size is at most 16384, else a heap data
// file. Lays out the columns (sets their positions).
TTdbDataFileKind NewDataFileKind(int level, TTdbTableDefs& defs);

// Makes the data file of a new table, of the kind NewDataFileKind chooses.
TTdbOpenedDataFile NewDataFile(std::unique_ptr<TTdbClientStorage> storage, int level,
                               TdwCryptor& cryptor, TTdbTableDefs& defs,
                               std::int32_t nextRecordId = 1);

}  // namespace tdb
