#pragma once
// The names of the indexes the engine makes itself, and what a name tells about an
// index (tables of level 4 and above). Names compare without regard to case.
//
//   sys_Primary       the primary key's index when the key has no name of its own
//   sys_Unique<n>     an unnamed unique key, n its 0-based position among the keys
//   sys_Id            the record-id column's index
//   sys_Inr           the auto-number order
//   sys_In<1..9>      the first nine link columns
//   sys_FK<name>      a foreign key whose columns no index covers
//   tmp001 … tmp099   temporary indexes made for an order
#include <string>

#include "engine/storage/index/index_file.h"

namespace tdb {

inline constexpr char16_t kSysPrimaryIndex[] = u"sys_Primary";
inline constexpr char16_t kSysRecordIdIndex[] = u"sys_Id";
inline constexpr char16_t kSysAutoNumberIndex[] = u"sys_Inr";
constexpr int kMaxTemporaryIndexes = 99;

std::u16string SysUniqueIndexName(int keyPosition);
std::u16string SysLinkIndexName(int linkColumnNo);
std::u16string SysForeignKeyIndexName(const std::u16string& keyName);
// "tmp%.3d" of 1 … 99.
std::u16string TemporaryIndexName(int n);

// The kind a name tells: a name with an extension is a user index; sys_Id, sys_Inr and
// sys_In followed by a number above 0 are link-model indexes; other "sys_" names are
// constraint indexes; "tmp" names are temporary; everything else is a user index.
TTdbIndexKind IndexKindOfName(const std::u16string& name);

// The names that select a table's special index whatever its file is named.
enum class TTdbSpecialIndex { None, Primary, RecordId, AutoNumber };
TTdbSpecialIndex SpecialIndexOfName(const std::u16string& name);

// Case-insensitive comparison of engine names (ASCII and Latin-1 letters).
bool SameEngineName(const std::u16string& a, const std::u16string& b);
bool StartsWithIgnoreCase(const std::u16string& s, const std::u16string& prefix);

}  // namespace tdb
