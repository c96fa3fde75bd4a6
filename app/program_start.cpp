#include "app/program_start.h"

#include <QApplication>
#include <QStyleFactory>

#include "app/data/data_module_toto.h"
#include "app/form_copyright.h"
#include "app/form_toto.h"
#include "app/german_ui.h"
#include "app/widgets/data_error.h"
#include "app/widgets/text_codec.h"

namespace toto::app {

void PrepareApplication(QApplication& application) {
  // The themed style of the platform where it has one, else Qt's own.
  if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
  application.setApplicationName("Varnek's Quotix 7.3");
  UseGerman(application);
}

TProgram::TProgram(const QString& programDirectory) {
  FMain = std::make_unique<TForm_Toto>();
  if (!programDirectory.isEmpty()) FMain->SetProgrammverzeichnis(programDirectory);
  FCopyright = new TForm_Copyright(FMain.get());
  FMain->Form_Copyright = FCopyright;
  FMain->ShowAvailableCommands();
  // The data module comes last; it touches no file until the main window is shown.
  FData = std::make_unique<toto::data::TDataModule_Toto>();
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
