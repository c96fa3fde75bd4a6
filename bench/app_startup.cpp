// The program's start-up and a change of the week, offscreen, on a provisioned
// database:
//  - StartUp: the windows and the data module made, the main window shown, the database
//    opened, the start-up selection written and every view bound to its data; the same
//    iteration also shows a bare Qt main window, and the counters give both times and
//    their ratio (the peer is what Qt alone costs).
//  - WeekChange: the selection moved to another week as a selection list does it (post
//    Wahl, edit again, the views re-linked and re-read), between two known weeks.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>

#include "app/data/data_module_toto.h"
#include "app/form_toto.h"
#include "app/program_start.h"
#include "tools/totodb/provision/provision.h"

namespace {

using Clock = std::chrono::steady_clock;

QString& ProgramDirectory() {
  static QTemporaryDir dir;
  static QString path = [] {
    toto::provision::TotoOptions options;
    options.Today = {2026, 12, 10};
    toto::provision::CreateTotoDatabase(dir.path().toStdString(), options);
    return dir.path() + "/";
  }();
  return path;
}

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void StartUp(benchmark::State& state) {
  const QString dir = ProgramDirectory();
  Clock::duration program{}, bare{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      toto::app::TProgram started(dir);
      if (!started.Start()) state.SkipWithError("database not opened");
      QApplication::processEvents();
      benchmark::DoNotOptimize(started.Main().DBGrid_Spielpaarungen->GridModel()->rowCount());
      program += Clock::now() - t0;
    }
    auto t1 = Clock::now();
    {
      QMainWindow window;
      window.setFixedSize(1024, 768);
      window.setCentralWidget(new QLabel("Toto"));
      window.show();
      QApplication::processEvents();
      bare += Clock::now() - t1;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["startup_ms"] = Milliseconds(program) / n;
  state.counters["bare_window_ms"] = Milliseconds(bare) / n;
  state.counters["ratio"] = Milliseconds(program) / Milliseconds(bare);
}
BENCHMARK(StartUp)->Unit(benchmark::kMillisecond)->Iterations(10);

void WeekChange(benchmark::State& state) {
  toto::app::TProgram program(ProgramDirectory());
  if (!program.Start()) {
    state.SkipWithError("database not opened");
    return;
  }
  toto::data::TDataModule_Toto& data = program.Data();
  toto::app::TForm_Toto& main = program.Main();
  int week = 49;
  for (auto _ : state) {
    week = week == 49 ? 50 : 49;
    if (data.Table_Wahl.State() != tdb::dsEdit) data.Table_Wahl.Edit();
    data.Feld("Table_WahlWoche_aktuell").SetAsInteger(week);
    main.DBLookupComboBox_Wahl_Auswahllisten();
    QApplication::processEvents();
    benchmark::DoNotOptimize(main.DBGrid_Spielpaarungen->GridModel()->rowCount());
  }
  program.Shutdown();
}
BENCHMARK(WeekChange)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  toto::app::PrepareApplication(application);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
