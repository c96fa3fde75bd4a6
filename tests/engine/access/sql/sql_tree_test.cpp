// The shape of the trees the parser builds: what the query layer relies on.
#include <gtest/gtest.h>

#include "engine/access/errors/access_exceptions.h"
#include "tests/engine/access/sql/parse_helpers.h"

namespace tdb {
namespace {

using test::FirstSelect;
using test::ParseAll;

// Parses text as one standalone expression. InitParsing starts the parser with no context,
// ParseExpression builds the tree, and ParseEnd then requires that no tokens are left, so trailing
// text makes the call throw instead of being ignored. The caller owns the returned tree.
std::unique_ptr<TTdbExpression> Expr(const std::string& text) {
  TSqlParser p(Utf8ToWide(text));
  p.InitParsing(nullptr);
  auto e = p.ParseExpression();
  p.ParseEnd();
  return e;
}

// Reaches the factor of the first term of an expression and casts it to a simple factor. The
// reference dynamic_cast throws std::bad_cast for any other factor kind, which fails the test
// instead of reading a wrong member. Terms further down the FNext chain are not looked at.
TTdbSimpleFactor& Simple(const TTdbExpression& e) {
  return dynamic_cast<TTdbSimpleFactor&>(*e.FTerm->FFactor);
}

// One realistic statement is checked end to end: one command, a star column list, one table
// reference that joins two aliased tables, the ON comparison, the AND chain of the WHERE, a quoted
// date and the ORDER BY list.
TEST(SqlTree, ApplicationJoinHasAliasesConditionsAndOrder) {
  auto commands = ParseAll(
      "SELECT * FROM Spielpaarung s1 JOIN Estimations e1 ON s1.ID_Spielpaarung = "
      "e1.ID_Spielpaarung WHERE Estimations_Quote = 'E' AND ID_Sportart = 1 AND Datum >= "
      "'07.03.2020' AND Datum <= '14.03.2020' ORDER BY ID_Wettbewerb, Datum");
  ASSERT_EQ(commands.size(), 1u);
  auto& select = FirstSelect(*commands[0]);
  ASSERT_EQ(select.FElements.size(), 1u);
  EXPECT_TRUE(select.FElements[0]->IsAllColumns());
  // The whole join counts as a single table reference, and its node holds both tables in FLeft and
  // FRight.
  ASSERT_EQ(select.FTableReferences.size(), 1u);
  auto& join = *select.FTableReferences[0];
  EXPECT_EQ(join.FJoinType, TTdbJoinType::tjtInnerJoin);
  EXPECT_EQ(join.FLeft->FTableName, u"Spielpaarung");
  EXPECT_EQ(join.FLeft->FAlias, u"s1");
  EXPECT_EQ(join.FRight->AliasOrName(), u"e1");
  // The ON condition is a boolean expression whose first term carries the comparison. Its left
  // operand s1.ID_Spielpaarung keeps the alias s1 as FTableName, not the table's real name.
  auto& on = *join.FOnCondition->FTerm->FFactor;
  EXPECT_EQ(on.FOperator, TTdbComparisonOperator::tcoEqual);
  EXPECT_EQ(Simple(*on.FLeft).FTableName, u"s1");
  EXPECT_EQ(Simple(*on.FLeft).FColumnName, u"ID_Spielpaarung");

  std::vector<TTdbComparisonOperator> ops;
  // Conditions joined by AND form a singly linked list of terms through FNext, one factor each, in
  // source order, so walking the list yields the four operators.
  for (auto* t = select.FWhere->FTerm.get(); t; t = t->FNext.get())
    ops.push_back(t->FFactor->FOperator);
  using O = TTdbComparisonOperator;
  EXPECT_EQ(ops, (std::vector<O>{O::tcoEqual, O::tcoEqual, O::tcoGreaterOrEqual,
                                 O::tcoLessOrEqual}));
  // Two FNext hops reach the third term, Datum >= '07.03.2020'. A date written only in quotes
  // stays an lkString literal with its text unchanged, unlike the DATE-prefixed literal of the
  // next test.
  auto& dateLiteral = Simple(*select.FWhere->FTerm->FNext->FNext->FFactor->FRight);
  EXPECT_EQ(dateLiteral.FLiteralKind, TTdbLiteralKind::lkString);
  EXPECT_EQ(dateLiteral.FLiteralText, u"07.03.2020");

  // ORDER BY is held by the query command, not by the select block, so the command itself is cast.
  auto& query = dynamic_cast<TTdbSqlQuery&>(*commands[0]);
  ASSERT_EQ(query.FOrderBy.size(), 2u);
  EXPECT_EQ(query.FOrderBy[0]->ColumnNameOrIdx(), u"ID_Wettbewerb");
  // No ASC or DESC is written for Datum, and FAscending is still true.
  EXPECT_TRUE(query.FOrderBy[1]->FAscending);
  // Both lists name the two sides of the join in the order they appear after FROM.
  EXPECT_EQ(commands[0]->GetTableList(),
            (std::vector<std::u16string>{u"Spielpaarung", u"Estimations"}));
  EXPECT_EQ(commands[0]->GetAliasList(), (std::vector<std::u16string>{u"s1", u"e1"}));
}

TEST(SqlTree, ParameterNamesLiteralsAndQualifiers) {
  auto commands = ParseAll(
      "SELECT 'O''Neil', 'Ω', \"a\"\"b\", 'x', 1.5E3, 7, "
      "99999999999999999999, NULL, TRUE, DATE '07.03.2020' FROM t WHERE a = :ID_Verband");
  auto& select = FirstSelect(*commands[0]);
  auto element = [&](size_t i) -> TTdbSimpleFactor& {
    return Simple(*select.FElements[i]->FExpression);
  };
  // A doubled single quote inside a string literal stands for one quote, so 'O''Neil' is stored as
  // O'Neil.
  EXPECT_EQ(element(0).FLiteralText, u"O'Neil");
  EXPECT_EQ(element(0).FLiteralKind, TTdbLiteralKind::lkString);
  // The same quoting gives lkWideString for 'Ω' but lkString for 'x', so the kind follows the
  // characters the literal holds.
  EXPECT_EQ(element(1).FLiteralKind, TTdbLiteralKind::lkWideString);
  // Double quotes delimit an identifier, not a string: "a""b" becomes the column name a"b, with
  // the doubled quote collapsed.
  EXPECT_EQ(element(2).FColumnName, u"a\"b");
  EXPECT_EQ(element(3).FLiteralKind, TTdbLiteralKind::lkString);
  EXPECT_EQ(element(4).FLiteralKind, TTdbLiteralKind::lkFloat);
  EXPECT_DOUBLE_EQ(element(4).FFloatValue, 1500.0);
  EXPECT_EQ(element(5).FIntValue, 7);
  // A whole number of twenty digits is stored as lkFloat rather than as an integer literal.
  EXPECT_EQ(element(6).FLiteralKind, TTdbLiteralKind::lkFloat);
  EXPECT_EQ(element(7).FLiteralKind, TTdbLiteralKind::lkNull);
  EXPECT_TRUE(element(8).FBoolValue);
  // The DATE keyword makes an lkDate literal, and it keeps the same text as the merely quoted
  // form.
  EXPECT_EQ(element(9).FLiteralKind, TTdbLiteralKind::lkDate);
  EXPECT_EQ(element(9).FLiteralText, u"07.03.2020");
  // :ID_Verband on the right of the WHERE comparison becomes a parameter factor, and its name is
  // stored without the colon.
  auto& param = Simple(*select.FWhere->FTerm->FFactor->FRight);
  EXPECT_EQ(param.FKind, TTdbSimpleFactorKind::sfkParameter);
  EXPECT_EQ(param.FParameterName, u"ID_Verband");

  // A table qualifier written as a quoted file path keeps only the file's base name, without
  // directory or extension, so the table is Spiele.
  auto qualified = Expr("\"c:\\data\\Spiele.DAT\".Datum");
  EXPECT_EQ(Simple(*qualified).FTableName, u"Spiele");
  EXPECT_EQ(Simple(*qualified).FColumnName, u"Datum");
}

// a - b - c is (a - b) - c and a - b + c is (a - b) + c: the nested operator is flipped.
TEST(SqlTree, AdditiveChainsEvaluateFromTheLeft) {
  // Pairs the source text with the operator expected on each link of the FNext chain, head first;
  // the last operand always carries aoNone.
  struct Case {
    const char* text;
    std::vector<TTdbAddOperator> stored;
  };
  using A = TTdbAddOperator;
  // Trace "a - b + c": a stores aoMinus and b stores aoMinus. The chain nests to the right as a -
  // (b - c), which equals (a - b) + c. In the same way "a - b - c" stores minus, plus: a - (b +
  // c).
  const Case cases[] = {
      {"a - b - c", {A::aoMinus, A::aoPlus, A::aoNone}},
      {"a - b + c", {A::aoMinus, A::aoMinus, A::aoNone}},
      {"a + b - c", {A::aoPlus, A::aoMinus, A::aoNone}},
      {"a - b + c - d", {A::aoMinus, A::aoMinus, A::aoMinus, A::aoNone}},
  };
  for (const auto& c : cases) {
    auto e = Expr(c.text);
    std::vector<A> stored;
    // Each expression node holds one operand and the operator that links it to the rest of the
    // chain in FNext.
    for (auto* x = e.get(); x; x = x->FNext.get()) stored.push_back(x->FOperator);
    EXPECT_EQ(stored, c.stored) << c.text;
    // Printing the tree gives back the source text, so the printer undoes the flipping.
    EXPECT_EQ(test::Text(*e), c.text);
  }
  // Evaluating the stored nesting gives the left-to-right value.
  auto e = Expr("10 - 3 + 2 - 1");
  // Evaluates the right-nested chain recursively; std::function lets the lambda call itself
  // through the captured name. For 10 - 3 + 2 - 1 every link stores aoMinus, so the result is 10 -
  // (3 - (2 - 1)) = 10 - 2 = 8, the left-to-right value.
  std::function<std::int64_t(const TTdbExpression&)> eval = [&](const TTdbExpression& x) {
    const std::int64_t v = Simple(x).FIntValue;
    if (!x.FNext) return v;
    return x.FOperator == A::aoMinus ? v - eval(*x.FNext) : v + eval(*x.FNext);
  };
  EXPECT_EQ(eval(*e), 8);
}

TEST(SqlTree, JoinsChainToTheLeftAndTheRightSideTakesItsOwnJoins) {
  // Two joins in a row nest to the left: the outer node is the LEFT JOIN with c on its right, and
  // its left side is the inner join of a and b.
  auto commands = ParseAll("SELECT * FROM a JOIN b ON x = 1 LEFT JOIN c ON y = 2");
  auto& outer = *FirstSelect(*commands[0]).FTableReferences[0];
  EXPECT_EQ(outer.FJoinType, TTdbJoinType::tjtLeftOuterJoin);
  EXPECT_EQ(outer.FRight->FTableName, u"c");
  EXPECT_EQ(outer.FLeft->FJoinType, TTdbJoinType::tjtInnerJoin);
  EXPECT_EQ(outer.FLeft->FLeft->FTableName, u"a");

  // After CROSS JOIN the right side also takes the JOIN that follows, so b JOIN c becomes one
  // nested right operand, as the brackets in the printed text show.
  commands = ParseAll("SELECT * FROM a CROSS JOIN b JOIN c ON y = 2");
  auto& cross = *FirstSelect(*commands[0]).FTableReferences[0];
  EXPECT_EQ(cross.FJoinType, TTdbJoinType::tjtCrossJoin);
  EXPECT_EQ(cross.FLeft->FTableName, u"a");
  EXPECT_EQ(cross.FRight->FJoinType, TTdbJoinType::tjtInnerJoin);
  EXPECT_EQ(cross.FRight->FLeft->FTableName, u"b");
  EXPECT_EQ(test::Text(*commands[0]), "SELECT * FROM a CROSS JOIN (b JOIN c ON y = 2)");
}

TEST(SqlTree, ConditionsBracketsNotAndSubqueries) {
  auto commands = ParseAll(
      "SELECT * FROM t WHERE NOT (a = 1 OR b = 2) AND (c + 1) * 2 > 3 AND d NOT LIKE 'x!%' "
      "ESCAPE '!' AND e NOT IN (1, 2) AND f IS NOT NULL AND g >= ALL (SELECT h FROM u) AND "
      "EXISTS (SELECT * FROM u WHERE u.k = t.k) AND i BETWEEN 1 AND 5");
  auto& select = FirstSelect(*commands[0]);
  std::vector<TTdbBooleanFactor*> f;
  // Collects the eight factors joined by AND in source order, so f[i] is the i-th condition of the
  // WHERE.
  for (auto* t = select.FWhere->FTerm.get(); t; t = t->FNext.get()) f.push_back(t->FFactor.get());
  ASSERT_EQ(f.size(), 8u);
  // NOT before a bracket sets FNot and keeps the bracketed condition whole in FCondition instead
  // of building a comparison.
  EXPECT_TRUE(f[0]->FNot);
  ASSERT_TRUE(f[0]->FCondition);
  EXPECT_TRUE(f[0]->FCondition->FNext);  // the OR stays inside the bracket
  EXPECT_EQ(f[1]->FOperator, TTdbComparisonOperator::tcoGreater);
  // The left side of > begins with (c + 1), which is held as one parenthesized simple factor.
  EXPECT_EQ(Simple(*f[1]->FLeft).FKind, TTdbSimpleFactorKind::sfkParenthesized);
  // NOT LIKE and NOT IN are both reported by IsNegated, and the ESCAPE text is kept as a single
  // character.
  EXPECT_TRUE(f[2]->IsNegated());
  EXPECT_EQ(f[2]->FLikeEscapeChar, u'!');
  EXPECT_EQ(f[3]->FValueSet->FItems.size(), 2u);
  EXPECT_TRUE(f[3]->IsNegated());
  EXPECT_EQ(f[4]->FOperator, TTdbComparisonOperator::tcoIsNotNull);
  // Quantified comparisons and EXISTS are built as TTdbSqlSubQueryComparison. The pointer
  // dynamic_cast yields nullptr for any other factor, and the ASSERT stops the test before that
  // pointer is dereferenced.
  auto* all = dynamic_cast<TTdbSqlSubQueryComparison*>(f[5]);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->FQuantifier, TTdbSubQueryQuantifier::sqqAll);
  auto* exists = dynamic_cast<TTdbSqlSubQueryComparison*>(f[6]);
  ASSERT_NE(exists, nullptr);
  EXPECT_EQ(exists->FOperator, TTdbComparisonOperator::tcoExists);
  EXPECT_EQ(f[7]->FOperator, TTdbComparisonOperator::tcoBetween);
  // BETWEEN needs a second bound, which is held in FRight2.
  EXPECT_TRUE(f[7]->FRight2);
}

TEST(SqlTree, FunctionsAndTheirSpecialForms) {
  struct Case {
    const char* text;
    TSqlStdFunctionId id;
    size_t arguments;
  };
  using F = TSqlStdFunctionId;
  // The counts are of stored arguments, not written ones. COUNT(*) stores none. SUBSTRING's FROM
  // and FOR parts become arguments two and three. TRIM with LEADING and EXTRACT keep only the
  // value operand. CURRENTRECORDID(t) stores none. TODAY, NOW and MAX parse without brackets, and
  // lower-case names such as count and len are recognised.
  const Case cases[] = {
      {"COUNT(*)", F::sfCount, 0},          {"count(a)", F::sfCount, 1},
      {"TODAY", F::sfCurrentDate, 0},       {"NOW", F::sfCurrentTime, 0},
      {"len(a)", F::sfLength, 1},           {"STR(a, 1, 2, 3, 4, 5)", F::sfStr, 6},
      {"LTRIM(a)", F::sfLTrim, 1},          {"SUBSTRING(a FROM 2 FOR 3)", F::sfSubstring, 3},
      {"TRIM(LEADING 'x' FROM a)", F::sfTrim, 1}, {"TRIM(a)", F::sfTrim, 1},
      {"CAST(a AS VARCHAR(20))", F::sfCast, 1}, {"EXTRACT(Year FROM d)", F::sfExtract, 1},
      {"CURRENTRECORDID(t)", F::sfCurrentRecordId, 0}, {"MAX", F::sfMax, 0},
  };
  for (const auto& c : cases) {
    auto e = Expr(c.text);
    // The reference cast throws std::bad_cast when the function is not a standard one.
    auto& f = dynamic_cast<TSqlStdFunction&>(*Simple(*e).FFunction);
    EXPECT_EQ(f.FFunction, c.id) << c.text;
    EXPECT_EQ(f.FArguments.size(), c.arguments) << c.text;
  }
  // The trim mode and the trim character sit on the function node itself, not among its arguments.
  auto trim = Expr("TRIM(TRAILING '-' FROM a)");
  auto& t = dynamic_cast<TSqlStdFunction&>(*Simple(*trim).FFunction);
  EXPECT_EQ(t.FTrimMode, TTdbTrimMode::tmTrailing);
  EXPECT_EQ(t.FTrimCharacter, u"-");
  // A data function; a standard function of the same name wins.
  auto year = Expr("Year(d)");
  // Pointer casts are used so that a function of the wrong class fails as a plain expectation.
  // NewGuid becomes a data function call even without brackets.
  EXPECT_NE(dynamic_cast<TTdbDataFunctionCall*>(Simple(*year).FFunction.get()), nullptr);
  auto fill = Expr("FillStr(a, 1, 2)");
  EXPECT_NE(dynamic_cast<TSqlStdFunction*>(Simple(*fill).FFunction.get()), nullptr);
  auto guid = Expr("NewGuid");
  EXPECT_NE(dynamic_cast<TTdbDataFunctionCall*>(Simple(*guid).FFunction.get()), nullptr);
}

TEST(SqlTree, ColumnDefinitionsAndTableOptions) {
  auto commands = ParseAll(
      "CREATE TABLE Spiele ENCRYPTION 'AES' PASSWORD 'geheim' LEVEL 6 ("
      "ID AUTOINC('[ID]', 5) UNIQUE, Name VARCHAR(40) COLLATE DE NOT NULL, "
      "Quote DOUBLE PRECISION, Zeit TIME(3), Art ENUM('a', b), Ref LINK(Team), "
      "Summe INTEGER SET a + b, Flag BOOLEAN DEFAULT TRUE, "
      "CONSTRAINT c1 CHECK (Quote > 0), PRIMARY KEY (ID), "
      "FOREIGN KEY (Ref) REFERENCES Team (ID) ON DELETE CASCADE ON UPDATE NO ACTION)");
  auto& create = dynamic_cast<TTdbSqlCreateTableCommand&>(*commands[0]);
  // The number after LEVEL ends up in Encryption, and the password text is kept as written.
  EXPECT_EQ(create.FOptions.Encryption, 6);
  EXPECT_EQ(create.FOptions.Password, u"geheim");
  // Eight column definitions. The CONSTRAINT, PRIMARY KEY and FOREIGN KEY clauses go to
  // FConstraints instead, three entries in the written order.
  ASSERT_EQ(create.FColumns.size(), 8u);
  auto& id = *create.FColumns[0]->FType;
  EXPECT_EQ(id.FType, TTdbSqlType::sqlAutoInc);
  // The AUTOINC indication written in square brackets is stored with curly braces. The column
  // reports NOT NULL although only UNIQUE is written.
  EXPECT_EQ(id.FAutoIncIndication, u"{ID}");
  EXPECT_EQ(id.FAutoIncValue, 5);
  EXPECT_TRUE(id.FUnique);
  EXPECT_TRUE(id.FNotNull);
  auto& name = *create.FColumns[1]->FType;
  EXPECT_EQ(name.FSize, 40);
  EXPECT_EQ(name.FCollation, u"DE");
  EXPECT_TRUE(name.FNotNull);
  // DOUBLE PRECISION has no written precision yet stores 4, while TIME(3) stores the written 3.
  EXPECT_EQ(create.FColumns[2]->FType->FPrecision, 4);
  EXPECT_EQ(create.FColumns[3]->FType->FPrecision, 3);
  // ENUM accepts both quoted and bare values.
  EXPECT_EQ(create.FColumns[4]->FType->FEnumValues, (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(create.FColumns[5]->FType->FLinkTable, u"Team");
  EXPECT_TRUE(create.FColumns[6]->FCalculation);
  EXPECT_TRUE(create.FColumns[7]->FDefault);
  ASSERT_EQ(create.FConstraints.size(), 3u);
  EXPECT_EQ(create.FConstraints[0]->FName, u"c1");
  // ON DELETE CASCADE and ON UPDATE NO ACTION give the foreign key two actions; only the first has
  // Cascade set.
  EXPECT_EQ(create.FConstraints[2]->FActions.size(), 2u);
  EXPECT_TRUE(create.FConstraints[2]->FActions[0].Cascade);
}

TEST(SqlTree, TypeAndFunctionTables) {
  EXPECT_EQ(GetTdbType(TTdbSqlType::sqlNone), 255);
  EXPECT_EQ(GetTdbType(TTdbSqlType::sqlInteger), 16);
  EXPECT_EQ(GetTdbType(TTdbSqlType::sqlVarChar), 1);
  EXPECT_EQ(GetTdbType(TTdbSqlType::sqlWChar), 18);
  EXPECT_EQ(GetTdbType(TTdbSqlType::sqlGuid), 21);
  // FindSqlType ignores case, so "real" gives sqlDouble, and it returns std::nullopt for a name it
  // does not know.
  EXPECT_STREQ(GetSqlTypeName(TTdbSqlType::sqlDouble), "DECIMAL");
  EXPECT_EQ(FindSqlType(u"real"), TTdbSqlType::sqlDouble);
  EXPECT_EQ(FindSqlType(u"Numeric"), std::nullopt);
  // The info tables are indexed by id. Every entry from 0 up to the last id must carry its own id,
  // so an entry stored out of order fails here.
  for (int i = 0; i <= static_cast<int>(TSqlStdFunctionId::sfUpper); ++i)
    EXPECT_EQ(static_cast<int>(StdFunctionInfo(static_cast<TSqlStdFunctionId>(i)).Id), i);
  for (int i = 0; i <= static_cast<int>(TTdbDataFunc::dfNewGuid); ++i)
    EXPECT_EQ(static_cast<int>(DataFunctionInfo(static_cast<TTdbDataFunc>(i)).Id), i);
  EXPECT_STREQ(FindComparisonString(TTdbComparisonOperator::tcoUnequal), "<>");
  // An operator without a symbol yields an empty string, not a null pointer.
  EXPECT_STREQ(FindComparisonString(TTdbComparisonOperator::tcoEqualNull), "");
  EXPECT_STREQ(SqlTokenTypeText(TSqlTokenType::sqltReference),
               "<name of table, index, column etc.>");
  EXPECT_STREQ(SqlTokenTypeText(TSqlTokenType::sqltFulltextIndex), "FULLTEXTINDEX");
}

TEST(SqlTree, ParseConditionAndParameterStandAlone) {
  TSqlParser p(u"a = 1 OR b IS NULL");
  p.InitParsing(nullptr);
  auto c = p.ParseCondition();
  p.ParseEnd();
  EXPECT_EQ(test::Text(*c), "a = 1 OR b IS NULL");

  // ParseCondition stops before the leftover b, and ParseEnd then throws because a token is left.
  TSqlParser q(u"a = 1 b");
  q.InitParsing(nullptr);
  q.ParseCondition();
  EXPECT_THROW(q.ParseEnd(), ETdbSqlUnexpectedToken);

  // With local formats allowed, a comma acts as the decimal separator. -1,5 gives the float 1.5,
  // and the minus is kept as the factor's FSign rather than in the value.
  TSqlParser local(u"-1,5");
  local.SetAllowLocalFormats(true);
  auto value = local.ParseParameter();
  EXPECT_EQ(value->FSign, TTdbSign::sgMinus);
  EXPECT_DOUBLE_EQ(dynamic_cast<TTdbSimpleFactor&>(*value).FFloatValue, 1.5);
}

}  // namespace
}  // namespace tdb
