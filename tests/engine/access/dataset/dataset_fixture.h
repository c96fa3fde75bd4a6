#pragma once
// A small in-memory dataset with one column of each type, and a recorder of the events
// of datasets and data sources in the order they happen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/access/dataset/data_source.h"
#include "engine/access/dataset/mem_dataset.h"

namespace tdb::test {

// Columns: ID (AutoInc), Nr (Smallint), Name (String 10), Wert (Float), Tag (Date),
// Notiz (Memo).
inline void AddTestColumns(TMemDataSet& ds) {
  ds.AddColumn("ID", ftAutoInc);
  ds.AddColumn("Nr", ftSmallint);
  ds.AddColumn("Name", ftString, 10);
  ds.AddColumn("Wert", ftFloat);
  ds.AddColumn("Tag", ftDate);
  ds.AddColumn("Notiz", ftMemo);
}

class EventLog {
 public:
  void Watch(TDataSet& ds) {
    const std::string n = ds.Name;
    auto on = [this, n](const char* what) {
      return [this, n, what](TDataSet&) { Log.push_back(n + "." + what); };
    };
    ds.BeforeOpen = on("BeforeOpen");
    ds.AfterOpen = on("AfterOpen");
    ds.BeforeClose = on("BeforeClose");
    ds.AfterClose = on("AfterClose");
    ds.BeforeInsert = on("BeforeInsert");
    ds.AfterInsert = on("AfterInsert");
    ds.BeforeEdit = on("BeforeEdit");
    ds.AfterEdit = on("AfterEdit");
    ds.BeforePost = on("BeforePost");
    ds.AfterPost = on("AfterPost");
    ds.BeforeCancel = on("BeforeCancel");
    ds.AfterCancel = on("AfterCancel");
    ds.BeforeDelete = on("BeforeDelete");
    ds.AfterDelete = on("AfterDelete");
    ds.BeforeScroll = on("BeforeScroll");
    ds.AfterScroll = on("AfterScroll");
    ds.BeforeRefresh = on("BeforeRefresh");
    ds.AfterRefresh = on("AfterRefresh");
    ds.OnNewRecord = on("OnNewRecord");
  }
  void Watch(TDataSource& src, const std::string& name) {
    src.OnDataChange = [this, name](TDataSource&, TField* f) {
      Log.push_back(name + ".DataChange(" + (f ? f->FieldName() : "nil") + ")");
    };
    src.OnStateChange = [this, name](TDataSource& s) {
      static const char* names[] = {"dsInactive", "dsBrowse", "dsEdit", "dsInsert"};
      Log.push_back(name + ".StateChange(" +
                    (s.State() <= dsInsert ? names[s.State()] : "other") + ")");
    };
  }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Log);
    return out;
  }
  std::vector<std::string> Log;
};

}  // namespace tdb::test
