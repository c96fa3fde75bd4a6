#include "engine/storage/types/string_match.h"

#include <vector>

#include "engine/storage/types/collation.h"
#include "engine/storage/types/string_type.h"

namespace tdb {
namespace {

enum class PieceKind : unsigned char { Char, One, Any };
struct Piece {
  PieceKind Kind;
  char16_t Char;
};

std::vector<Piece> Compile(std::u16string_view pattern, int escape) {
  std::vector<Piece> out;
  out.reserve(pattern.size());
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char16_t c = pattern[i];
    if (escape >= 0 && c == static_cast<char16_t>(escape) && i + 1 < pattern.size()) {
      out.push_back({PieceKind::Char, pattern[++i]});
    } else if (c == u'%') {
      if (out.empty() || out.back().Kind != PieceKind::Any) out.push_back({PieceKind::Any, 0});
    } else if (c == u'_') {
      out.push_back({PieceKind::One, 0});
    } else {
      out.push_back({PieceKind::Char, c});
    }
  }
  return out;
}

}  // namespace

bool LikeMatches(const TTdbCollation& collation, std::u16string_view text,
                 std::u16string_view pattern, int escape) {
  const std::vector<Piece> p = Compile(pattern, escape);
  auto same = [&](char16_t a, char16_t b) {
    return a == b || collation.Compare(&a, 1, &b, 1) == 0;
  };
  std::size_t t = 0, k = 0;
  std::size_t starK = SIZE_MAX, starT = 0;  // after the latest "%": pattern and text places
  while (t < text.size()) {
    if (k < p.size() && p[k].Kind == PieceKind::Any) {
      starK = ++k;
      starT = t;
    } else if (k < p.size() && (p[k].Kind == PieceKind::One || same(text[t], p[k].Char))) {
      ++k;
      ++t;
    } else if (starK != SIZE_MAX) {
      k = starK;
      t = ++starT;
    } else {
      return false;
    }
  }
  while (k < p.size() && p[k].Kind == PieceKind::Any) ++k;
  return k == p.size();
}

bool TTdbStringType::Matches(const std::uint8_t* field, std::u16string_view pattern,
                             int escape) const {
  if (IsNull(field)) return false;
  return LikeMatches(GetCollation(), GetWideString(field), pattern, escape);
}

}  // namespace tdb
