#include "tools/tdbsql/shell/database_location.h"

#include <filesystem>

#include "engine/access/session/session.h"

namespace toto::tdbsql {

PreparedLocation PrepareLocation(const std::string& location, bool create) {
  namespace fs = std::filesystem;
  PreparedLocation result;
  result.Path = fs::absolute(fs::path(location)).lexically_normal().string();
  // A trailing separator names the directory itself.
  while (result.Path.size() > 1 && result.Path.back() == '/') result.Path.pop_back();
  const fs::path path(result.Path);
  if (fs::exists(fs::symlink_status(path))) return result;
  // The engine reads a name without extension as the container with ".tdbd" added
  // (the league database is opened as ".../DB_Fixtura"); that one is opened, not
  // hidden behind a new directory.
  if (!path.has_extension() && fs::exists(fs::path(result.Path + ".tdbd"))) return result;
  result.Container = path.extension() == ".tdbd";
  if (!create) return result;
  tdb::TTdbLocalSession::CreateDatabase(result.Path, result.Container);
  result.Created = true;
  return result;
}

}  // namespace toto::tdbsql
