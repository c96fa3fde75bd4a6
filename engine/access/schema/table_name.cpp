/*
 * Checks table names and splits off their extension. The extension starts at the last dot, unless
 * that dot is the first character.
 */
#include "engine/access/schema/table_name.h"

#include "engine/storage/errors/exceptions.h"
#include "engine/storage/types/win1252.h"

namespace tdb {

namespace {
constexpr std::size_t kMaxTableNameLength = 40;
}

std::u16string TableNameExtension(const std::u16string& name) {
  std::size_t dot = name.rfind(u'.');
  // ".hidden" has no extension, and "a.b.tdbt" has ".tdbt".
  if (dot == std::u16string::npos || dot == 0) return {};
  return name.substr(dot);
}

std::u16string StandardTableName(const std::u16string& name) {
  return name.substr(0, name.size() - TableNameExtension(name).size());
}

void CheckTableName(const std::u16string& name) {
  auto fail = [&] { throw ETdbEngine(58, {Arg(WideToUtf8(name))}); };
  if (name.empty() || name.front() == u'.' || name.find(u"..") != std::u16string::npos) fail();
  for (char16_t c : name)
    if (c == u'/' || c == u'\\' || c == u':' || c < 0x20 || c == u'*' || c == u'?') fail();
  std::u16string stem = StandardTableName(name);
  // The 40-character limit and the blank checks apply to the stem only. "x.tdbt" passes, while "
  // x.tdbt" and ".tdbt" fail.
  if (stem.empty() || stem.size() > kMaxTableNameLength || stem.front() == u' ' ||
      stem.back() == u' ')
    fail();
}

}  // namespace tdb
