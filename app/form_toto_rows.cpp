// The main window's rows view at work: the win evaluation, the rank filter that the
// winnings grid switches, and the security chart that follows the rows grid.
#include <QEvent>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/security_chart.h"
#include "app/widgets/data_error.h"

namespace toto::app {
namespace {

// Keeps a widget outside the rows view shown exactly while the view is.
class TAnsicht_folgen : public QObject {
 public:
  TAnsicht_folgen(QWidget* ansicht, QWidget* folger) : QObject(folger), FFolger(folger) {
    ansicht->installEventFilter(this);
    folger->setVisible(!ansicht->isHidden());
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
      FFolger->setVisible(!static_cast<QWidget*>(watched)->isHidden());
    return false;
  }

 private:
  QWidget* FFolger;
};

}  // namespace

void TForm_Toto::ConnectRowsView() {
  connect(DBGrid_Gewinn, &widgets::TDBGrid::Entered, this, &TForm_Toto::DBGrid_GewinnEnter);
  // A move to another column counts as entering only while the user is in the grid;
  // the grid also selects its first cell when it is bound.
  connect(DBGrid_Gewinn, &widgets::TDBGrid::ColumnEntered, this, [this] {
    if (DBGrid_Gewinn->hasFocus()) DBGrid_GewinnEnter();
  });
  connect(DBGrid_Gewinn, &widgets::TDBGrid::Exited, this, &TForm_Toto::DBGrid_GewinnExit);

  new TAnsicht_folgen(Panel_Reihen, Diagramm_Sicherheit);
  // The chart shows the stored rows only while the rows grid does.
  Diagramm_Sicherheit->Quelle = [this]() -> TSicherheitsdiagramm::TVerlauf {
    if (!FDatabaseOpen || DBGrid_Reihen->DataSource() != &FData->DataSource_Reihen) return {};
    return FData->Sicherheitsverlauf();
  };
  widgets::TDBGridModel* rows = DBGrid_Reihen->GridModel();
  connect(rows, &QAbstractItemModel::modelReset, Diagramm_Sicherheit, &TSicherheitsdiagramm::Veraltet);
  connect(rows, &widgets::TDBGridModel::ActiveRowChanged, this, &TForm_Toto::RowsGridMoved);
}

void TForm_Toto::RowsGridMoved() {
  int reihe = 0;
  if (FDatabaseOpen && DBGrid_Reihen->DataSource() == &FData->DataSource_Reihen && FData->Table_Reihen.Active() &&
      !FData->Table_Reihen.IsEmpty())
    reihe = FData->Feld("Table_ReihenReihe").AsInteger();
  Diagramm_Sicherheit->SetMarkierung(reihe);
}

void TForm_Toto::DBGrid_GewinnEnter() {
  if (FDatabaseOpen) widgets::GuardDataOperation(DBGrid_Gewinn, [&] { FData->Rangfilter_schalten(true); });
}

void TForm_Toto::DBGrid_GewinnExit() {
  if (FDatabaseOpen) widgets::GuardDataOperation(DBGrid_Gewinn, [&] { FData->Rangfilter_schalten(false); });
}

// The results are read with the match grid detached, so that it does not follow the
// walk through the matches; then every stored row gets its correct tips.
void TForm_Toto::Gewinnermittlung_durchfuehren() {
  if (!FDatabaseOpen) return;
  if (!Panel_Spielpaarungen->isHidden()) {
    Panel_Spielpaarungen->hide();
    Panel_Reihen->show();
    Panel_Reihen->repaint();
  }
  DBGrid_Spielpaarungen->SetDataSource(&FData->DataSource_Dummy);
  rows::Ergebnistabelle ergebnis;
  const bool gelesen = widgets::GuardDataOperation(this, [&] { ergebnis = FData->Ergebnisse_lesen(); });
  BindMatchGrid();
  if (gelesen) widgets::GuardDataOperation(this, [&] { FData->Richtige_speichern(ergebnis); });
  Bedienelemente_aktualisieren();
}

}  // namespace toto::app
