#pragma once
// The dialogs' data from the program's data module: the settings of the chosen
// association (Table_Toto), the chosen week and year (Table_Wahl) and the stored rows of
// the selection. The rows are read through a table of their own, linked to Wahl as
// Table_Reihen is, so reading them moves neither the rows grid nor its security detail.
//
//   toto::output::Datenmodul_Quelle quelle(dm);
//   toto::output::TForm_Druck druck(quelle, nullptr, &hauptfenster);
#include "app/data/data_module_toto.h"
#include "output/ausgabe_quelle.h"

namespace toto::output {

class Datenmodul_Quelle : public Ausgabe_Quelle {
 public:
  explicit Datenmodul_Quelle(data::TDataModule_Toto& dm) : FDm(dm) {}

  Toto_Einstellungen Einstellungen() const override;
  int Woche_aktuell() const override;
  int Jahr_aktuell() const override;
  std::vector<Gespeicherte_Reihe> Reihen() const override;

 private:
  data::TDataModule_Toto& FDm;
};

}  // namespace toto::output
