#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <csignal>
#include <filesystem>

#include "support/synthetic_recording.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tools/batchtranscoder/multiconverter.h"
#include "tools/transcodekit/transcode.h"

namespace fs = std::filesystem;

namespace {

std::string Native(std::string const& dir, std::string const& name, qextest::SyntheticSpec spec) {
  qextest::SyntheticRecording src(spec);
  EXPECT_EQ(src.Open(), 0);
  transcode::Settings s;
  s.driver = "QexFormat.QXD";
  const std::string path = dir + "/" + name + ".qex";
  EXPECT_TRUE(transcode::Convert(src, path, s).ok);
  return path;
}

// Picks the given files with the native format's filter entry.
void ChooseFiles(TMultiConverterForm& form, std::vector<std::string> files) {
  form.SetChooser(
      [files](std::vector<std::string> const& filters, std::vector<std::string>& paths, int& index) {
        paths = files;
        index = 0;
        for (size_t i = 0; i < filters.size(); ++i)
          if (filters[i].find("*.QEX") != std::string::npos) index = static_cast<int>(i) + 1;
        return index > 0;
      });
}

}  // namespace

TEST(BatchTranscoderWindow, LoadsCountsSensorsAndConvertsAll) {
  const std::string dir = qextest::MakeTempDir("bt");
  qextest::SyntheticSpec both;
  both.sensors = {{"Cz"}, {"Fp1"}};
  both.seconds = 10;
  qextest::SyntheticSpec czOnly;
  czOnly.sensors = {{"Cz"}, {"Pz"}};
  const std::string a = Native(dir, "a", both), b = Native(dir, "b", czOnly);
  TMultiConverterForm form;
  ChooseFiles(form, {a, dir + "/missing.qex", b});
  form.LoadFiles();
  EXPECT_EQ(form.RecordingCount(), 2);
  ASSERT_EQ(form.FileTable()->topLevelItemCount(), 2);
  EXPECT_EQ(form.FileTable()->topLevelItem(0)->text(1), "256");
  EXPECT_EQ(form.FileTable()->topLevelItem(0)->text(2).toStdString().substr(0, 2), "10");
  QTreeWidget* sensors = form.SensorTable();
  ASSERT_EQ(sensors->topLevelItemCount(), 3);
  struct Row {
    const char* name;
    const char* count;
  } rows[] = {{"Cz", "2"}, {"Fp1", "1"}, {"Pz", "1"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sensors->topLevelItem(i)->text(0), rows[i].name);
    EXPECT_EQ(sensors->topLevelItem(i)->text(1), rows[i].count);
    EXPECT_EQ(sensors->topLevelItem(i)->checkState(0), Qt::Checked);
  }
  EXPECT_TRUE(form.StartButton()->isEnabled());

  form.Formats()->button(2)->setChecked(true);  // EDF+
  form.StartConversion();
  EXPECT_TRUE(fs::exists(dir + "/a.EDF"));
  EXPECT_TRUE(fs::exists(dir + "/b.EDF"));
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 2)
      << form.MemoLines().join("\n").toStdString();

  form.ClearList();
  EXPECT_FALSE(form.StartButton()->isEnabled());
  EXPECT_EQ(sensors->topLevelItemCount(), 3) << "the sensor table waits for the next load";

  // The format and anonymisation choices are kept for the next start.
  form.Anonymisation()->button(3)->setChecked(true);
  form.close();
  TMultiConverterForm next;
  next.show();
  EXPECT_EQ(next.Formats()->checkedId(), 2);
  EXPECT_EQ(next.Anonymisation()->checkedId(), 3);
}

TEST(BatchTranscoderWindow, FileTableHeadingsFitWithoutScrolling) {
  TMultiConverterForm form;
  form.show();
  QApplication::processEvents();
  QTreeWidget* files = form.FileTable();
  QHeaderView* header = files->header();
  int total = 0;
  for (int column = 0; column < files->columnCount(); ++column) {
    const QString label = files->headerItem()->text(column);
    EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(label))
        << label.toStdString();
    total += header->sectionSize(column);
  }
  EXPECT_LE(total, files->viewport()->width()) << "the empty table scrolls sideways";
}

// A conversion the system refuses to write is told with the output's name and
// the system's reason, and leaves nothing beside the input.
TEST(BatchTranscoderWindow, WriteFailuresNameTheFileAndTheSystemsReason) {
  const std::string dir = qextest::MakeTempDir("btfull");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}, {"Fp1"}};
  spec.seconds = 60;
  const std::string a = Native(dir, "a", spec);
  TMultiConverterForm form;
  ChooseFiles(form, {a});
  form.LoadFiles();
  ASSERT_EQ(form.RecordingCount(), 1);
  form.Formats()->button(0)->setChecked(true);  // the native format
  // No file may grow past 16 kB, as a full disk would stop it.
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto* previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 16 << 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  form.StartConversion();
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, previous);
  const std::string memo = form.MemoLines().join("\n").toStdString();
  form.show();
  qextest::SaveShot(&form, "batchtranscoder-write-failure");
  EXPECT_NE(memo.find("ERROR: Unable to write "), std::string::npos) << memo << " in " << dir;
  EXPECT_NE(memo.find("/a_(X).qex: File too large"), std::string::npos) << memo;
  EXPECT_EQ(memo.find("code"), std::string::npos) << memo;
  std::vector<std::string> left;
  for (auto const& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, (std::vector<std::string>{"a.bin", "a.qex"})) << memo;
}

// What a killed conversion left beside the inputs (its hidden staging folder)
// goes when the next conversion starts there; the folder of a conversion
// still running stays.
TEST(BatchTranscoderWindow, LeftoversOfKilledConversionsGoAndRunningOnesStay) {
  const std::string dir = qextest::MakeTempDir("btleft");
  qextest::SyntheticSpec spec;
  spec.sensors = {{"Cz"}};
  const std::string a = Native(dir, "a", spec);
  const std::string stale = dir + "/.transcode-Ab12Cd", running = dir + "/.transcode-Run123";
  for (std::string const& d : {stale, running}) {
    fs::create_directories(d);
    qextest::WriteFile(d + "/a.bin", std::string(4096, 'x'));
  }
  const int held = open(running.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);
  TMultiConverterForm form;
  ChooseFiles(form, {a});
  form.LoadFiles();
  form.Formats()->button(2)->setChecked(true);  // EDF+
  form.StartConversion();
  close(held);
  EXPECT_EQ(form.MemoLines().count("File successfully converted!"), 1)
      << form.MemoLines().join("\n").toStdString();
  EXPECT_TRUE(fs::exists(dir + "/a.EDF"));
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(running + "/a.bin"));
}
