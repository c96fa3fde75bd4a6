#pragma once
// TTdbTableIndex: one index of an open table — its name, its specification over the
// table's columns, its index file, and the items the table's records give.
//
// An item is the record number (32-bit) followed by the key parts in order, each the
// field bytes of its column; a part with a length holds a string column's first
// characters as a string of that many characters at most. Items are handed to the
// index file in full size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/access/schema/index_specification.h"
#include "engine/storage/index/index_file.h"
#include "engine/storage/types/index_key.h"

namespace tdb {

class TTdbTableIndex {
 public:
  // An index over `columns` (the table's, in order) at the table level. Raises engine
  // error 98 for a length on a column that is not a string or a column that appears
  // twice with different lengths.
  TTdbTableIndex(std::u16string name, TTdbIndexSpec indexSpec,
                 const std::vector<const TTdbColumnDef*>& columns, int level, bool unique);
  // An index whose definition was read from its file: the specification follows from
  // the stored levels. Raises engine error 13 ("does not match table") when a level
  // names no column of the table or does not fit its column's type and size.
  static TTdbIndexSpec SpecOfStoredDefinition(const TTdbSortDef& def,
                                              const std::vector<const TTdbColumnDef*>& columns,
                                              const std::u16string& indexName);

  const std::u16string& Name() const { return FName; }
  const TTdbIndexSpec& Spec() const { return FSpec; }
  const TTdbSortDef& Definition() const { return FDef; }
  // The columns as the index file binds its levels to them (exact types).
  const std::vector<const TTdbColumnDef*>& BindColumns() const { return FBindPointers; }
  bool Unique() const { return FDef.IsUnique || FPrimary; }
  bool Primary() const { return FPrimary; }
  void SetPrimary(bool primary) { FPrimary = primary; }
  void SetUnique(bool unique) { FDef.IsUnique = unique; }

  TTdbIndexFile* File() const { return FFile.get(); }
  void SetFile(std::unique_ptr<TTdbIndexFile> file) { FFile = std::move(file); }

  int ItemSize() const { return FDef.FSize; }
  void BuildItem(std::int32_t recNo, const std::uint8_t* record, TTdbItemBytes& item) const;
  // Whether the keys of two full items are equal (record numbers not compared).
  bool KeysEqual(const std::uint8_t* a, const std::uint8_t* b) const;
  // Compares the keys of two full items over their first `levels` levels (<0, 0, >0).
  int CompareKeys(const std::uint8_t* a, const std::uint8_t* b, std::size_t levels) const;
  // Sets the key levels of a full item from `from` on to their smallest / greatest
  // values (bounds of a range over the leading levels).
  void FillMinimum(TTdbItemBytes& item, std::size_t from) const;
  void FillMaximum(TTdbItemBytes& item, std::size_t from) const;
  // The number of another record (not exceptRecNo) with the record's key, or 0.
  std::int32_t FindDuplicate(const std::uint8_t* record, std::int32_t exceptRecNo);
  // Adds / removes the record's item; failures raise the index file's engine error.
  void Add(std::int32_t recNo, const std::uint8_t* record);
  void Remove(std::int32_t recNo, const std::uint8_t* record);
  // The error the index file last reported through its hook.
  void NoteError(const ETdbEngine& e) { FLastError = e.ErrorCode(); FLastMessage = e.Message(); }
  // Raises the failure rc (< 0) of an operation on the index file: the error the file
  // reported through its hook, else engine error -rc with the index name.
  [[noreturn]] void RaiseFailure(int rc) { RaiseFileError(rc, -rc); }

 private:
  struct Part {
    const TTdbColumnDef* Column;
    const TTdbDataType* KeyType;  // the column's type, or the shorter string type
    int Length;                   // 0: the whole field
    int Offset;                   // in the item
  };
  [[noreturn]] void RaiseFileError(int rc, int fallbackCode);

  std::u16string FName;
  TTdbIndexSpec FSpec;
  TTdbSortDef FDef;
  std::vector<Part> FParts;
  std::vector<std::unique_ptr<TTdbColumnDef>> FBindColumns;
  std::vector<const TTdbColumnDef*> FBindPointers;
  std::unique_ptr<TTdbKeyLayout> FKeys;
  std::unique_ptr<TTdbIndexFile> FFile;
  bool FPrimary = false;
  std::int16_t FLastError = 0;
  std::string FLastMessage;
  TTdbItemBytes FProbe, FFound;
};

// The shorter string type of a key part with a length, or null when the column is no
// bounded string.
const TTdbDataType* PrefixKeyType(const TTdbColumnDef& column, int length, int level);

}  // namespace tdb
