// Queries: table expressions, SELECT, table references and joins, ORDER BY.
#include "engine/access/sql/sql_parser.h"

#include "engine/access/sql/sql_char_classes.h"

namespace tdb {

using T = TSqlTokenType;

// Reads a whole query: a table expression, then an optional ORDER BY list. The list belongs to the
// query as a whole, so in "SELECT a FROM t UNION SELECT a FROM u ORDER BY a" the sort sits on the
// query, after the UNION, and not on the second SELECT.
std::unique_ptr<TTdbSqlQuery> TSqlParser::ReadQuery() {
  TDepthGuard depth(*this);
  auto query = std::make_unique<TTdbSqlQuery>();
  query->FCatalog = FCatalog;
  query->FTableExpression = ReadTableExpression();
  if (Is(T::sqltOrder)) {
    Next();
    Expect(T::sqltBy);
    query->FOrderBy.push_back(ReadSortSpecification());
    while (Is(T::sqltComma)) {
      Next();
      query->FOrderBy.push_back(ReadSortSpecification());
    }
  }
  return query;
}

std::unique_ptr<TTdbSqlSortSpecification> TSqlParser::ReadSortSpecification() {
  auto spec = std::make_unique<TTdbSqlSortSpecification>();
  // A number token names a column by position and must be digits only. "2" is accepted, while
  // "1.5" fails with an identifier reported as expected. The digits are kept as text in the single
  // name part.
  if (Is(T::sqltNumber)) {
    for (char16_t c : FTok.Token().Text)
      if (!IsSqlDigit(c)) Unexpected(T::sqltIdentifier);
    spec->FIsNumber = true;
    spec->FNameParts.push_back(FTok.Token().Text);
    Next();
  } else {
    // Otherwise a name, qualified at most once: "t.col" gives two parts, and any second dot is
    // left unread for the caller.
    spec->FNameParts.push_back(ReadName());
    if (Is(T::sqltDot)) {
      Next();
      spec->FNameParts.push_back(ReadName());
    }
  }
  // Only DESC changes the direction; ASC is consumed and leaves the value the specification was
  // constructed with.
  if (Is(T::sqltDesc)) {
    spec->FAscending = false;
    Next();
  } else if (Is(T::sqltAsc)) {
    Next();
  }
  return spec;
}

// ALL and CORRESPONDING are accepted only in that order. BY with a bracketed name list is optional
// after CORRESPONDING, and without it CorrespondingBy stays empty.
TTdbSqlSetOptions TSqlParser::ReadSetOptions() {
  TTdbSqlSetOptions options;
  if (Is(T::sqltAll)) {
    options.All = true;
    Next();
  }
  if (Is(T::sqltCorresponding)) {
    options.Corresponding = true;
    Next();
    if (Is(T::sqltBy)) {
      Next();
      options.CorrespondingBy = ReadNameList();
    }
  }
  return options;
}

// UNION and EXCEPT operands are table terms, and ReadTableTerm reads INTERSECT, so INTERSECT binds
// tighter. "A UNION B INTERSECT C" gives term A followed by an expression whose term is B
// INTERSECT C. Further operators recurse through FNext and build a chain to the right. Each level
// holds a depth guard, so a long run of UNIONs counts against kMaxDepth.
std::unique_ptr<TTdbSqlTableExpression> TSqlParser::ReadTableExpression() {
  TDepthGuard depth(*this);
  auto expression = std::make_unique<TTdbSqlTableExpression>();
  expression->FTerm = ReadTableTerm();
  if (Is(T::sqltUnion) || Is(T::sqltExcept)) {
    expression->FOperator =
        Is(T::sqltUnion) ? TTdbSqlSetOperator::ssoUnion : TTdbSqlSetOperator::ssoExcept;
    Next();
    expression->FOptions = ReadSetOptions();
    expression->FNext = ReadTableExpression();
  }
  return expression;
}

// Builds the same right-recursive chain for INTERSECT, taking one depth level per operand.
std::unique_ptr<TTdbSqlTableTerm> TSqlParser::ReadTableTerm() {
  TDepthGuard depth(*this);
  auto term = std::make_unique<TTdbSqlTableTerm>();
  term->FPrimitive = ReadTablePrimitive();
  if (Is(T::sqltIntersect)) {
    term->FIntersect = true;
    Next();
    term->FOptions = ReadSetOptions();
    term->FNext = ReadTableTerm();
  }
  return term;
}

// A primitive is a bracketed table expression, TABLE followed by a name, or a SELECT. Any other
// token reports SELECT as the expected one. The bracketed form gets its depth level from
// ReadTableExpression.
std::unique_ptr<TTdbSqlTablePrimitive> TSqlParser::ReadTablePrimitive() {
  if (Is(T::sqltLeftParenthesis)) {
    Next();
    auto primitive = std::make_unique<TTdbSqlParenthesizedPrimitive>();
    primitive->FExpression = ReadTableExpression();
    Expect(T::sqltRightParenthesis);
    return primitive;
  }
  if (Is(T::sqltTable)) {
    Next();
    auto primitive = std::make_unique<TTdbSqlTableSimplePrimitive>();
    primitive->FTableName = ReadName();
    return primitive;
  }
  if (!Is(T::sqltSelect)) Unexpected(T::sqltSelect);
  return ReadSelect();
}

std::unique_ptr<TTdbSqlSelectExpression> TSqlParser::ReadSelect() {
  Expect(T::sqltSelect);
  auto select = std::make_unique<TTdbSqlSelectExpression>();
  // TOP takes a non-empty, digit-only number that fits in 32 bits. Anything else, including a
  // token that is not a number, raises error 25 with the token text.
  if (Is(T::sqltTop)) {
    Next();
    const std::u16string& text = FTok.Token().Text;
    std::int64_t count = 0;
    bool whole = Is(T::sqltNumber) && !text.empty();
    for (char16_t c : text) {
      if (!whole) break;
      // The bound is checked before each multiply. "2147483648" has exactly 214748364 after nine
      // digits, so it reaches 2147483648, which the check after the loop rejects. An eleven-digit
      // number stops the loop once count exceeds the bound.
      if (!IsSqlDigit(c) || count > 214748364) whole = false;
      else count = count * 10 + (c - u'0');
    }
    if (!whole || count > 2147483647) RaiseHere(25, text);
    select->FHasTop = true;
    select->FTopCount = static_cast<std::int32_t>(count);
    Next();
  }
  if (Is(T::sqltDistinct)) {
    select->FDistinct = true;
    Next();
  }
  // A lone asterisk is stored as an element with no expression and no table name, and no further
  // element may follow it.
  if (Is(T::sqltAsterisk)) {
    select->FElements.push_back(std::make_unique<TTdbSqlSelectElement>());
    Next();
  } else {
    for (;;) {
      auto element = ReadSelectElement();
      // Only expression elements take a label, either after AS or as a bare name, so "SELECT a b
      // FROM t" labels a as b. A t.* element takes none.
      if (element->FExpression) {
        if (Is(T::sqltAs)) {
          Next();
          element->FLabel = ReadName();
        } else if (IsName()) {
          element->FLabel = ReadName();
        }
      }
      select->FElements.push_back(std::move(element));
      if (!Is(T::sqltComma)) break;
      Next();
    }
  }
  Expect(T::sqltFrom);
  select->FTableReferences.push_back(ReadTableReference());
  while (Is(T::sqltComma)) {
    Next();
    select->FTableReferences.push_back(ReadTableReference());
  }
  if (Is(T::sqltWhere)) {
    Next();
    select->FWhere = ReadCondition();
  }
  if (Is(T::sqltGroup)) {
    Next();
    Expect(T::sqltBy);
    select->FGroupBy.push_back(ReadExpression());
    while (Is(T::sqltComma)) {
      Next();
      select->FGroupBy.push_back(ReadExpression());
    }
  }
  if (Is(T::sqltHaving)) {
    Next();
    select->FHaving = ReadCondition();
  }
  return select;
}

std::unique_ptr<TTdbSqlSelectElement> TSqlParser::ReadSelectElement() {
  auto element = std::make_unique<TTdbSqlSelectElement>();
  if (IsName()) {
    // "t.*" needs a look past the name; anything else is read again as an expression.
    const TSqlScanState saved = FTok.Save();
    std::u16string table = FTok.Token().Text;
    Next();
    if (Is(T::sqltDot)) {
      Next();
      if (Is(T::sqltAsterisk)) {
        Next();
        element->FTableName = std::move(table);
        return element;
      }
    }
    // Restoring puts the name back as the current token, so ReadExpression reads it from the start
    // whether a column, a call or nothing followed it.
    FTok.Restore(saved);
  }
  element->FExpression = ReadExpression();
  return element;
}

// A bracketed reference returns its inner reference as it is; no alias or join is read after the
// closing bracket. Otherwise the table is a name, or a string token taken as a path.
std::unique_ptr<TTdbSqlTableReference> TSqlParser::ReadTableReference() {
  TDepthGuard depth(*this);
  if (Is(T::sqltLeftParenthesis)) {
    Next();
    auto inner = ReadTableReference();
    Expect(T::sqltRightParenthesis);
    return inner;
  }
  auto ref = std::make_unique<TTdbSqlTableReference>();
  if (!IsName() && !Is(T::sqltString)) Unexpected(T::sqltIdentifier);
  ref->FTableName = ReadTableName(&ref->FTableIsPath);
  const bool hasAs = Is(T::sqltAs);
  if (hasAs) Next();
  // AS requires a name to follow; without AS, a following name is taken as the alias only if one
  // is there.
  if (hasAs || IsName()) {
    ref->FAlias = ReadName();
    while (Is(T::sqltDot)) {  // an alias may itself contain dots
      Next();
      ref->FAlias += u".";
      ref->FAlias += ReadName();
    }
  }
  // Joins chain to the left; the right side is a table reference of its own, so joins
  // written directly after it bind to it.
  int chained = 0;
  // On return or on an exception, TChainDepth gives back every level the join loop added, so
  // FDepth is restored on every exit.
  struct TChainDepth {
    TSqlParser& P;
    int& N;
    ~TChainDepth() { P.FDepth -= N; }
  } chainDepth{*this, chained};
  for (;;) {
    TTdbJoinType type;
    if (Is(T::sqltCross)) {
      type = TTdbJoinType::tjtCrossJoin;
      Next();
    } else if (Is(T::sqltInner)) {
      type = TTdbJoinType::tjtInnerJoin;
      Next();
    } else if (Is(T::sqltJoin)) {
      // A bare JOIN is an inner join. Its keyword is left for the Expect below, while CROSS, INNER
      // and the outer types consume only their own leading words.
      type = TTdbJoinType::tjtInnerJoin;
    } else if (Is(T::sqltLeft) || Is(T::sqltRight) || Is(T::sqltFull)) {
      type = Is(T::sqltLeft)    ? TTdbJoinType::tjtLeftOuterJoin
             : Is(T::sqltRight) ? TTdbJoinType::tjtRightOuterJoin
                                : TTdbJoinType::tjtFullOuterJoin;
      Next();
      if (Is(T::sqltOuter)) Next();
    } else {
      break;
    }
    Expect(T::sqltJoin);
    // Each chained join nests the tree one level deeper.
    if (FDepth >= kMaxDepth) RaiseHere(60, u"");
    ++FDepth;
    ++chained;
    auto join = std::make_unique<TTdbSqlTableReference>();
    join->FJoinType = type;
    join->FLeft = std::move(ref);
    // The right side is a recursive call, so "a JOIN b JOIN c ON x ON y" becomes a JOIN (b JOIN c
    // ON x) ON y. Joins that follow an ON chain to the left: "a JOIN b ON x LEFT JOIN c ON y"
    // becomes (a JOIN b ON x) LEFT JOIN c ON y.
    join->FRight = ReadTableReference();
    // Only CROSS JOIN goes without an ON condition; every other type requires one.
    if (type != TTdbJoinType::tjtCrossJoin) {
      Expect(T::sqltOn);
      join->FOnCondition = ReadCondition();
    }
    ref = std::move(join);
  }
  return ref;
}

}  // namespace tdb
