#include "engine/storage/types/string_match.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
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

// A set of pattern states (state j: the first j pieces are matched), one bit each.
class StateSet {
 public:
  explicit StateSet(std::size_t states) : FWords((states + 63) / 64, 0) {}
  void Set(std::size_t i) { FWords[i / 64] |= std::uint64_t{1} << (i % 64); }
  bool Test(std::size_t i) const { return (FWords[i / 64] >> (i % 64)) & 1; }
  bool Empty() const {
    for (std::uint64_t w : FWords)
      if (w) return false;
    return true;
  }
  std::vector<std::uint64_t>& Words() { return FWords; }
  const std::vector<std::uint64_t>& Words() const { return FWords; }

 private:
  std::vector<std::uint64_t> FWords;
};

// out = ((a & b) << 1) | (c & d); d may be absent (nullptr).
void ShiftAnd(const StateSet& a, const StateSet& b, const StateSet& c, const StateSet* d,
              StateSet& out) {
  auto& o = out.Words();
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < o.size(); ++i) {
    const std::uint64_t x = a.Words()[i] & b.Words()[i];
    o[i] = (x << 1) | carry | (d ? c.Words()[i] & d->Words()[i] : 0);
    carry = x >> 63;
  }
}

}  // namespace

// The pattern runs as a set of states over the text, 64 states per machine word:
// each character moves every state whose piece accepts it one piece on, a state just
// after "%" also stays, and a state before "%" also stands after it. Time is text
// length × pattern length / 64, whatever the pattern.
bool LikeMatches(const TTdbCollation& collation, std::u16string_view text,
                 std::u16string_view pattern, int escape) {
  const std::vector<Piece> p = Compile(pattern, escape);
  const std::size_t states = p.size() + 1;
  StateSet anyBefore(states), anyLoop(states), one(states);
  std::vector<std::pair<char16_t, StateSet>> byChar;  // the pieces of each pattern character
  for (std::size_t j = 0; j < p.size(); ++j) {
    if (p[j].Kind == PieceKind::Any) {
      anyBefore.Set(j);
      anyLoop.Set(j + 1);
    } else if (p[j].Kind == PieceKind::One) {
      one.Set(j);
    } else {
      auto it = std::find_if(byChar.begin(), byChar.end(),
                             [&](const auto& e) { return e.first == p[j].Char; });
      if (it == byChar.end()) {
        byChar.emplace_back(p[j].Char, StateSet(states));
        it = byChar.end() - 1;
      }
      it->second.Set(j);
    }
  }
  // The states that accept a text character, made once per distinct character.
  std::unordered_map<char16_t, StateSet> accepts;
  auto acceptsOf = [&](char16_t c) -> const StateSet& {
    auto it = accepts.find(c);
    if (it != accepts.end()) return it->second;
    StateSet m = one;
    for (const auto& [pc, positions] : byChar) {
      if (pc == c || collation.Compare(&c, 1, &pc, 1) == 0)
        for (std::size_t w = 0; w < m.Words().size(); ++w) m.Words()[w] |= positions.Words()[w];
    }
    return accepts.emplace(c, std::move(m)).first->second;
  };
  StateSet current(states), next(states), closure(states);
  current.Set(0);
  auto close = [&](StateSet& s) {  // a state before "%" also stands after it
    ShiftAnd(s, anyBefore, s, nullptr, closure);
    for (std::size_t w = 0; w < s.Words().size(); ++w) s.Words()[w] |= closure.Words()[w];
  };
  close(current);
  for (char16_t c : text) {
    ShiftAnd(current, acceptsOf(c), current, &anyLoop, next);
    close(next);
    std::swap(current, next);
    if (current.Empty()) return false;
  }
  return current.Test(p.size());
}

bool TTdbStringType::Matches(const std::uint8_t* field, std::u16string_view pattern,
                             int escape) const {
  if (IsNull(field)) return false;
  return LikeMatches(GetCollation(), GetWideString(field), pattern, escape);
}

}  // namespace tdb
