#pragma once
// TTdbQuery: the result of one SQL statement as a dataset. Parameters are named in the
// text by a colon before the name; values of parameters without their own value come
// from DataSource's dataset (the field of the same name). With RequestLive a
// single-table result can be edited and writes through to the table.
//
//   TTdbQuery q;
//   q.SetDatabaseName("Toto");
//   q.SQL().Clear();
//   q.SQL().Add("SELECT * FROM System WHERE ID_Verband = :V");
//   q.ParamByName("V").SetAsInteger(3);
//   q.Open();
#include <cstdint>
#include <string>
#include <vector>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/params.h"
#include "engine/access/dataset/tdb_dataset.h"

namespace tdb {
// The engine's query execution has a class of the same name (a prepared SELECT
// command); the component lives in an inline namespace of its own so that the two
// never meet at link time. Code names it tdb::TTdbQuery as usual.
inline namespace components {

class TTdbQuery;

// The statement text as a list of lines; every change re-reads the parameters.
class TSqlStrings {
 public:
  explicit TSqlStrings(TTdbQuery& owner) : FOwner(owner) {}
  void Clear();
  void Add(const std::string& line);
  // Lines joined with line feeds; setting splits at line feeds.
  std::string Text() const;
  void SetText(const std::string& text);
  const std::vector<std::string>& Lines() const { return FLines; }

 private:
  void Changed();
  TTdbQuery& FOwner;
  std::vector<std::string> FLines;
};

class TTdbQuery : public TTdbDataSet {
 public:
  TTdbQuery();
  ~TTdbQuery() override;

  TSqlStrings& SQL() { return FSql; }
  const TSqlStrings& SQL() const { return FSql; }
  TParams& Params() { return FParams; }
  // Raises "Parameter '%s' nicht gefunden" when there is none.
  TParam& ParamByName(const std::string& name) { return FParams.ParamByName(name); }
  bool ParamCheck = true;

  bool RequestLive = false;
  bool RequestStable = false;
  bool UniDirectional = false;

  // The source of values for parameters without a value of their own. A source linked
  // back to this query is refused.
  TDataSource* DataSource() const { return FDataLink.DataSource(); }
  void SetDataSource(TDataSource* source);
  TDataSource* GetDataSource() const override { return DataSource(); }

  void Prepare();
  void Unprepare();
  bool Prepared() const { return FStatement != 0 && FPreparedByUser; }
  // Runs a statement without result; RowsAffected tells how many rows it wrote.
  void ExecSQL();
  std::int32_t RowsAffected() const { return FRowsAffected; }

 protected:
  int OpenCursor() override;
  void CloseCursor() override;
  bool CursorCanModify() const override { return FLive && RequestLive; }

 private:
  friend class TSqlStrings;
  // Follows the parameter source: a new record there re-opens the query.
  class TQueryDataLink : public TDataLink {
   public:
    explicit TQueryDataLink(TTdbQuery& query) : FQuery(query) {}

   protected:
    void ActiveChanged() override;
    void RecordChanged(TField* field) override;

   private:
    TTdbQuery& FQuery;
  };
  void SqlChanged();
  void PrepareStatement();
  void FreeStatement();
  void BindParams();
  // Prepares when needed, passes the parameter values and executes.
  void Execute();
  // A closed query without statement needs its database no longer.
  void ReleaseDatabaseIfIdle();

  TSqlStrings FSql;
  TParams FParams;
  TQueryDataLink FDataLink;
  int FStatement = 0;
  bool FPreparedByUser = false;
  bool FLive = false;
  std::int32_t FRowsAffected = -1;
};

}  // namespace components
}  // namespace tdb
