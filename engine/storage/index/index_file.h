#pragma once
// TTdbIndexFile: one index of a table in a file of its own, holding one tree.
//
// Page 0 (H = tree header size: 24 for the B-tree, 22 for the B+ tree):
//   0      magic: AF 37 E5 00 (B-tree) or C9 78 66 A6 (B+ tree)
//   4      version (16; the table level)
//   6      tree header (H bytes)
//   6+H    number of items (32)
//   10+H   0, reserved          11+H calculated flag      12+H unique flag
//   13+H   level count (16)
//   15+H   per level 5 bytes: column number (16; bit 15 set for descending),
//          size (16), type code (8)
//   ...    item size (16)
// A calculated index has instead: result type (8) at 15+H, result size (16) at
// 16+H, the source's length (16) at 18+H and the source in UTF-16 from 20+H; the
// item size follows the source.
//
// At level 6 an index with a String or wide-String level is a B+ tree of compact
// items, every other one a B-tree. Items pass in and out of the item operations in
// full (GetIndSize bytes). Index files from level 6 are encrypted tile by tile by the
// page manager when the client storage is given the table's encryption.
//
// The item operations return 0 for success, 1 when there is no such item (or an
// item to add is there already), and a negative engine code on failure: every
// exception is reported through the error hook as engine error 90 (writing) or 91
// (reading), or 110 when another holds the file (sharing or lock violation, so a
// caller can tell "locked" from an input/output failure), and its code returned
// negated. Open raises 110 for a locked file likewise, without marking it lost.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/index/sort_def.h"
#include "engine/storage/index/tree_base.h"

namespace tdb {

class TTdbClientStorage;

enum TTdbIndexKind { tikUnknown = 0, tikUser = 1, tikTemporary = 2, tikAdl = 3, tikConstraint = 4 };

constexpr std::uint32_t kBTreeMagic = 0x00E537AF;      // bytes AF 37 E5 00
constexpr std::uint32_t kBPlusTreeMagic = 0xA66678C9;  // bytes C9 78 66 A6
constexpr int kDefaultIndexPageSize = 4096;
constexpr int kWorkInfoCount = 5;

// The table's error hook: receives every error an item operation reports.
using TTdbIndexErrorHook = std::function<void(const ETdbEngine&)>;
// Progress of a bulk build: (done, total).
using TTdbProgressFunc = std::function<void(std::int64_t, std::int64_t)>;
// The next item of a bulk build (full size); false when there is none.
using TTdbGetIndexItemFunc = std::function<bool(TTdbItemBytes&)>;
// The same in the tree's form (compact for variable-size definitions, as
// TTdbSortDef::CompactItem makes it): where it lies and its size.
using TTdbGetStoredItemFunc = std::function<bool(const std::uint8_t*&, int&)>;

class TTdbIndexFile {
 public:
  TTdbIndexFile(TTdbIndexErrorHook services, std::unique_ptr<TTdbClientStorage> storage,
                int version);
  ~TTdbIndexFile();
  TTdbIndexFile(const TTdbIndexFile&) = delete;
  TTdbIndexFile& operator=(const TTdbIndexFile&) = delete;

  // Engine error 61 with too many levels (and 11, 117 as TTdbSortDef::Validate).
  void SetIndexDefinition(const TTdbSortDef& def);
  const TTdbSortDef& GetIndexDefinition() const { return FDef; }
  // Makes the file with page 0 and an empty tree. Failures give engine error 4 with
  // the file name (11, 61 and 117 pass as they are).
  void NewStorage(int version, int pageSize);
  // Opens the file and reads page 0. columns (optional) are the table's, to bind the
  // levels to their types; without them the types follow from code and size. A
  // missing file gives engine error 37, an unreadable one 28; both mark it lost. A
  // file that another holds gives 110 and is not lost.
  void Open(bool readOnly, bool exclusive,
            const std::vector<const TTdbColumnDef*>* columns = nullptr);
  // Flushes first when update is set.
  void Close(bool update);
  bool IsOpen() const { return FTree != nullptr; }
  bool IsLost() const { return FLost; }

  void SetKind(TTdbIndexKind kind) { FKind = kind; }
  TTdbIndexKind GetKind() const { return FKind; }
  void SetName(const std::string& name) { FName = name; }
  const std::string& GetName() const { return FName; }
  void SetPrimary(bool primary);
  bool GetPrimary() const { return FPrimary; }
  void SetUnique(bool unique) { FDef.IsUnique = unique; }
  bool GetUnique() const { return FDef.IsUnique; }
  bool GetMustBeUnique() const { return FDef.IsUnique || FPrimary; }
  bool GetIsAutomatic() const { return FKind == tikAdl || FKind == tikConstraint; }
  bool GetCalculated() const { return FDef.IsCalculated; }
  int GetIndSize() const { return FDef.FSize; }
  std::int64_t GetItemCount() const;
  int GetVersion() const { return FVersion; }
  TTdbItemBytes& GetWorkInfo(int index);
  TTdbItemBytes CreateLongIndexInfo() const;
  bool IsSameName(const std::string& name) const;
  // The page size for a table of `capacity` records: 4096, doubled while a page
  // cannot hold an item plus 8 bytes or the tree's capacity (items per page times
  // 2147483647) is below twice the table's, up to the largest page size.
  int CalcPageSizeForCapacity(std::int64_t capacity) const;

  int Add_Index(TTdbItemBytes& item, int itemSize);
  int Loesche_Index(TTdbItemBytes& key);
  int Suche_Index(TTdbItemBytes& key);
  // Suche_Index for a key check before an insert: the tree may keep the place it
  // found, so that an Add_Index of the item that belongs there skips its search.
  int FindForInsert(TTdbItemBytes& key);
  int Erster_Index(TTdbItemBytes& key);
  int Letzter_Index(TTdbItemBytes& key);
  int Naechster_Index(TTdbItemBytes& key);
  int Vorheriger_Index(TTdbItemBytes& key);
  int Clear_Index();
  // Inserts `count` items that getItem hands out, reporting progress at the start,
  // after every 1000 items and at the end. An engine error ends it with its code
  // (negated); any other exception gives engine error 52 with its message.
  int BulkInsert(std::int64_t count, const TTdbProgressFunc& progress,
                 const TTdbGetIndexItemFunc& getItem);
  // The same with items in the tree's form, as a sorter holds them.
  int BulkInsertStored(std::int64_t count, const TTdbProgressFunc& progress,
                       const TTdbGetStoredItemFunc& getItem);
  void Flush();
  void Undo();
  void Update();
  void UpdateDir();
  // Whole-tree check: the items held and the pairs out of order.
  void Check(std::int64_t& itemCount, std::int64_t& wrongSortCount);
  std::int64_t CalcItemSequenceNo(const TTdbItemBytes& item);

  TTdbTreeBase* Tree() const { return FTree.get(); }
  TTdbClientStorage& Storage() const { return *FStorage; }

 private:
  void MakeTree(bool bplus);
  void WriteDefinition();
  void ReadDefinition(bool bplus, int version);
  // Full item -> the tree's form (compact for a B+ tree) and back.
  void ToTree(const TTdbItemBytes& full, TTdbItemBytes& out) const;
  void FromTree(const TTdbItemBytes& stored, TTdbItemBytes& full) const;
  int Navigate(TTdbItemBytes& key, int (TTdbTreeBase::*op)(TTdbItemBytes&));
  template <typename F>
  int Guard(bool writing, F&& body);
  void Report(const ETdbEngine& e);
  // Reports a failure as engine error `code` (110 when the file is locked) and
  // returns the negated code.
  int Fail(int code, const std::exception& e);
  void RequireOpen() const;

  TTdbIndexErrorHook FServices;
  std::unique_ptr<TTdbClientStorage> FStorage;
  std::unique_ptr<TTdbTreeBase> FTree;
  TTdbSortDef FDef;
  int FVersion;
  std::string FName;
  TTdbIndexKind FKind = tikUnknown;
  bool FPrimary = false;
  bool FLost = false;
  std::array<TTdbItemBytes, kWorkInfoCount> FWorkInfo;
  TTdbItemBytes FStored;  // the tree's form of the item at work
};

}  // namespace tdb
