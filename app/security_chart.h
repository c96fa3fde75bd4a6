#pragma once
// TSicherheitsdiagramm: the chart of the rows view. One line per prize rank shows how
// the rank's security grows with the number of stored rows (x: "Reihe", y: "Sicherheit
// %"), so that the user sees where more rows stop paying off. A dashed line marks the
// row selected in the rows grid, and the legend shows each rank's security at that
// row. Only stored rows are drawn: rows left blank by a shorter run and the values of
// an evaluation that was switched off are not part of the course.
//
// The chart reads its data lazily through Quelle when it is shown after being marked
// stale, so that the many moves of a long computation cost nothing:
//
//   chart->Quelle = [&] { return data.Sicherheitsverlauf(); };
//   chart->Veraltet();          // the stored rows may have changed
//   chart->SetMarkierung(12);   // row 12 is selected (0: none)
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "app/data/data_module_toto.h"

namespace toto::app {

class TSicherheitsdiagramm : public QWidget {
  Q_OBJECT

 public:
  using TVerlauf = toto::data::TDataModule_Toto::TSicherheitsverlauf;
  // One rank's course: security (0 … 100) per row number, in row order.
  using TKurve = std::vector<std::pair<int, double>>;

  explicit TSicherheitsdiagramm(QWidget* parent = nullptr);

  std::function<TVerlauf()> Quelle;
  // The data may have changed: read again before the next paint.
  void Veraltet();
  void SetMarkierung(int reihe);
  int Markierung() const { return FMarkierung; }

  // What the chart draws (read first when stale): the number of stored rows (the end
  // of the x axis) and the course of each rank in use.
  int Reihen();
  const std::map<int, TKurve>& Kurven();
  // The caption of a rank's line in the legend, with its value at the marked row when
  // a row is marked: "Rang 2." or "Rang 2.: 57 %".
  QString Legende(int rang);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void Lesen();

  bool FVeraltet = true;
  int FReihen = 0;
  int FMarkierung = 0;
  std::map<int, TKurve> FKurven;
};

}  // namespace toto::app
