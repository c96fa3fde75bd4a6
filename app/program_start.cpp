#include "app/program_start.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/data/data_module_toto.h"
#include "app/form_copyright.h"
#include "app/form_option.h"
#include "app/form_option_druck.h"
#include "app/form_toto.h"
#include "app/german_ui.h"
#include "app/row_command.h"
#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"
#include "league/form_fixtura.h"
#include "output/datenmodul/datenmodul_quelle.h"
#include "output/form_ascii.h"
#include "output/form_druck.h"

namespace toto::app {

void PrepareApplication(QApplication& application) {
  // The themed style of the platform where it has one, else Qt's own.
  if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
  application.setApplicationName("Varnek's Quotix 7.3");
  UseGerman(application);
}

TProgram::TProgram(const QString& programDirectory) {
  // The data module object is made first so that the dialogs can hold it, but it touches
  // no file until the main window opens the database when it is first shown; the
  // windows come in their fixed order and the module's start follows them.
  FData = std::make_unique<toto::data::TDataModule_Toto>();
  toto::data::TDataModule_Toto& dm = *FData;
  FMain = std::make_unique<TForm_Toto>();
  if (!programDirectory.isEmpty()) FMain->SetProgrammverzeichnis(programDirectory);
  FMain->Form_Fixtura = new toto::league::TForm_Fixtura(dm, FMain.get());
  FAusgabeQuelle = std::make_unique<toto::output::Datenmodul_Quelle>(dm);
  auto* druck = new toto::output::TForm_Druck(*FAusgabeQuelle, nullptr, FMain.get());
  auto* ascii = new toto::output::TForm_ASCII(*FAusgabeQuelle, nullptr, FMain.get());
  TForm_Toto* main = FMain.get();
  for (toto::output::Ausgabe_Dialog* dialog : {static_cast<toto::output::Ausgabe_Dialog*>(druck),
                                               static_cast<toto::output::Ausgabe_Dialog*>(ascii)}) {
    dialog->SetProgrammverzeichnis(FMain->Programmverzeichnis);
    dialog->SetSpielansicht_sichtbar([main] { return main->MatchViewVisible(); });
  }
  FMain->Form_Druck = druck;
  FMain->Form_ASCII = ascii;
  FMain->Form_Option = new TForm_Option(FMain.get());
  FMain->Form_Option_Druck = new TForm_Option_Druck(FMain.get());
  FCopyright = new TForm_Copyright(FMain.get());
  FMain->Form_Copyright = FCopyright;
  auto* reihen = new TRow_Command(*FMain, dm);  // owned by the main window
  FMain->Reihenkuerzung = [reihen] { reihen->BitBtn_ReihenkuerzungClick(); };
  FMain->ShowAvailableCommands();
  FMain->SetDataModule(FData.get());

  toto::data::TDataModule_Toto* data = FData.get();
  FCopyright->Links = [data]() -> std::pair<QString, QString> {
    if (!data->Table_Wahl.Active()) return {};
    return {widgets::ToQString(data->Feld("Table_WahlWeb_Portal").AsString()),
            widgets::ToQString(data->Feld("Table_WahlWeb_Partner").AsString())};
  };
  FCopyright->OnClose = [this, data] {
    if (data->Table_Wahl.Active() && data->Table_Wahl.State() == tdb::dsEdit)
      widgets::GuardDataOperation(FCopyright, [&] { data->Table_Wahl.Post(); });
  };
}

TProgram::~TProgram() {
  Shutdown();
  // The windows go before the data module, so that no control outlives its data.
  FMain.reset();
  FData.reset();
}

bool TProgram::Start() {
  FMain->show();
  if (FMain->DatabaseOpen()) return true;
  FMain->hide();
  return false;
}

int TProgram::Run() {
  if (!Start()) return 1;
  int code = QApplication::exec();
  Shutdown();
  return code;
}

void TProgram::Shutdown() { FMain->Shutdown(); }

}  // namespace toto::app
