#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <filesystem>

#include "support/synthetic_recording.h"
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
  EXPECT_EQ(form.FilesCountBox()->text(), "0");
  ChooseFiles(form, {a, dir + "/missing.qex", b});
  form.LoadFiles();
  EXPECT_EQ(form.RecordingCount(), 2);
  EXPECT_EQ(form.FilesCountBox()->text(), "2");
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
