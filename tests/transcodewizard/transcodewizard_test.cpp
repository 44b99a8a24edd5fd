#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "driverhub/driverhub.h"
#include "formats/qex/qexaverage.h"
#include "formats_bci2000/speller_fixture.h"
#include "formats_edf/edf_fixture.h"
#include "formkit/events/eventsearchform.h"
#include "support/bci2000_open.h"
#include "support/command_line.h"
#include "support/cut_files.h"
#include "support/damaged_files.h"
#include "support/foreign_files.h"
#include "support/neuroscan_file.h"
#include "support/open_filters.h"
#include "support/synthetic_recording.h"
#include "support/test_keys.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "syscore/recordingdialog.h"
#include "toolkit/recordingload.h"
#include "tools/transcodekit/transcode.h"
#include "tools/transcodewizard/editsensors.h"
#include "tools/transcodewizard/fileconverter.h"
#include "tools/transcodewizard/outqex.h"
#include "tools/transcodewizard/sensorlayout.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/patient.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/recording/xtime.h"
#include "tracecore/sensors.h"

namespace fs = std::filesystem;

namespace {

// Loads the file into the form through the format whose filter has `mask`.
bool LoadInto(TFileConverterForm& form, std::string const& path, char const* mask) {
  form.Loader().SetChooser(
      [&](std::vector<std::string> const& filters, std::string const&, std::string& chosen, int& index) {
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

// The output name Convert offers in its save dialog, which is then cancelled.
std::string OfferedOutput(TFileConverterForm& form) {
  std::string offered;
  form.SetSaveChooser([&](std::string const& proposal, std::string&, int&) {
    offered = proposal;
    return false;
  });
  form.Convert();
  return offered;
}

std::string RealVhdr() { return qextest::RealRecordingPath("brainvision/test.vhdr"); }

// "Load File..." as a user gives it: the open dialog with the entry whose text
// holds `shown` (the dialog's first entry when empty) and the path typed into
// it; an empty path cancels the dialog.
void LoadThroughDialog(TFileConverterForm& form, std::string const& path, std::string const& shown = {}) {
  qextest::AnswerNextModal<QFileDialog>([path, shown](QFileDialog* dialog) {
    if (path.empty()) {
      dialog->reject();
      return;
    }
    for (QString const& f : dialog->nameFilters())
      if (!shown.empty() && f.contains(QString::fromStdString(shown))) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
  form.LoadFile();
}

QPushButton* ButtonOf(QWidget* window, QString const& text) {
  for (QPushButton* b : window->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// The physical sensors' samples of a native recording, whole, in sensor order.
std::vector<std::vector<float>> NativeSamples(std::string const& path) {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  PatientRecord patient;
  FileInfo* f = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
  std::vector<std::vector<float>> samples;
  if (f && f->FileOpen(path.c_str(), 0) == 0) {
    TraceInfoType* t = f->GetTIT();
    t->m_nViewStartSmpl = 0;
    t->m_nViewLenSmpl = t->GetNumSamples(Sample::Real, 0);
    std::list<SensorType const*> list;
    t->GetSignalsList(list, Sensor::Physical);
    if (f->LoadData() == 0)
      for (SensorType const* c : list)
        samples.emplace_back(std::begin(c->Signal()), std::begin(c->Signal()) + t->m_nLoadedSmpl);
    f->FileClose();
  }
  if (f) DeleteEEGFileInfo(nullptr, &f);
  return samples;
}

std::list<SensorType const*> Signals(qextest::SyntheticRecording& rec) {
  std::list<SensorType const*> sensors;
  rec.GetTIT()->GetSignalsList(sensors, Sensor::Physical);
  return sensors;
}

}  // namespace

TEST(SensorLayout, ProposalAndRectangularGrid) {
  EXPECT_EQ(sensorlayout::Propose(0).rows, 1);
  EXPECT_EQ(sensorlayout::Propose(0).cols, 1);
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
  EXPECT_EQ(dialog.Types()->count(), static_cast<int>(SensorType::GetTypesCount()))
      << "type names are listed once";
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
  // The hidden subject has no name, not the boxes' captions.
  auto* eeg = dynamic_cast<EEGFileInfoType*>(back);
  ASSERT_NE(eeg, nullptr);
  EXPECT_EQ(eeg->GetPatientFirstName(), std::string());
  EXPECT_EQ(eeg->GetPatientLastName(), std::string());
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
TEST(TranscodeWizardWindow, CutRecordingsLoadAtTheLengthTheyHoldAndSaySoOnce) {
  const std::string dir = qextest::MakeTempDir("cut");
  for (qextest::CutFile const& c : qextest::CutFiles()) {
    const std::string path = qextest::MakeCut(c, dir);
    qextest::BoxRecorder boxes;
    TFileConverterForm form;
    ASSERT_TRUE(LoadInto(form, path, qextest::CutMask(c).c_str()))
        << c.name << (boxes.boxes.empty() ? "" : ": " + boxes.boxes[0].text);
    EXPECT_EQ(qextest::TimesTold(boxes.boxes, c.words), 1u)
        << c.name << ": " << (boxes.boxes.empty() ? "no box" : boxes.boxes[0].text);
    TraceInfoType const* trace = form.Loader().Recording()->GetTIT();
    EXPECT_DOUBLE_EQ(static_cast<double>(trace->m_nRecLenSmpl) / trace->GetMemDataSR(), c.seconds) << c.name;
  }
}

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
  spec.events = {{"A", Event::Class::State, 1000, 256},
                 {"B", Event::Class::State, 3000, 512},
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
    rec->GetEvMgr()->AddSingleEvent(rec->CreateNewSingleEvent(type, XTimeInterval(a.get(), b.get()), nullptr),
                                    nullptr);
    list->CloseBtnClick();
  });
  form.ViewEventsButton()->click();
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(over, &form);
  ASSERT_EQ(events->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) {
    QTreeWidgetItem* row = events->topLevelItem(i);
    EXPECT_EQ(row->checkState(0), row->text(0) == "A" ? Qt::Checked : Qt::Unchecked)
        << row->text(0).toStdString();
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
    const auto samples = NativeSamples(path);
    return samples.empty() ? std::vector<float>() : samples.front();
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
  EXPECT_TRUE(lines.contains("Start Rec. Date: 29/4/2013")) << lines.join(" | ").toStdString();
  EXPECT_EQ(OfferedOutput(form), (dir / "testdata_ctf_short_discontinuous.qex").string());
  // A name typed inside the data set is refused, and nothing lands there.
  const size_t files = std::distance(fs::directory_iterator(set), fs::directory_iterator());
  SaveAs(form, (set / "inside.vhdr").string(), TFileConverterForm::kBrainVision);
  form.Convert();
  EXPECT_NE(form.LastMessage().second.find("write it beside the data set"), std::string::npos)
      << form.LastMessage().second;
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(set), fs::directory_iterator())), files);

  // A BCI2000 run is dated by its StorageTime; one that stored none ("%")
  // has no date.
  ASSERT_TRUE(LoadInto(form, qextest::TestDataDir() + "bci2000/small.dat", "BCI 2000"));
  lines = form.InfoText()->toPlainText().split('\n');
  EXPECT_TRUE(lines.contains("Start Rec. Date: 2/1/2024")) << lines.join(" | ").toStdString();
  std::string undated = qextest::ReadFile(qextest::TestDataDir() + "bci2000/small.dat");
  const size_t at = undated.find("2024-01-02T03:04:05");
  ASSERT_NE(at, std::string::npos);
  undated.replace(at, 19, "%                  ");  // the header keeps its length
  qextest::WriteFile((dir / "undated.dat").string(), undated);
  ASSERT_TRUE(LoadInto(form, (dir / "undated.dat").string(), "BCI 2000"));
  lines = form.InfoText()->toPlainText().split('\n');
  EXPECT_TRUE(lines.contains("Start Rec. Date: unknown")) << lines.join(" | ").toStdString();
}

// Both BCI formats use ".dat": whatever entry the dialog shows, a file goes to
// the driver whose format its content is, and a file of neither is refused
// before any driver asks a question.
TEST(TranscodeWizardWindow, DatFilesGoToTheDriverTheirContentIsFor) {
  qextest::BoxRecorder boxes;
  const std::string dir = qextest::MakeTempDir("wizdat");
  const std::string competition = dir + "/competition.dat";
  qextest::WriteFile(competition, "1.5 2 -3 4e1\n5 6 7 8\n9 10 11 12\n13 14 15 16\n");
  const std::string junk = dir + "/junk.dat";
  qextest::WriteFile(junk, "just some words\nthat are no recording\n");
  const std::string bci2000 = qextest::TestDataDir() + "bci2000/small.dat";
  struct Case {
    std::string path;
    std::string shown;
    char const* driver;  // null: refused
  };
  for (Case const& c : {Case{competition, "", "CompetitionImport.QXD"},
                        Case{competition, "BCI 2000", "CompetitionImport.QXD"},
                        Case{competition, "BCI Competition", "CompetitionImport.QXD"},
                        Case{bci2000, "BCI Competition", "Bci2000Import.QXD"},
                        Case{bci2000, "", "Bci2000Import.QXD"}, Case{junk, "BCI 2000", nullptr}}) {
    TFileConverterForm form;
    boxes.boxes.clear();
    LoadThroughDialog(form, c.path, c.shown);
    const std::string where = c.path + " shown under \"" + c.shown + "\"";
    if (!c.driver) {
      EXPECT_EQ(form.Loader().Recording(), nullptr) << where;
      EXPECT_EQ(form.Loader().Format(), nullptr) << where << ": a driver was asked";
      ASSERT_EQ(boxes.boxes.size(), 1u) << where;
      EXPECT_NE(boxes.boxes[0].text.find("its content is that of none of the formats"), std::string::npos)
          << boxes.boxes[0].text;
      continue;
    }
    ASSERT_NE(form.Loader().Format(), nullptr) << where;
    EXPECT_EQ(form.Loader().Format()->m_sDriverFileName, c.driver) << where;
    EXPECT_NE(form.Loader().Recording(), nullptr) << where;
  }
}

// Files of formats the suite does not read, picked in the dialog, are
// refused in one box that says what each is and names what the suite reads;
// no driver is asked about them.
TEST(TranscodeWizardWindow, FilesOfFormatsTheSuiteDoesNotReadAreToldAsWhatTheyAre) {
  const std::string dir = qextest::MakeTempDir("wizforeign");
  for (qextest::ForeignFile const& c : qextest::ForeignFiles()) {
    const std::string path = qextest::MakeForeign(c, dir);
    TFileConverterForm form;
    qextest::BoxRecorder boxes;
    LoadThroughDialog(form, path);
    EXPECT_EQ(form.Loader().Recording(), nullptr) << c.name;
    ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
    std::string const& text = boxes.boxes[0].text;
    EXPECT_NE(text.find(c.words), std::string::npos) << text;
    EXPECT_EQ(text.find("native header"), std::string::npos) << text;
    if (c.suiteRefuses) {
      EXPECT_EQ(form.Loader().Format(), nullptr) << c.name << ": a driver was asked";
      EXPECT_NE(text.find("The formats it reads: "), std::string::npos) << text;
    }
  }
}

// A cancelled "Load File..." keeps the recording loaded, and so does a pick
// that is refused: an empty or damaged file leaves the form, the sensors
// unticked on it and Convert as they were.
TEST(TranscodeWizardWindow, CancelledOrRefusedLoadKeepsTheRecordingAndItsSettings) {
  const std::string dir = qextest::MakeTempDir("wizfail");
  const std::string good = dir + "/good.qex";
  qextest::GoodNative(good);
  qextest::BoxRecorder boxes;
  TFileConverterForm form;
  LoadThroughDialog(form, good);
  FileInfo* loaded = form.Loader().Recording();
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(form.SensorRows()->topLevelItemCount(), 4);
  form.SensorRows()->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  const QString title = form.windowTitle();
  QLineEdit* count = nullptr;
  for (QLineEdit* e : form.findChildren<QLineEdit*>())
    if (e->text().contains(" / ")) count = e;
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->text().toStdString(), "3 / 4");

  qextest::WriteFile(dir + "/empty.qex", "");
  qextest::WriteFile(dir + "/junk.dat", "no recording here\n");
  for (std::string const& pick : {std::string(), dir + "/empty.qex", dir + "/junk.dat"}) {
    boxes.boxes.clear();
    LoadThroughDialog(form, pick);
    EXPECT_EQ(boxes.boxes.size(), pick.empty() ? 0u : 1u) << pick;
    EXPECT_EQ(form.Loader().Recording(), loaded) << pick;
    EXPECT_EQ(form.windowTitle(), title) << pick;
    ASSERT_EQ(form.SensorRows()->topLevelItemCount(), 4) << pick;
    EXPECT_EQ(form.SensorRows()->topLevelItem(2)->checkState(0), Qt::Unchecked) << pick;
    EXPECT_EQ(count->text().toStdString(), "3 / 4") << pick;
    EXPECT_TRUE(form.ConvertButton()->isEnabled()) << pick;
  }
  qextest::SaveShot(&form, "TranscodeWizard_after_refused_load");
}

// "Edit Sensors..." on a loaded recording: one column proposed for an empty
// grid, "Update Plot" there and greyed, and a name typed into the grid's
// Sensor cell given to the sensor at OK.
TEST(TranscodeWizardWindow, SensorEditorTakesANameTypedIntoTheGrid) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  TFileConverterForm form;
  LoadThroughDialog(form, vhdr, "*.VHDR");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  const QString first = form.SensorRows()->topLevelItem(0)->text(0);
  bool answered = false;
  qextest::AnswerNextModal<TFormEditSensors>([&](TFormEditSensors* editor) {
    answered = true;
    EXPECT_EQ(editor->Rows()->value(), 1);
    EXPECT_EQ(editor->Cols()->text(), "1");
    QPushButton* update = ButtonOf(editor, "Update Plot");
    EXPECT_TRUE(update && !update->isEnabled()) << "no greyed \"Update Plot\"";
    editor->Unplaced()->topLevelItem(0)->setSelected(true);
    ButtonOf(editor, "Add")->click();
    EXPECT_EQ(editor->Grid()->rowCount(), 1);
    if (editor->Grid()->rowCount() == 1) {
      EXPECT_EQ(editor->Grid()->item(0, 0)->text(), first);
      editor->Grid()->item(0, 0)->setText("Renamed");
      EXPECT_EQ(editor->PointLabels(), QStringList{"Renamed"});
    }
    qextest::SaveShot(editor, "TranscodeWizard_sensor_editor");
    // OK, whatever was found: the dialog must close for the test to go on.
    editor->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  ButtonOf(&form, "Edit Sensors...")->click();
  EXPECT_TRUE(answered);
  EXPECT_EQ(form.SensorRows()->topLevelItem(0)->text(0), "Renamed");
}

namespace {

// The shared BrainVision recording (begun 13/11/2013 16:14:03, 1000 Hz, 7.9 s)
// written as a native file, with state events added to its markers: "Rest"
// from 1 s to 2 s and "Task" from 3 s to 3.5 s and from 5 s to 5.5 s.
std::string NativeOfBrainVision(std::string const& dir) {
  const std::string vhdr = RealVhdr();
  DataRecord data;
  data.SetFilePath(FilePath(vhdr.c_str()));
  PatientRecord patient;
  FileInfo* src = CreateEEGFileInfo2(nullptr, nullptr, "VhdrImport.QXD", 1, &patient, &data);
  if (!src) return {};
  const std::string path = dir + "/rec.qex";
  if (src->FileOpen(vhdr.c_str(), 0) == 0) {
    TraceInfoType* trace = src->GetTIT();
    const unsigned rate = trace->GetMemDataSR();
    struct Added {
      char const* name;
      unsigned begin, end;
    };
    for (Added const& a : {Added{"Rest", 1000, 2000}, Added{"Task", 3000, 3500}, Added{"Task", 5000, 5500}}) {
      XEventType* type =
          src->FindOrCreateEventType(a.name, Event::Class::State, Event::BuildMode::Editable, "");
      std::unique_ptr<XTime> b(trace->CreateTime(Sample::Real, a.begin, rate));
      std::unique_ptr<XTime> e(trace->CreateTime(Sample::Real, a.end, rate));
      src->GetEvMgr()->AddSingleEvent(
          src->CreateNewSingleEvent(type, XTimeInterval(b.get(), e.get()), nullptr), nullptr);
    }
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    if (!transcode::Convert(*src, path, s).ok) ADD_FAILURE() << "no native file of " << vhdr;
    src->FileClose();
  }
  DeleteEEGFileInfo(nullptr, &src);
  return path;
}

// "Convert..." as a user gives it: the save dialog with the entry whose text
// holds `entry` and the path typed into it; the native options, when they
// show, taken as they stand.
void ConvertThroughDialog(TFileConverterForm& form, std::string const& path, QString const& entry) {
  qextest::AnswerNextModal<QFileDialog>([path, entry](QFileDialog* dialog) {
    for (QString const& f : dialog->nameFilters())
      if (f.contains(entry)) dialog->selectNameFilter(f);
    qextest::SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
  if (entry.startsWith("Qex"))
    qextest::AnswerLater<TFormOutQex>([](TFormOutQex* options) {
      options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
  form.ConvertButton()->click();
}

// MNE's reading of a conversion's time line (mne_events.py beside this test).
std::string MneEvents(std::string const& path) {
  return qextest::CommandOutput("/usr/bin/python3 '" + std::string(QEX_TEST_SOURCE_DIR) +
                                "/mne_events.py' '" + path + "' 2>&1");
}

QString InfoLine(TFileConverterForm const& form, QString const& start) {
  for (QString const& line : form.InfoText()->toPlainText().split('\n'))
    if (line.startsWith(start)) return line;
  return {};
}

}  // namespace

// A new folder with the BrainVision recording's data and marker files and a
// copy of its header under each name.
fs::path HeadersOfOneRecording(std::string const& vhdr, std::initializer_list<char const*> names) {
  const fs::path dir = qextest::MakeTempDir("headers");
  for (char const* ext : {".eeg", ".vmrk"})
    fs::copy_file(fs::path(vhdr).replace_extension(ext), dir / (std::string("test") + ext));
  for (char const* name : names) fs::copy_file(vhdr, dir / name);
  return dir;
}

// Converts what the form holds through "Convert..." as a user keeps the
// offered name: Return in the save dialog's file-name box, the native options
// as they stand.
void ConvertKeepingTheOfferedName(TFileConverterForm& form, QString& offered) {
  qextest::KeepOfferedName(offered);
  qextest::AnswerLater<TFormOutQex>([](TFormOutQex* options) {
    options->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  });
  form.ConvertButton()->click();
}

// The output offered beside a native recording is a free name, not the
// recording's own (which would be refused); a BrainVision output beside a
// Neuroscan ".eeg", whose data file would be the input, takes a free name too.
TEST(TranscodeWizardWindow, OutputsBesideTheirInputTakeAFreeName) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const std::string dir = qextest::MakeTempDir("wizfree");
  const std::string native = NativeOfBrainVision(dir);
  const std::string before = qextest::ReadFile(native);
  TFileConverterForm form;
  LoadThroughDialog(form, native, "Native Qex");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  QString offered;
  ConvertKeepingTheOfferedName(form, offered);
  EXPECT_EQ(offered, "rec_(X).qex");
  EXPECT_EQ(form.LastMessage().second, "Completed!");
  EXPECT_TRUE(fs::exists(dir + "/rec_(X).qex"));
  EXPECT_EQ(qextest::ReadFile(native), before);

  std::string sweeps;
  for (int i = 0; i < 2 * (13 + 3 * 2 * 4); ++i) sweeps.push_back(static_cast<char>(i % 13 ? i % 7 : 0));
  const std::string eeg = dir + "nsc.eeg";
  qextest::WriteFile(
      eeg, qextest::NeuroscanRecording(2, 3, 500, {{"Fz", 0, 1, 204.8f}, {"Cz", 0, 1, 204.8f}}, sweeps));
  const std::string bytes = qextest::ReadFile(eeg);
  LoadThroughDialog(form, eeg);
  ASSERT_EQ(form.Loader().Path(), eeg);
  SaveAs(form, dir + "/nsc.vhdr", 3);
  form.Convert();
  EXPECT_NE(form.LastMessage().second.find("Completed!"), std::string::npos) << form.LastMessage().second;
  EXPECT_NE(form.LastMessage().second.find("nsc_(X).vhdr"), std::string::npos) << form.LastMessage().second;
  EXPECT_TRUE(fs::exists(dir + "/nsc_(X).vhdr"));
  EXPECT_EQ(qextest::ReadFile(eeg), bytes);
}

// A native recording tells the clock its header holds (16:14:03), as the
// recording it was converted from does.
TEST(TranscodeWizardWindow, ShowsTheStartClockOfANativeRecording) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const std::string native = NativeOfBrainVision(qextest::MakeTempDir("wizclock"));
  TFileConverterForm form;
  LoadThroughDialog(form, vhdr, "Brain Vision");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  EXPECT_EQ(InfoLine(form, "Start Rec. Time"), "Start Rec. Time: 16:14:03");
  LoadThroughDialog(form, native, "Native Qex");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  EXPECT_EQ(InfoLine(form, "Start Rec. Date"), "Start Rec. Date: 13/11/2013");
  EXPECT_EQ(InfoLine(form, "Start Rec. Time"), "Start Rec. Time: 16:14:03");
  qextest::SaveShot(&form, "TranscodeWizard_native_start");
}

// "Only selected events" with two types ticked: the EDF+ and BrainVision
// files hold the samples of the chosen stretches end to end, the events that
// fall in them where they fall in the file, none of the others, and the
// recording's date, as MNE reads them.
TEST(TranscodeWizardWindow, SelectedEventsReachEveryFormatWhereTheyFallInTheSelection) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  const std::string dir = qextest::MakeTempDir("wizsel");
  const std::string native = NativeOfBrainVision(dir);
  TFileConverterForm form;
  LoadThroughDialog(form, native, "Native Qex");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  form.OnlySelected()->click();
  QTreeWidget* types = form.EventRows();
  for (int i = 0; i < types->topLevelItemCount(); ++i)
    if (types->topLevelItem(i)->text(0) == "Rest" || types->topLevelItem(i)->text(0) == "Task")
      types->topLevelItem(i)->setCheckState(0, Qt::Checked);

  // Rest [1000, 2000) lands at 0, Task [3000, 3500) at 1000, Task [5000,
  // 5500) at 1500; the markers at 1769, 1779, 3252 and 3262 fall in them,
  // each written once ("Event/254", named here by its description) though
  // read as an event of its type's name and one of its description's. EDF+
  // gives a marker no duration, BrainVision the one sample it covers.
  auto expected = [](char const* marker) {
    std::string text = "samples 2000\ndate 2013-11-13 16:14:03\nevent 0 1000 Rest\n";
    for (char const* line :
         {"769 # 254", "779 # S255", "1000 500 Task", "1252 # 254", "1262 # S255", "1500 500 Task"}) {
      std::string l = line;
      if (const size_t at = l.find('#'); at != std::string::npos) l.replace(at, 1, marker);
      text += "event " + l + "\n";
    }
    return text;
  };
  struct Output {
    char const* file;
    char const* entry;
    char const* marker;
  };
  for (Output const& o :
       {Output{"sel.edf", "European Data Format", "0"}, Output{"sel.vhdr", "Brain Vision", "1"}}) {
    ConvertThroughDialog(form, dir + "/" + o.file, o.entry);
    ASSERT_EQ(form.LastMessage().second.substr(0, 10), "Completed!") << form.LastMessage().second;
    const std::string read = MneEvents(dir + "/" + o.file);
    EXPECT_EQ(read.substr(0, std::min(read.size(), read.find("names "))), expected(o.marker)) << o.file;
  }
}

// Cancelling the input form of a BCI2000 file, whose driver asks for its
// sensor names, leaves the recording loaded before as it was.
TEST(TranscodeWizardWindow, CancelledDriverFormKeepsTheLoadedRecording) {
  const std::string dir = qextest::MakeTempDir("wizkeep");
  const std::string competition = dir + "/competition.dat";
  qextest::WriteFile(competition, "1.5 2 -3 4e1\n5 6 7 8\n9 10 11 12\n13 14 15 16\n");
  TFileConverterForm form;
  LoadThroughDialog(form, competition, "BCI Competition");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  FileInfo* loaded = form.Loader().Recording();
  const QString title = form.windowTitle();
  const int rows = form.SensorRows()->topLevelItemCount();

  qextest::InteractiveScope interactive;
  // The user closes the form's file questions and then the form with Cancel.
  int cancelled = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&cancelled, &form] {
    QWidget* modal = QApplication::activeModalWidget();
    // The window's own open dialog is answered by the load below.
    if (auto* files = qobject_cast<QFileDialog*>(modal)) {
      if (files->parentWidget() != &form) files->reject();
    } else if (QPushButton* cancel = modal ? modal->findChild<QPushButton*>("BitBtnCancel") : nullptr) {
      ++cancelled;
      cancel->click();
    }
  });
  answer.start(20);
  LoadThroughDialog(form, qextest::TestDataDir() + "bci2000/small.dat", "BCI 2000");
  answer.stop();
  EXPECT_EQ(cancelled, 1);
  qextest::SaveShot(&form, "TranscodeWizard_after_cancelled_driver_form");
  EXPECT_EQ(form.Loader().Recording(), loaded) << "the recording loaded before is gone";
  EXPECT_EQ(form.windowTitle(), title);
  EXPECT_EQ(form.SensorRows()->topLevelItemCount(), rows);
  EXPECT_TRUE(form.ConvertButton()->isEnabled());
}

// A recording whose sensor labels repeat converts to a BrainVision file that
// MNE reads: the labels that repeat are numbered, and the user is told so.
TEST(TranscodeWizardWindow, RepeatedLabelsAreNumberedInBrainVisionFiles) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  const std::string dir = qextest::MakeTempDir("wizdup");
  {
    qextest::SyntheticSpec spec;
    spec.sensors = {{"Fz"}, {"Cz"}, {"Fz"}, {"Fz_2"}, {"Fz"}};
    qextest::SyntheticRecording src(spec);
    ASSERT_EQ(src.Open(), 0);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(src, dir + "/dup.qex", s).ok);
  }
  TFileConverterForm form;
  LoadThroughDialog(form, dir + "/dup.qex", "Native Qex");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  ConvertThroughDialog(form, dir + "/dup.vhdr", "Brain Vision");
  EXPECT_EQ(form.LastMessage().second,
            "Completed!\nNote: the channel labels that repeat are numbered in " +
                (fs::path(dir) / "dup.vhdr").lexically_normal().string() +
                " (Fz_1, Fz_3, Fz_4): other programs read each label as one channel and refuse labels "
                "that repeat.");
  const std::string read = MneEvents(dir + "/dup.vhdr");
  EXPECT_NE(read.find("names Fz_1|Cz|Fz_3|Fz_2|Fz_4\n"), std::string::npos) << read;
}

// A BrainVision header whose name is not UTF-8 (Latin-1 "caf\xE9.vhdr"; its
// data and marker files have ASCII names) shows in "Load File..." beside the
// others, loads when a user clicks it and presses Return, and the output the
// wizard offers keeps the name's bytes beside it.
TEST(TranscodeWizardWindow, LoadsARecordingWhoseNameIsNotUtf8) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const fs::path dir = HeadersOfOneRecording(vhdr, {"plain.vhdr", "caf\xE9.vhdr"});
  qextest::BoxRecorder boxes;
  TFileConverterForm form;
  // A first recording of the folder: the dialog starts there next time.
  LoadThroughDialog(form, (dir / "plain.vhdr").string(), "*.VHDR");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  const int sensors = form.SensorRows()->topLevelItemCount();

  const QString shown = QString::fromUtf8("caf\xEF\xBF\xBD.vhdr");
  bool listed = false;
  qextest::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
    qextest::ChooseFileDialogFilter(dialog, "*.VHDR");
    listed = QTest::qWaitFor([&] { return qextest::FileDialogRow(dialog, shown).isValid(); }, 10000);
    if (listed) {
      qextest::ClickFileDialogRow(dialog, qextest::FileDialogRow(dialog, shown));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (dialog->isVisible()) dialog->reject();
  });
  ButtonOf(&form, "Load File...")->click();
  ASSERT_TRUE(listed) << "the header is not in the dialog's list";
  ASSERT_NE(form.Loader().Recording(), nullptr) << (boxes.boxes.empty() ? "" : boxes.boxes[0].text);
  EXPECT_EQ(form.Loader().Path(), (dir / "caf\xE9.vhdr").string());
  EXPECT_EQ(form.SensorRows()->topLevelItemCount(), sensors);
  EXPECT_TRUE(form.windowTitle().contains(shown)) << form.windowTitle().toStdString();
  EXPECT_EQ(OfferedOutput(form), (dir / "caf\xE9.qex").string());
}

// Two headers whose Latin-1 names show alike ("a\xE9.vhdr", "a\xE8.vhdr"):
// each converts, through the real save dialog with the offered name kept, to
// its own bytes with the new extension, and the second is not taken for the
// first one's output.
TEST(TranscodeWizardWindow, OutputsKeepTheBytesOfNamesThatAreNotUtf8) {
  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const fs::path dir = HeadersOfOneRecording(vhdr, {"plain.vhdr", "a\xE9.vhdr", "a\xE8.vhdr"});
  TFileConverterForm form;
  LoadThroughDialog(form, (dir / "plain.vhdr").string(), "*.VHDR");
  ASSERT_NE(form.Loader().Recording(), nullptr);
  const QString shown = QString::fromUtf8("a\xEF\xBF\xBD.qex");
  std::string first;
  for (char const* name : {"a\xE9", "a\xE8"}) {
    const std::string source = (dir / (std::string(name) + ".vhdr")).string();
    qextest::AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
      qextest::ChooseFileDialogFilter(dialog, "*.VHDR");
      QModelIndex row;
      (void)QTest::qWaitFor(
          [&] {
            QAbstractItemView* view = qextest::FileDialogView(dialog);
            for (int r = 0; r < view->model()->rowCount(view->rootIndex()); ++r) {
              const QModelIndex at = view->model()->index(r, 0, view->rootIndex());
              if (at.data(syscore::RecordingOpenDialog::kPathBytesRole).toByteArray().toStdString() == source)
                row = at;
            }
            return row.isValid();
          },
          10000);
      if (row.isValid() && QTest::qWaitForWindowActive(dialog)) {
        qextest::ClickFileDialogRow(dialog, row);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      }
      if (dialog->isVisible()) dialog->reject();
    });
    ButtonOf(&form, "Load File...")->click();
    ASSERT_EQ(form.Loader().Path(), source);

    qextest::BoxRecorder boxes;
    QString offered;
    ConvertKeepingTheOfferedName(form, offered);
    EXPECT_EQ(offered, shown) << name;
    for (auto const& box : boxes.boxes)
      EXPECT_EQ(box.text.find("already exists"), std::string::npos) << name << ": " << box.text;
    EXPECT_EQ(form.LastMessage().second, "Completed!") << name;
    const fs::path written = dir / (std::string(name) + ".qex");
    EXPECT_TRUE(fs::exists(written)) << name;
    if (first.empty())
      first = qextest::ReadFile(written.string());
    else
      EXPECT_EQ(qextest::ReadFile((dir / "a\xE9.qex").string()), first) << "the first output stays as it was";
  }
  EXPECT_FALSE(fs::exists(dir / "a\xEF\xBF\xBD.qex"));
}

// A native recording of two channels, 4 s and `extra` samples at 1000 Hz, of
// a ramp far from 0.
void WriteNativeRamp(std::string const& path, int extra) {
  qextest::SyntheticSpec spec;
  spec.rate = 1000;
  spec.seconds = 4;
  spec.extraSamples = extra;
  spec.sensors = qextest::EEGSensors(2);
  spec.value = [](int i, long long k) { return static_cast<float>(40000 + 1000 * i + 3 * k); };
  qextest::SyntheticRecording ramp(spec);
  ASSERT_EQ(ramp.Open(), 0);
  transcode::Settings s;
  s.driver = "QexFormat.QXD";
  ASSERT_TRUE(transcode::Convert(ramp, path, s).ok);
}

// A lower rate as a user takes it: the rate picked from its list with the
// keyboard (the anti-alias low-pass at half of it and "Mean" come with it),
// "Convert..." into a native file. Every output sample, the first and the last
// included, is the mean of two filtered samples, as if the recording went on
// past its ends: a ramp comes out as the means of its own samples, and a real
// recording as scipy's filtering with its edge handling, then the means
// (make_downsampled_scipy.py beside this test).
TEST(TranscodeWizardWindow, DownSampledOutputIsRightToBothEnds) {
  const std::string dir = qextest::MakeTempDir("ends");
  auto downSample = [&dir](std::string const& input, char const* output) {
    TFileConverterForm form;
    LoadThroughDialog(form, input);
    if (!form.Loader().Recording()) return std::vector<std::vector<float>>();
    // The click drops the list down; the keys go to it.
    qextest::ClickToFocus(form.OutputRates());
    qextest::PressAtFocus(Qt::Key_Up);
    qextest::PressAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.OutputRates()->currentText(), "500");
    EXPECT_TRUE(form.AntiAlias()->isChecked());
    EXPECT_EQ(form.AntiAliasFrequency()->value(), 250);
    ConvertThroughDialog(form, dir + "/" + output, "Qex");
    EXPECT_EQ(form.LastMessage().second, "Completed!");
    return NativeSamples(dir + "/" + output);
  };

  // 4.501 s of a ramp far from 0 at 1000 Hz: the last block holds one sample.
  { WriteNativeRamp(dir + "/ramp.qex", 501); }
  const auto ramp = downSample(dir + "/ramp.qex", "ramp500.qex");
  ASSERT_EQ(ramp.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(ramp[i].size(), 2251u);
    for (size_t k = 0; k < ramp[i].size(); ++k) {
      const double mean = k < 2250 ? 3.0 * (2 * k + 0.5) : 3.0 * 4500;
      ASSERT_NEAR(ramp[i][k], 40000 + 1000 * i + mean, 0.05) << "sensor " << i << ", sample " << k;
    }
  }

  const std::string vhdr = RealVhdr();
  QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
  const auto real = downSample(vhdr, "real500.qex");
  ASSERT_EQ(real.size(), 32u);
  const std::map<std::string, size_t> column = {{"FP1", 0}, {"O1", 8}, {"Cz", 16}};
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/downsampled_scipy.txt");
  ASSERT_TRUE(in.is_open());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    size_t k = 0;
    double want = 0;
    ASSERT_TRUE(fields >> name >> k >> want) << line;
    std::vector<float> const& got = real[column.at(name)];
    ASSERT_EQ(got.size(), 3950u);
    ASSERT_LT(k, got.size());
    EXPECT_NEAR(got[k], want, 1e-3) << name << ", sample " << k;
  }
}

// The pauses of a native recording and the names of its events, in order.
std::pair<size_t, std::vector<std::string>> PausesAndEvents(std::string const& path) {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  PatientRecord patient;
  FileInfo* f = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.QXD", 1, &patient, &data);
  std::pair<size_t, std::vector<std::string>> out;
  if (f && f->FileOpen(path.c_str(), 0) == 0) {
    out.first = f->GetTIT()->GetPauseList().size();
    for (auto it = f->GetEvMgr()->GetEventBegin(); it != f->GetEvMgr()->GetEventEnd(); ++it)
      out.second.push_back((*it)->GetName());
    f->FileClose();
  }
  if (f) DeleteEEGFileInfo(nullptr, &f);
  return out;
}

// A recording stopped and started, taken to a lower rate as a user takes it
// (the rate picked with the keyboard, the anti-alias low-pass and "Mean" that
// come with it): every stretch is a signal of its own, filtered as the
// recording's ends are, and nothing of one reaches across a pause into the
// next. A hand-made EDF+D of a flat stretch, a ramp and another flat stretch
// comes out as the means of its own samples on both sides of each pause; the
// discontinuous EDF+ of another program, as scipy's filtering of each stretch
// alone, then the means (make_paused_scipy.py beside this test), its flat
// +99.99 uV stretch flat to its ends, and so does an ANT recording stopped
// and started twice. The pauses and the events are kept.
TEST(TranscodeWizardWindow, DownSampledStretchesAreFilteredAlone) {
  const std::string dir = qextest::MakeTempDir("stretches");
  auto downSample = [&dir](std::string const& input, char const* rate, char const* output, int steps = 1) {
    TFileConverterForm form;
    LoadThroughDialog(form, input);
    if (!form.Loader().Recording()) return false;
    qextest::ClickToFocus(form.OutputRates());
    for (int i = 0; i < steps; ++i) qextest::PressAtFocus(Qt::Key_Up);
    qextest::PressAtFocus(Qt::Key_Return);
    EXPECT_EQ(form.OutputRates()->currentText(), rate);
    EXPECT_TRUE(form.AntiAlias()->isChecked());
    EXPECT_EQ(form.DecimationModes()->checkedButton()->text(), "Mean");
    ConvertThroughDialog(form, dir + "/" + output, "Qex");
    EXPECT_EQ(form.LastMessage().second, "Completed!");
    return true;
  };

  // 100 Hz, records of 1 s dated 0, 1 | 3, 4 | 7 to 16 s: +500 uV, a ramp of
  // 2 uV a sample from -300, then -700 uV.
  edftest::FileSpec spec = edftest::GappedEdfPlus();
  spec.value = [](int, long long r, long long i) {
    return r < 2 ? 500LL : r < 4 ? -300 + 2 * ((r - 2) * 100 + i) : -700LL;
  };
  const std::string made = dir + "/made.edf";
  qextest::WriteFile(made, edftest::MakeFile(spec));
  ASSERT_TRUE(downSample(made, "50", "made50.qex"));
  const auto got = NativeSamples(dir + "/made50.qex");
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].size(), 700u);
  for (size_t k = 0; k < got[0].size(); ++k) {
    const double want = k < 100 ? 500.0 : k < 200 ? -300 + 4.0 * (k - 100) + 1 : -700.0;
    ASSERT_NEAR(got[0][k], want, 0.01) << "sample " << k;
  }
  const auto kept = PausesAndEvents(dir + "/made50.qex");
  EXPECT_EQ(kept.first, 2u);
  EXPECT_EQ(kept.second, (std::vector<std::string>{"Early", "AfterGap", "InPause", "Late"}));

  const std::string real = qextest::RealRecordingPath("edf/edfPlusD.edf");
  const std::string ant = qextest::RealRecordingPath("ant/test_CA_208_start_stop.cnt");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  QEX_SKIP_OR_FAIL_WITHOUT(ant);
  ASSERT_TRUE(downSample(real, "100", "real100.qex"));
  const auto out = NativeSamples(dir + "/real100.qex");
  ASSERT_EQ(out.size(), 11u);
  EXPECT_EQ(PausesAndEvents(dir + "/real100.qex").first, 5u);
  // The record at 12 s holds +99.99 uV, its neighbours -99.96 uV.
  for (size_t k = 800; k < 900; ++k) ASSERT_NEAR(out[0][k], 99.99237, 1e-3) << "squarewave, sample " << k;
  // The ANT recording stopped and started twice, 1000 Hz to 250 Hz.
  ASSERT_TRUE(downSample(ant, "250", "ant250.qex", 2));
  const auto antOut = NativeSamples(dir + "/ant250.qex");
  ASSERT_EQ(antOut.size(), 88u);
  EXPECT_EQ(PausesAndEvents(dir + "/ant250.qex").first, 2u);
  struct Column {
    std::vector<float> const* samples;
    size_t length;
    double tolerance;
  };
  const std::map<std::string, Column> column = {
      {"squarewave", {&out[0], 1100, 2e-3}}, {"ECG", {&out[3], 1100, 2e-3}},
      {"noise", {&out[4], 1100, 2e-3}},      {"sine_17_Hz", {&out[9], 1100, 2e-3}},
      {"ant_FC5", {&antOut[8], 2772, 0.01}}, {"ant_BIP9", {&antOut[72], 2772, 0.01}}};
  std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/paused_scipy.txt");
  ASSERT_TRUE(in.is_open());
  std::string line;
  size_t compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string name;
    size_t k = 0;
    double want = 0;
    ASSERT_TRUE(fields >> name >> k >> want) << line;
    Column const& c = column.at(name);
    ASSERT_EQ(c.samples->size(), c.length) << name;
    ASSERT_LT(k, c.length);
    EXPECT_NEAR((*c.samples)[k], want, c.tolerance) << name << ", sample " << k;
    ++compared;
  }
  EXPECT_GT(compared, 0u) << "the reference holds no sample";
}

// What MNE reads of a BrainVision or EDF file (mne_samples.py beside this
// test): its rate and its channels' samples.
struct MneSamples {
  double rate = 0;
  std::vector<std::vector<double>> channels;
};
MneSamples ReadWithMne(std::string const& path) {
  MneSamples read;
  std::istringstream lines(qextest::CommandOutput("/usr/bin/python3 '" + std::string(QEX_TEST_SOURCE_DIR) +
                                                  "/mne_samples.py' '" + path + "' 2>&1"));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "rate") fields >> read.rate;
    if (key != "channel") continue;
    int c = 0;
    fields >> c;
    read.channels.emplace_back(std::istream_iterator<double>(fields), std::istream_iterator<double>());
  }
  return read;
}

// The labels of an EDF file's signals, as its header holds them.
std::vector<std::string> EdfLabels(std::string const& path) {
  const std::string bytes = qextest::ReadFile(path);
  std::vector<std::string> labels;
  if (bytes.size() < 256) return labels;
  const int ns = std::atoi(bytes.substr(252, 4).c_str());
  for (int i = 0; i < ns && 256 + 16 * (i + 1) <= static_cast<int>(bytes.size()); ++i) {
    std::string label = bytes.substr(256 + 16 * i, 16);
    label.erase(label.find_last_not_of(' ') + 1);
    labels.push_back(label);
  }
  return labels;
}

// A BCI2000 run's 32-bit state, from 65 to 4294967040, converted to EDF+
// through the wizard as a user does it: the header's range holds every
// value (the 8-character fields in exponent form where digits do not fit),
// so that MNE reads each back within half of the file's step, and the
// message says that 16 bits hold the state only in steps of 65537.5.
TEST(TranscodeWizardWindow, EdfOutputsHoldEveryValueAndSayWhatTheyLose) {
  const std::string dir = qextest::MakeTempDir("wide");
  const std::vector<unsigned> values = {65, 66, 1000, 123456789, 2147483648u, 4294967040u};
  spellertest::Recording run;
  run.states = {{"Running", 1}, {"SourceChannel1", 32}};
  for (size_t s = 0; s < 480; ++s) run.samples.push_back({1, static_cast<int>(values[s % values.size()])});
  const std::string dat = dir + "/run.dat";
  qextest::WriteFile(dat, spellertest::Dat(run));
  {
    TFileConverterForm form;
    qextest::AnswerBci2000Questions("");
    LoadThroughDialog(form, dat);
    ASSERT_TRUE(form.Loader().Recording());
    const std::string out = dir + "/run.edf";
    ConvertThroughDialog(form, out, "European");
    ASSERT_EQ(form.LastMessage().first, "Congratulations!") << form.LastMessage().second;
    EXPECT_NE(
        form.LastMessage().second.find("of SourceChannel1 lie in steps of 1, more than the 65536 that 16 "
                                       "bits hold: they are written in steps of 65537.5"),
        std::string::npos)
        << form.LastMessage().second;
    const std::vector<std::string> labels = EdfLabels(out);
    const auto at = std::find(labels.begin(), labels.end(), "SourceChannel1");
    ASSERT_NE(at, labels.end());
    const MneSamples read = ReadWithMne(out);
    const size_t c = static_cast<size_t>(at - labels.begin());
    ASSERT_LT(c, read.channels.size());
    ASSERT_GE(read.channels[c].size(), 480u);
    for (size_t s = 0; s < 480; ++s)
      ASSERT_NEAR(read.channels[c][s], values[s % values.size()], 65537.5 / 2 + 1) << "sample " << s;
  }
}

// An EDF+ recording converted to EDF+ keeps each signal's label whole, its
// type word included ("EEG Fp1", "EOG left"), as other readers take the
// type from it.
TEST(TranscodeWizardWindow, EdfOutputsKeepTheSourcesLabels) {
  const std::string dir = qextest::MakeTempDir("labels");
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.signals = {edftest::SignalSpec{"EEG Fp1"}, edftest::SignalSpec{"EOG left"}, edftest::SignalSpec{"Cz"},
                  edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60, ""}};
  spec.text[{3, 0}] = std::string("+0\x14\x14\0", 5);
  spec.text[{3, 1}] = std::string("+1\x14\x14\0", 5);
  const std::string edf = dir + "/labels.edf";
  qextest::WriteFile(edf, edftest::MakeFile(spec));
  TFileConverterForm form;
  LoadThroughDialog(form, edf);
  ASSERT_TRUE(form.Loader().Recording());
  ConvertThroughDialog(form, dir + "/out.edf", "European");
  ASSERT_EQ(form.LastMessage().second, "Completed!");
  EXPECT_EQ(EdfLabels(dir + "/out.edf"),
            (std::vector<std::string>{"EEG Fp1", "EOG left", "Cz", "EDF Annotations"}));
}

// Float samples of +-1 uV and +-0.25 uV converted to a WAVE file through the
// wizard: each channel fills the 16 bits by its own largest value, not by a
// header range, and the message says what a sample of each is.
TEST(TranscodeWizardWindow, WaveFillsSixteenBitsByTheValuesWritten) {
  const std::string dir = qextest::MakeTempDir("wavfloat");
  auto wave = [](int i, long long k) {
    return static_cast<float>(std::sin(2 * M_PI * 10 * k / 1000.0) * (i == 0 ? 1.0 : 0.25));
  };
  {
    qextest::SyntheticSpec spec;
    spec.rate = 1000;
    spec.seconds = 1;
    spec.sensors = qextest::EEGSensors(2);
    spec.value = wave;
    qextest::SyntheticRecording rec(spec);
    ASSERT_EQ(rec.Open(), 0);
    transcode::Settings s;
    s.driver = "QexFormat.QXD";
    ASSERT_TRUE(transcode::Convert(rec, dir + "/small.qex", s).ok);
  }
  TFileConverterForm form;
  LoadThroughDialog(form, dir + "/small.qex");
  ASSERT_TRUE(form.Loader().Recording());
  ConvertThroughDialog(form, dir + "/small.wav", "Wave");
  ASSERT_EQ(form.LastMessage().first, "Congratulations!") << form.LastMessage().second;
  EXPECT_NE(
      form.LastMessage().second.find("a sample s is, by channel, E1 s x 3.05185e-05; E2 s x 7.62963e-06."),
      std::string::npos)
      << form.LastMessage().second;
  const std::string bytes = qextest::ReadFile(dir + "/small.wav");
  ASSERT_EQ(bytes.size(), 44u + 1000 * 2 * 2);
  for (size_t k = 0; k < 1000; ++k)
    for (int i = 0; i < 2; ++i) {
      int16_t got = 0;
      std::memcpy(&got, bytes.data() + 44 + (2 * k + i) * 2, 2);
      ASSERT_NEAR(got, wave(i, k) / (i == 0 ? 1.0 : 0.25) * 32767, 1.0) << "channel " << i << ", frame " << k;
    }
}

// Every format a user can pick takes a recording down to a lower rate as the
// native output does: a block of four samples is one sample, "Mean" their mean
// (a ramp's mean lies 4.5 above its first sample), to the last block, which
// holds one sample; the rate the file states is the rate of what it holds.
TEST(TranscodeWizardWindow, EveryFormatDecimatesAsTheNativeOutput) {
  const std::string dir = qextest::MakeTempDir("decimated");
  {
    // 4.001 s at 1000 Hz of a ramp far from 0.
    WriteNativeRamp(dir + "/ramp.qex", 1);
  }
  auto convert = [&dir](char const* output, QString const& entry) {
    TFileConverterForm form;
    LoadThroughDialog(form, dir + "/ramp.qex");
    ASSERT_TRUE(form.Loader().Recording());
    qextest::ClickToFocus(form.OutputRates());
    qextest::PressAtFocus(Qt::Key_Up);
    qextest::PressAtFocus(Qt::Key_Up);
    qextest::PressAtFocus(Qt::Key_Return);
    ASSERT_EQ(form.OutputRates()->currentText(), "250");
    ASSERT_EQ(form.DecimationModes()->checkedButton()->text(), "Mean");
    ConvertThroughDialog(form, dir + "/" + output, entry);
    EXPECT_EQ(form.LastMessage().first, "Congratulations!") << output << ": " << form.LastMessage().second;
  };
  convert("native.qex", "Qex");
  const auto native = NativeSamples(dir + "/native.qex");
  ASSERT_EQ(native.size(), 2u);
  ASSERT_EQ(native[0].size(), 1001u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(native[i][0], 40000 + 1000 * i + 4.5, 0.05);
    EXPECT_NEAR(native[i][1000], 40000 + 1000 * i + 12000, 0.05);
  }
  auto expectNative = [&native](std::vector<std::vector<double>> const& got, size_t length, double tolerance,
                                char const* format) {
    ASSERT_EQ(got.size(), 2u) << format;
    for (size_t i = 0; i < 2; ++i) {
      ASSERT_GE(got[i].size(), native[i].size()) << format;
      // An EDF file may complete its last record with zeros.
      EXPECT_LE(got[i].size(), length) << format;
      for (size_t k = 0; k < native[i].size(); ++k)
        ASSERT_NEAR(got[i][k], native[i][k], tolerance) << format << ", sensor " << i << ", sample " << k;
    }
  };

  struct Case {
    char const* output;
    char const* entry;
    double tolerance;  // an EDF sample is one of 65536 steps of the channel's range
  };
  for (Case const& c : {Case{"out.vhdr", "Brain Vision", 0.01}, Case{"out.edf", "European", 0.5}}) {
    convert(c.output, c.entry);
    const MneSamples read = ReadWithMne(dir + "/" + c.output);
    EXPECT_EQ(read.rate, 250.0) << c.output;
    expectNative(read.channels, native[0].size() + 250, c.tolerance, c.output);
  }

  // ASCII: one row a sample, its signals' columns.
  convert("out.txt", "ASCII");
  std::ifstream text(dir + "/out.txt");
  std::vector<std::vector<double>> columns(2);
  std::string row;
  while (std::getline(text, row)) {
    std::istringstream cells(row);
    double a = 0, b = 0;
    if (!(cells >> a >> b)) continue;  // the header line
    columns[0].push_back(a);
    columns[1].push_back(b);
  }
  expectNative(columns, native[0].size(), 0.05, "ASCII");

  // Wave: 1001 frames of two channels at 250 Hz.
  convert("out.wav", "Wave");
  std::ifstream wav(dir + "/out.wav", std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(wav)), std::istreambuf_iterator<char>());
  ASSERT_GE(bytes.size(), 44u);
  auto u32 = [&bytes](size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<unsigned>(bytes[at + 3]) << 24;
  };
  EXPECT_EQ(u32(24), 250u);
  EXPECT_EQ(u32(40), 1001u * 2 * 2);
}

// A native average file, picked under the native entry, is no recording: the
// box says so, not that a sample file beside it cannot be opened; and nothing
// is written beside it.
TEST(TranscodeWizardWindow, SaysAnAverageFileIsNoRecording) {
  const std::string dir = qextest::MakeTempDir("wizavg");
  {
    SensorType cz{"Cz", 250, 0x20001, true, Sensor::Physical};
    ErpMacroType macro;
    macro.m_Name = "Target";
    macro.m_PreMS = -100;
    macro.m_DurationMS = 32;
    QexAverageType avg(macro, {&cz}, 250, "rec.qex", nullptr);
    avg.GetSensorBuffers()[&cz] = AvgBuffer(8);
    ASSERT_EQ(avg.SaveAs((dir + "/target.qav").c_str(), nullptr), 0);
  }
  qextest::BoxRecorder boxes;
  TFileConverterForm form;
  LoadThroughDialog(form, dir + "/target.qav", "Qex");
  EXPECT_EQ(form.Loader().Recording(), nullptr);
  ASSERT_FALSE(boxes.boxes.empty());
  const std::string text = boxes.boxes.back().text;
  EXPECT_NE(text.find("It is a native average file, not a recording"), std::string::npos) << text;
  EXPECT_EQ(text.find("cannot be opened"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(dir + "/target.qex"));
}

// An EDF recording's channel without a unit (a sleep recording's "Event
// marker") converted to BrainVision keeps no unit: the header says "n/a"
// (an empty field would mean µV), MNE reads its values as the source holds
// them, and the EEG beside it stays in µV.
TEST(TranscodeWizardWindow, BrainVisionKeepsAChannelWithoutAUnitUnscaled) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  edftest::FileSpec spec;
  spec.signals = {edftest::SignalSpec{"EEG Fpz-Cz", "uV", "-3276.8", "3276.7", "-32768", "32767", 100, ""},
                  edftest::SignalSpec{"Event marker", "", "-32768", "32767", "-32768", "32767", 100, ""}};
  spec.value = [](int s, long long r, long long i) { return s == 0 ? i * 10 - 500 : 8847 + r * 100 + i; };
  const std::string dir = qextest::MakeTempDir("wizunit");
  qextest::WriteFile(dir + "/sleep.edf", edftest::MakeFile(spec));
  TFileConverterForm form;
  LoadThroughDialog(form, dir + "/sleep.edf");
  ASSERT_TRUE(form.Loader().Recording());
  ConvertThroughDialog(form, dir + "/sleep.vhdr", "Brain Vision");
  ASSERT_EQ(form.LastMessage().first, "Congratulations!") << form.LastMessage().second;
  const std::string header = qextest::ReadFile(dir + "/sleep.vhdr");
  EXPECT_NE(header.find("=Event marker,,1.0,n/a\r\n"), std::string::npos) << header;
  EXPECT_NE(header.find("=Fpz-Cz,,1.0,\xC2\xB5V\r\n"), std::string::npos) << header;
  const MneSamples read = ReadWithMne(dir + "/sleep.vhdr");
  ASSERT_EQ(read.channels.size(), 2u);
  ASSERT_EQ(read.channels[1].size(), 200u);
  for (long long k : {0LL, 37LL, 100LL, 199LL}) {
    EXPECT_NEAR(read.channels[0][k], (k % 100 * 10 - 500) * 0.1, 1e-3) << k;
    EXPECT_NEAR(read.channels[1][k], 8847 + k, 1e-3) << k;
  }
}

// "Load File..." offers every recording first, each format's entry and all
// files, and the entry chosen last at the next load.
TEST(TranscodeWizardWindow, LoadFileOffersEveryRecordingAndTheEntryChosenLast) {
  const std::string real = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(real);
  const std::string path = qextest::MakeTempDir("wizfilters") + "/a.edf";
  fs::copy_file(real, path);
  TFileConverterForm form;
  form.show();
  qextest::OfferedFilters first, next;
  qextest::AnswerOpenDialog(first, path, "EDF (European");
  ButtonOf(&form, "Load File...")->click();
  qextest::ExpectEveryRecordingOffered(first);
  EXPECT_EQ(first.selected, first.entries.value(0));
  EXPECT_NE(form.Loader().Recording(), nullptr);
  qextest::AnswerOpenDialog(next, {});
  ButtonOf(&form, "Load File...")->click();
  EXPECT_EQ(next.selected, "EDF (European Data Format) File (*.EDF)");
}

namespace {

// MNE's markers of a BrainVision recording, one "onset size description" a
// marker (the Events Manager test's reader, vmrk_markers_mne.py); sizes left
// out where MNE cuts a marker at the first sample to none.
std::multiset<std::string> MneMarkerLines(std::string const& vhdr, bool sizes) {
  std::multiset<std::string> out;
  std::istringstream in(qextest::CommandOutput("/usr/bin/python3 '" + qextest::SourceRoot() +
                                               "/tests/rawviewer/vmrk_markers_mne.py' '" + vhdr + "' 2>&1"));
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string x; std::getline(fields, x, '\t');) f.push_back(x);
    if (f.size() == 4 && f[0] == "AN") out.insert(f[1] + " " + (sizes ? f[2] : "") + " " + f[3]);
  }
  return out;
}

}  // namespace

// A BrainVision recording converted into a native file and that file written
// back as BrainVision: every marker once, with its type, description and size,
// as MNE reads the source (no "Stimulus/Stimulus" twin, no "S  3/S  3").
TEST(TranscodeWizardWindow, BrainVisionMarkersComeBackOnceThroughTheNativeFormat) {
  QEX_SKIP_OR_FAIL_WITHOUT_PYTHON("mne");
  struct Case {
    char const* file;
    bool sizes;
  };
  for (Case const c : {Case{"brainvision/test.vhdr", true}, Case{"ant/test-na-271.vhdr", false},
                       Case{"ant/test_CA_208.vhdr", false}}) {
    SCOPED_TRACE(c.file);
    const std::string vhdr = qextest::RealRecordingPath(c.file);
    QEX_SKIP_OR_FAIL_WITHOUT(vhdr);
    const std::string dir = qextest::MakeTempDir("bvnative");
    TFileConverterForm form;
    LoadThroughDialog(form, vhdr, "Brain Vision");
    ASSERT_NE(form.Loader().Recording(), nullptr);
    ConvertThroughDialog(form, dir + "/rec.qex", "Qex");
    ASSERT_EQ(form.LastMessage().second, "Completed!");
    LoadThroughDialog(form, dir + "/rec.qex", "Native Qex");
    ASSERT_NE(form.Loader().Recording(), nullptr);
    ConvertThroughDialog(form, dir + "/back.vhdr", "Brain Vision");
    ASSERT_EQ(form.LastMessage().second.substr(0, 10), "Completed!") << form.LastMessage().second;
    const std::multiset<std::string> source = MneMarkerLines(vhdr, c.sizes);
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(MneMarkerLines(dir + "/back.vhdr", c.sizes), source) << qextest::ReadFile(dir + "/back.vmrk");
  }
}

// "TranscodeWizard rec.edf", started in the file's folder: the recording loads as
// the Load button loads the file chosen in its dialog.
TEST(TranscodeWizardWindow, ARecordingNamedOnTheCommandLineIsLoaded) {
  const std::string edf = qextest::RealRecordingPath("edf/test_generator.edf");
  QEX_SKIP_OR_FAIL_WITHOUT(edf);
  const std::string dir = std::filesystem::canonical(qextest::MakeTempDir("args")).string();
  std::filesystem::copy_file(edf, dir + "/rec.edf");
  qextest::BoxRecorder boxes;
  const auto started = qextest::StartWith<TFileConverterForm>({"rec.edf"}, dir);
  TFileConverterForm& form = *started;
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text;
  ASSERT_NE(form.Loader().Recording(), nullptr);
  EXPECT_EQ(form.Loader().Path(), dir + "/rec.edf");
}
