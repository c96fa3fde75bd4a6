/*
 * Builds the names the engine gives its own indexes and reads back the kind a name implies. Every
 * comparison goes through Fold, which lowercases ASCII capitals and the Latin-1 capitals U+00C0 to
 * U+00DE other than U+00D7. Letters outside these ranges therefore compare exactly.
 */
#include "engine/access/schema/index_names.h"

#include <cstdio>

#include "engine/storage/types/win1252.h"

namespace tdb {
namespace {

char16_t Fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  // Latin-1 capitals sit 0x20 below their small forms, as ASCII ones do. U+00D7 is the
  // multiplication sign, whose +0x20 partner is the division sign rather than a small letter.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  return c;
}

std::u16string Number(int n) { return Utf8ToWide(std::to_string(n)); }

}  // namespace

bool SameEngineName(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool StartsWithIgnoreCase(const std::u16string& s, const std::u16string& prefix) {
  // For example, "SYS_in3" starts with "sys_In", while "sys" does not, because it is shorter than
  // the prefix.
  return s.size() >= prefix.size() && SameEngineName(s.substr(0, prefix.size()), prefix);
}

std::u16string SysUniqueIndexName(int keyPosition) { return u"sys_Unique" + Number(keyPosition); }
std::u16string SysLinkIndexName(int linkColumnNo) { return u"sys_In" + Number(linkColumnNo); }
std::u16string SysForeignKeyIndexName(const std::u16string& keyName) { return u"sys_FK" + keyName; }

std::u16string TemporaryIndexName(int n) {
  char buf[16];
  // "%.3d" pads to three digits, so 7 gives "tmp007" and 42 gives "tmp042".
  std::snprintf(buf, sizeof buf, "tmp%.3d", n);
  return Utf8ToWide(buf);
}

TTdbIndexKind IndexKindOfName(const std::u16string& name) {
  // The dot test comes first, so "sys_Id.idx" or "tmp001.x" counts as a user index.
  if (name.find(u'.') != std::u16string::npos) return tikUser;
  if (SameEngineName(name, kSysRecordIdIndex) || SameEngineName(name, kSysAutoNumberIndex))
    return tikAdl;
  // "sys_In" alone has six characters and needs at least one more to qualify. "sys_Inr" was
  // already classified above.
  if (StartsWithIgnoreCase(name, u"sys_In") && name.size() > 6) {
    bool digits = true;
    int value = 0;
    for (std::size_t i = 6; i < name.size(); ++i) {
      if (name[i] < u'0' || name[i] > u'9') { digits = false; break; }
      value = value * 10 + (name[i] - u'0');
      // Stopping once the value passes 1000000 keeps it within int. The characters after that
      // point are not examined.
      if (value > 1000000) break;
    }
    // "sys_In0" has the value 0 and falls through to the constraint kind, as does "sys_In2a".
    if (digits && value > 0) return tikAdl;
  }
  if (StartsWithIgnoreCase(name, u"sys_")) return tikConstraint;
  if (StartsWithIgnoreCase(name, u"tmp")) return tikTemporary;
  return tikUser;
}

TTdbSpecialIndex SpecialIndexOfName(const std::u16string& name) {
  if (SameEngineName(name, kSysPrimaryIndex)) return TTdbSpecialIndex::Primary;
  if (SameEngineName(name, kSysRecordIdIndex)) return TTdbSpecialIndex::RecordId;
  if (SameEngineName(name, kSysAutoNumberIndex)) return TTdbSpecialIndex::AutoNumber;
  return TTdbSpecialIndex::None;
}

}  // namespace tdb
