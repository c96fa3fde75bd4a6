#pragma once
// Table names as sessions give them: the checks that keep a name inside the database's
// file system, and the standard name by which an open table is found.
#include <string>

namespace tdb {

// Raises engine error 58 (not a valid table or index name) for an empty name, a name
// with a directory separator ("/", "\", ":"), a ".." part, control characters or a
// name longer than 40 characters without its extension.
void CheckTableName(const std::u16string& name);

// The name without extension ("Reihen_Wo.tdbt" -> "Reihen_Wo").
std::u16string StandardTableName(const std::u16string& name);
// The extension with its dot, or empty.
std::u16string TableNameExtension(const std::u16string& name);

}  // namespace tdb
