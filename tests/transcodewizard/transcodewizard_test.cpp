#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtCharts/QScatterSeries>
#include <cmath>
#include <filesystem>

#include "driverhub/driverhub.h"
#include "formkit/events/eventsearchform.h"
#include "support/synthetic_recording.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "toolkit/recordingload.h"
#include "tools/transcodekit/transcode.h"
#include "tools/transcodewizard/editsensors.h"
#include "tools/transcodewizard/fileconverter.h"
#include "tools/transcodewizard/outqex.h"
#include "tools/transcodewizard/sensorlayout.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace {

// Loads the file into the form through the format whose filter has `mask`.
bool LoadInto(TFileConverterForm& form, std::string const& path, char const* mask) {
  form.Loader().SetChooser([&](std::vector<std::string> const& filters, std::string const&, std::string& chosen,
                               int& index) {
    chosen = path;
    index = 0;
    for (size_t i = 0; i < filters.size(); ++i)
      if (filters[i].find(mask) != std::string::npos) index = static_cast<int>(i) + 1;
    return index > 0;
  });
  form.LoadFile();
  return form.Loader().Recording() != nullptr;
}

void SaveAs(TFileConverterForm& form, std::string const& path, int index) {
  form.SetSaveChooser([=](std::string const&, std::string& chosen, int& i) {
    chosen = path;
    i = index;
    return true;
  });
}

std::string RealVhdr() { return qextest::RealRecordingPath("brainvision/test.vhdr"); }

std::list<SensorType const*> Signals(qextest::SyntheticRecording& rec) {
  std::list<SensorType const*> sensors;
  rec.GetTIT()->GetSignalsList(sensors, Sensor::Physical);
  return sensors;
}

}  // namespace

TEST(SensorLayout, ProposalAndRectangularGrid) {
  EXPECT_EQ(sensorlayout::Propose(0).rows, 1);
  EXPECT_EQ(sensorlayout::Propose(0).cols, 0);
  EXPECT_EQ(sensorlayout::Propose(64).rows, 8);
  EXPECT_EQ(sensorlayout::Propose(64).cols, 8);
  sensorlayout::Layout l;
  l.rows = 3;
  const auto xy = sensorlayout::Apply(9, l);
  ASSERT_EQ(xy.size(), 9u);
  const double x[] = {-0.5, 0.0, 0.5};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(xy[i].first, x[i], 1e-12) << i;
    EXPECT_NEAR(xy[i].second, 0.5, 1e-12) << i;
  }
  // One row, or one column: that axis stays at the centre, never a non-number.
  for (int rows : {1, 4}) {
    l.rows = rows;
    for (auto const& [px, py] : sensorlayout::Apply(4, l)) {
      EXPECT_TRUE(std::isfinite(px) && std::isfinite(py)) << rows;
    }
  }
  l.rows = 1;
  EXPECT_NEAR(sensorlayout::Apply(4, l)[2].second, 0.0, 1e-12);
}

TEST(SensorsEdit, RenamesPlacesAndTypesOnce) {
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Fz"}, {"Cz"}, {"Fz"}, {"Fz"}};
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  TFormEditSensors dialog(nullptr, Signals(rec));
  dialog.show();
  dialog.hide();
  dialog.show();
  EXPECT_EQ(dialog.Types()->count(), static_cast<int>(SensorType::GetTypesCount())) << "type names are listed once";
  dialog.AutoRename();
  QTreeWidget* list = dialog.Unplaced();
  ASSERT_EQ(list->topLevelItemCount(), 4);
  EXPECT_EQ(list->topLevelItem(0)->text(0), "Fz_1");
  EXPECT_EQ(list->topLevelItem(1)->text(0), "Cz");
  EXPECT_EQ(list->topLevelItem(3)->text(0), "Fz_3");
  list->topLevelItem(1)->setSelected(true);
  dialog.AddSelected();
  EXPECT_EQ(dialog.Grid()->rowCount(), 1);
  EXPECT_EQ(list->topLevelItemCount(), 3);
  dialog.ApplyLayout();
  qextest::SaveShot(&dialog, "SensorsEdit");
  dialog.StoreAndClose();
  EXPECT_EQ(rec.Sensor(0)->GetName(), "Fz_1");
  EXPECT_TRUE(rec.Sensor(1)->HasCoords2D());
}

// The plot shows one point a grid row, at its coordinates, named by its sensor.
TEST(SensorsEdit, PlotFollowsTheGrid) {
  qextest::SyntheticSpec spec;
  spec.sensors = qextest::EEGSensors(9);
  qextest::SyntheticRecording rec(spec);
  ASSERT_EQ(rec.Open(), 0);
  TFormEditSensors dialog(nullptr, Signals(rec));
  dialog.show();
  EXPECT_EQ(dialog.Points()->count(), 0);
  dialog.AddAll();
  EXPECT_EQ(dialog.Points()->count(), 9);
  dialog.Rows()->setValue(3);
  dialog.ApplyLayout();
  ASSERT_EQ(dialog.Points()->count(), 9);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(dialog.Points()->at(i).x(), -0.5 + 0.5 * i, 1e-9);
    EXPECT_NEAR(dialog.Points()->at(i).y(), 0.5, 1e-9);
  }
  EXPECT_EQ(dialog.PointLabels().front().toStdString(), rec.Sensor(0)->GetName());
  qextest::SaveShot(&dialog, "SensorsEdit_Plot");
  // A typed coordinate moves its point; a cell that is no number leaves its row off.
  dialog.Grid()->item(0, 1)->setText("0.25");
  EXPECT_NEAR(dialog.Points()->at(0).x(), 0.25, 1e-9);
  dialog.Grid()->item(1, 2)->setText("n/a");
  EXPECT_EQ(dialog.Points()->count(), 8);
  EXPECT_EQ(dialog.PointLabels().size(), 8);
  dialog.Grid()->selectRow(0);
  dialog.RemoveSelected();
  EXPECT_EQ(dialog.Points()->count(), 8);
}

TEST(SensorsEdit, LabelsFromFileAndCopyText) {
  qextest::SyntheticRecording rec;
  ASSERT_EQ(rec.Open(), 0);
  TFormEditSensors dialog(nullptr, Signals(rec));
  const std::string dir = qextest::MakeTempDir("labels");
  qextest::WriteFile(dir + "/three.txt", "A\n\nB\nC\n");
  qextest::WriteFile(dir + "/four.txt", "A\n  B\n\nC\nD\n");
  qextest::BoxRecorder boxes;
  EXPECT_FALSE(dialog.LoadLabels(QString::fromStdString(dir + "/three.txt")));
  EXPECT_EQ(rec.Sensor(0)->GetName(), "Fp1") << "a count that differs renames nothing";
  EXPECT_TRUE(dialog.LoadLabels(QString::fromStdString(dir + "/four.txt")));
  EXPECT_EQ(rec.Sensor(1)->GetName(), "B");
  const QStringList lines = dialog.CopyText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[3].split('\t').size(), 6);
  EXPECT_TRUE(lines[3].startsWith("D\t"));
}

TEST(QexOutputOptions, DefaultsAndRawMode) {
  DataRecord data;
  data.SetFilePath(FilePath((qextest::MakeTempDir("opt") + "/o.qex").c_str()));
  PatientRecord patient;
  FileInfo* out = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
  ASSERT_TRUE(out);
  {
    TFormOutQex dialog(nullptr, out);
    transcode::SetNativeModes(*out, {0, 0, 0, 0});
    dialog.Apply();
    const transcode::NativeModes m = transcode::GetNativeModes(*out);
    EXPECT_EQ(m.link, 1);  // External
    EXPECT_EQ(m.file, 1);  // Binary
    EXPECT_EQ(m.sort, 1);  // BySample
    EXPECT_EQ(m.data, 4);  // Real4
    qextest::SaveShot(&dialog, "QexOutputOptions");
    dialog.FileMode()->button(3)->setChecked(true);
    dialog.Apply();
    EXPECT_EQ(transcode::GetNativeModes(*out).file, 3);
  }
  DeleteEEGFileInfo(nullptr, &out);
}

TEST(TranscodeWizardWindow, LoadsOffersRatesAndConverts) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  TFileConverterForm form;
  ASSERT_TRUE(LoadInto(form, vhdr, "*.VHDR"));
  QStringList rates;
  for (int i = 0; i < form.OutputRates()->count(); ++i) rates << form.OutputRates()->itemText(i);
  EXPECT_EQ(rates.join(","), "125,250,500,1000");
  EXPECT_EQ(form.OutputRates()->currentText(), "1000");
  EXPECT_EQ(form.SensorRows()->topLevelItemCount(), 32);
  EXPECT_TRUE(form.ConvertButton()->isEnabled());
  qextest::SaveShot(&form, "TranscodeWizard");

  // The input itself, and splitting into another format, are refused.
  SaveAs(form, vhdr, TFileConverterForm::kBrainVision);
  form.Convert();
  EXPECT_EQ(form.LastMessage().second, "You can't overwrite the input file");
  const std::string dir = qextest::MakeTempDir("wiz");
  form.SplitFile()->setChecked(true);
  SaveAs(form, dir + "/x.EDF", TFileConverterForm::kEdfPlus);
  form.Convert();
  EXPECT_EQ(form.LastMessage().second, "You can split files only if converted into Qex format");
  EXPECT_TRUE(fs::is_empty(dir));
  form.SplitFile()->setChecked(false);
  // A manual gain that is no number is refused before the output is even asked for.
  form.ManualGain()->setChecked(true);
  form.GainText()->setText("abc");
  bool asked = false;
  form.SetSaveChooser([&](std::string const&, std::string& chosen, int& i) {
    asked = true;
    chosen = dir + "/abc.EDF";
    i = TFileConverterForm::kEdfPlus;
    return true;
  });
  form.Convert();
  EXPECT_EQ(form.LastMessage().second,
            "The manual gain \"abc\" is not a number: type a number, or choose \"No scaling\".");
  EXPECT_FALSE(asked);
  EXPECT_TRUE(fs::is_empty(dir));
  form.NoScaling()->setChecked(true);

  // 250 Hz native output with a manual gain of 0 (no scaling) and the subject hidden.
  EXPECT_FALSE(form.AntiAlias()->isEnabled()) << "nothing to filter at the recording's own rate";
  form.OutputRates()->setCurrentText("250");
  EXPECT_TRUE(form.AntiAlias()->isChecked());
  EXPECT_EQ(form.AntiAliasFrequency()->value(), 125);
  form.ManualGain()->setChecked(true);
  form.GainText()->setText("0");
  transcode::NativeModes seen{-1, -1, -1, -1};
  form.SetNativeOptions([&](FileInfo& out) {
    seen = transcode::GetNativeModes(out);
    return true;
  });
  SaveAs(form, dir + "/out.qex", TFileConverterForm::kNative);
  form.Convert();
  EXPECT_EQ(form.LastMessage().second, "Completed!");
  EXPECT_TRUE(form.NoScaling()->isChecked());
  EXPECT_EQ(seen.file, 1);
  DataRecord data;
  data.SetFilePath(FilePath((dir + "/out.qex").c_str()));
  PatientRecord patient;
  FileInfo* back = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->FileOpen((dir + "/out.qex").c_str(), 0), 0);
  EXPECT_EQ(back->GetTIT()->GetMemDataSR(), 250u);
  EXPECT_EQ(back->GetTIT()->GetNumSamples(Sample::Real, 0), 7900u / 4);
  back->FileClose();
  DeleteEEGFileInfo(nullptr, &back);

  // Cancelling the native options leaves nothing.
  form.SetNativeOptions([](FileInfo&) { return false; });
  SaveAs(form, dir + "/gone.qex", TFileConverterForm::kNative);
  form.Convert();
  EXPECT_EQ(form.LastMessage().second, "Operation aborted");
  EXPECT_FALSE(fs::exists(dir + "/gone.qex"));
}

// Converting to ASCII asks for the export options once, then writes.
TEST(TranscodeWizardWindow, AsksTheAsciiOptionsOnce) {
  const std::string dir = qextest::MakeTempDir("asc");
  qextest::SyntheticSpec spec;
  spec.seconds = 2;
  {
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(src, dir + "/in.qex", s).ok);
  }
  TFileConverterForm form;
  ASSERT_TRUE(LoadInto(form, dir + "/in.qex", "*.QEX"));
  SaveAs(form, dir + "/out.txt", TFileConverterForm::kAscii);
  qextest::InteractiveScope interactive;
  int forms = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&forms] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!modal) return;
    // The options form and the closing message are answered; a progress
    // window is left to its run.
    if (modal->windowTitle() == "ASCII Out") ++forms;
    if (modal->windowTitle() == "ASCII Out" || qobject_cast<QMessageBox*>(modal)) modal->accept();
  });
  answer.start(100);
  form.Convert();
  answer.stop();
  EXPECT_EQ(forms, 1);
  EXPECT_EQ(form.LastMessage().second, "Completed!");
  EXPECT_TRUE(fs::exists(dir + "/out.txt"));
}

// Only the stretches of the chosen state events are written; the rest of the
// recording is declared as pauses.
TEST(TranscodeWizardWindow, WritesSelectedEventStretches) {
  const std::string dir = qextest::MakeTempDir("sel");
  qextest::SyntheticSpec spec;
  spec.seconds = 30;
  spec.events = {{"A", Event::Class::State, 1000, 256}, {"B", Event::Class::State, 3000, 512},
                 {"A", Event::Class::State, 5000, 256}};
  {
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(src, dir + "/in.qex", s).ok);
  }
  TFileConverterForm form;
  ASSERT_TRUE(LoadInto(form, dir + "/in.qex", "*.QEX"));
  QTreeWidget* events = form.EventRows();
  ASSERT_EQ(events->topLevelItemCount(), 2);
  form.OnlySelected()->setChecked(true);
  for (int i = 0; i < 2; ++i) {
    QTreeWidgetItem* row = events->topLevelItem(i);
    if (row->text(0) == "A") {
      EXPECT_EQ(row->text(1), "2");
      EXPECT_EQ(row->text(2), "2");
      row->setCheckState(0, Qt::Checked);
    }
  }

  // "View Events..." lists the recording's events over the window; what is
  // changed there shows in the state table, whose ticks stay.
  ASSERT_TRUE(form.ViewEventsButton()->isEnabled());
  int listed = -1;
  QWidget* over = nullptr;
  qextest::AnswerNextModal<TEventSearchForm>([&](TEventSearchForm* list) {
    listed = list->m_Model->rowCount();
    over = list->parentWidget();
    qextest::SaveShot(list, "TranscodeWizard_ViewEvents");
    FileInfo* rec = form.Loader().Recording();
    XEventType* type = rec->FindOrCreateEventType("C", Event::Class::State, Event::BuildMode::Editable, "");
    TraceInfoType* trace = rec->GetTIT();
    std::unique_ptr<XTime> a(trace->CreateTime(Sample::Real, 7000, trace->GetMemDataSR()));
    std::unique_ptr<XTime> b(trace->CreateTime(Sample::Real, 7256, trace->GetMemDataSR()));
    rec->GetEvMgr()->AddSingleEvent(rec->CreateNewSingleEvent(type, XTimeInterval(a.get(), b.get()), nullptr), nullptr);
    list->CloseBtnClick();
  });
  form.ViewEventsButton()->click();
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(over, &form);
  ASSERT_EQ(events->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* row = events->topLevelItem(i);
    EXPECT_EQ(row->checkState(0), row->text(0) == "A" ? Qt::Checked : Qt::Unchecked) << row->text(0).toStdString();
  }
  form.SetNativeOptions([](FileInfo&) { return true; });
  SaveAs(form, dir + "/a.qex", TFileConverterForm::kNative);
  form.Convert();
  ASSERT_EQ(form.LastMessage().second, "Completed!");
  DataRecord data;
  data.SetFilePath(FilePath((dir + "/a.qex").c_str()));
  PatientRecord patient;
  FileInfo* back = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->FileOpen((dir + "/a.qex").c_str(), 0), 0);
  EXPECT_EQ(back->GetTIT()->GetNumSamples(Sample::Real, 0), 512u);
  EXPECT_FALSE(back->GetTIT()->GetPauseList().empty());
  back->FileClose();
  DeleteEEGFileInfo(nullptr, &back);
}

// The anti-alias low-pass changes what a reduced rate writes; unticked, the
// "Skip" mode writes every fourth input sample unchanged.
TEST(TranscodeWizardWindow, AntiAliasFiltersReducedOutput) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  TFileConverterForm form;
  ASSERT_TRUE(LoadInto(form, vhdr, "*.VHDR"));
  form.SetNativeOptions([](FileInfo&) { return true; });
  form.OutputRates()->setCurrentText("250");
  form.DecimationModes()->button(0)->setChecked(true);
  const std::string dir = qextest::MakeTempDir("aa");
  auto read = [](std::string const& path) {
    DataRecord data;
    data.SetFilePath(FilePath(path.c_str()));
    PatientRecord patient;
    FileInfo* f = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
    std::vector<float> first;
    if (f && f->FileOpen(path.c_str(), 0) == 0) {
      TraceInfoType* t = f->GetTIT();
      t->m_nViewStartSmpl = 0;
      t->m_nViewLenSmpl = t->GetNumSamples(Sample::Real, 0);
      std::list<SensorType const*> list;
      t->GetSignalsList(list, Sensor::Physical);
      if (f->LoadData() == 0 && !list.empty()) {
        auto const& s = list.front()->Signal();
        first.assign(std::begin(s), std::begin(s) + t->m_nLoadedSmpl);
      }
      f->FileClose();
    }
    if (f) DeleteEEGFileInfo(nullptr, &f);
    return first;
  };
  ASSERT_TRUE(form.AntiAlias()->isChecked());
  SaveAs(form, dir + "/aa.qex", TFileConverterForm::kNative);
  form.Convert();
  ASSERT_EQ(form.LastMessage().second, "Completed!");
  form.AntiAlias()->setChecked(false);
  SaveAs(form, dir + "/plain.qex", TFileConverterForm::kNative);
  form.Convert();
  ASSERT_EQ(form.LastMessage().second, "Completed!");
  const auto filtered = read(dir + "/aa.qex"), plain = read(dir + "/plain.qex");
  ASSERT_EQ(filtered.size(), plain.size());
  ASSERT_FALSE(plain.empty());
  double diff = 0;
  for (size_t i = 0; i < plain.size(); ++i) diff = std::max(diff, std::fabs(double(filtered[i]) - plain[i]));
  EXPECT_GT(diff, 1e-3);
  // Unfiltered "Skip": input sample 4k.
  form.Loader().Recording()->GetTIT()->m_nViewStartSmpl = 0;
  FileInfo* in = form.Loader().Recording();
  TraceInfoType* t = in->GetTIT();
  t->m_nViewLenSmpl = t->GetNumSamples(Sample::Real, 0);
  ASSERT_EQ(in->FileInfo::LoadData(), 0);
  std::list<SensorType const*> list;
  t->GetSignalsList(list, Sensor::Physical);
  for (size_t k = 0; k < plain.size(); k += 97) EXPECT_FLOAT_EQ(plain[k], list.front()->Signal()[4 * k]) << k;
}

// The output proposed for a CTF data set lies beside its folder, which other
// programs read whole; the date line shows a date, or says that the recording
// has none.
TEST(TranscodeWizardWindow, ProposesOutputBesideADataSetAndShowsDatesOnly) {
  const std::string shared = qextest::RealRecordingPath("ctf/testdata_ctf_short_discontinuous.ds");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const fs::path dir = qextest::MakeTempDir("wizds");
  const fs::path set = dir / "testdata_ctf_short_discontinuous.ds";
  fs::copy(shared, set, fs::copy_options::recursive);
  TFileConverterForm form;
  ASSERT_TRUE(LoadInto(form, (set / "testdata_ctf_short_discontinuous.meg4").string(), "CTF MEG File"));
  qextest::SaveShot(&form, "TranscodeWizardDataSet");
  QStringList lines = form.InfoText()->toPlainText().split('\n');
  EXPECT_TRUE(lines.contains("Start Rec. Date: 29/04/2013")) << lines.join(" | ").toStdString();
  std::string proposed;
  form.SetSaveChooser([&](std::string const& offered, std::string&, int&) {
    proposed = offered;
    return false;
  });
  form.Convert();
  EXPECT_EQ(proposed, (dir / "testdata_ctf_short_discontinuous.qex").string());
  // A name typed inside the data set is refused, and nothing lands there.
  const size_t files = std::distance(fs::directory_iterator(set), fs::directory_iterator());
  SaveAs(form, (set / "inside.vhdr").string(), TFileConverterForm::kBrainVision);
  form.Convert();
  EXPECT_NE(form.LastMessage().second.find("write it beside the data set"), std::string::npos)
      << form.LastMessage().second;
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(set), fs::directory_iterator())), files);

  // BCI2000 files carry no date.
  ASSERT_TRUE(LoadInto(form, qextest::TestDataDir() + "bci2000/small.dat", "BCI 2000"));
  lines = form.InfoText()->toPlainText().split('\n');
  EXPECT_TRUE(lines.contains("Start Rec. Date: unknown")) << lines.join(" | ").toStdString();
}
