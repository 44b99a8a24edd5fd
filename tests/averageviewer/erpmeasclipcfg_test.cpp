// The measure clipboard options: their file in the user's configuration
// folder, the options form, and the table text they shape.
#include "viewers/average/sidebar/erpmeasclipcfg.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_shots.h"
#include "support/test_support.h"

// The first object finds no file. The second reads text the test has put there, and what it saved
// is read once it is gone. The measures are then switched by plain member values, so the XML
// attributes have to map onto them by name.
TEST(ErpMeasClipboardCfg, DefaultsFileInTheConfigFolderAndNonZeroIsOn) {
  int boxes = 0;
  // The sink counts boxes through a reference to a local, so the old sink goes back before the
  // test returns.
  auto previous = platform::SetBoxSink([&boxes](platform::BoxRequest const&) {
    ++boxes;
    return platform::BoxAnswer::Ok;
  });
  std::string path;
  {
    ErpMeasClipboardCfg cfg;  // no file yet: defaults, no warning
    path = cfg.Path();
    EXPECT_EQ(path, platform::ConfigHome() + "QexStudio/ErpMeasCfg.xml");
    EXPECT_TRUE(cfg.m_Header && cfg.m_Name && cfg.m_Info && cfg.m_Value && cfg.m_Unit && cfg.m_Description);
    EXPECT_FALSE(cfg.m_Transpose);
  }
  // Counted after the object is gone, so a warning raised while it is destroyed would show here
  // too.
  EXPECT_EQ(boxes, 0);
  // The first object is already destroyed, so nothing it does on its way out can replace this
  // text.
  qextest::WriteFile(path,
                     "<?xml version=\"1.0\"?>\n<DOC><Clipboard Header=\"0\" Name=\"1\" Info=\"1\" "
                     "Description=\"1\" Value=\"1\" Unit=\"0\" Transpose=\"2\"/></DOC>\n");
  {
    ErpMeasClipboardCfg cfg;
    EXPECT_FALSE(cfg.m_Header);
    EXPECT_FALSE(cfg.m_Unit);
    EXPECT_TRUE(cfg.m_Transpose);  // 2 reads as on ...
  }
  const std::string saved = qextest::ReadFile(path);
  EXPECT_NE(saved.find("Transpose=\"1\""), std::string::npos) << saved;  // ... and is written as 1
  EXPECT_NE(saved.find("Header=\"0\""), std::string::npos) << saved;
  platform::SetBoxSink(previous);
}

// Giving the constructor a path keeps this test out of the user's configuration folder.
TEST(ErpMeasClipboardCfg, FormEditsOnlyOnOk) {
  ErpMeasClipboardCfg cfg(qextest::MakeTempDir("clipcfg") + "cfg.xml");
  {
    TERPMeasConfig form(nullptr, &cfg);
    EXPECT_TRUE(form.cbClipHeader->isChecked());
    form.cbClipHeader->setChecked(false);
    qextest::SaveShot(&form, "erp_meas_config");
    form.reject();
  }
  EXPECT_TRUE(cfg.m_Header);
  // The second form works on the same options, which the rejected one left on.
  TERPMeasConfig form(nullptr, &cfg);
  form.cbClipHeader->setChecked(false);
  form.cbClipTranspose->setChecked(true);
  form.accept();
  EXPECT_FALSE(cfg.m_Header);
  EXPECT_TRUE(cfg.m_Transpose);
}

// Every cell is followed by a tab. Upright text has no line break after the last row, while
// transposed text ends each line with one. Transposing two rows gives one line per column, such as
// "A, A", with the heading in front when headings are on.
TEST(ErpMeasClipboardCfg, TableText) {
  ErpMeasClipboardCfg cfg(qextest::MakeTempDir("clipcfg") + "cfg.xml");
  const std::vector<MeasureRow> rows{{"A", "P300 Cz", "5.2", "uV", "peak"},
                                     {"A", "P300 Pz", "4.1", "uV", "peak"}};
  struct Case {
    bool header, value, unit, transpose;
    std::string text;
  };
  for (Case const& c : {
           Case{true, true, true, false,
                "Average\tMeasure\tValue\tMeas Unit\tDescr\t\nA\tP300 Cz\t5.2\tuV\tpeak\t\nA\tP300 "
                "Pz\t4.1\tuV\tpeak\t"},
           Case{false, true, false, false, "A\tP300 Cz\t5.2\tpeak\t\nA\tP300 Pz\t4.1\tpeak\t"},
           Case{false, false, false, true, "A\tA\t\nP300 Cz\tP300 Pz\t\npeak\tpeak\t\n"},
           Case{true, true, false, true,
                "Average\tA\tA\t\nMeasure\tP300 Cz\tP300 Pz\t\nValue\t5.2\t4.1\t\nDescr\tpeak\tpeak\t\n"},
       }) {
    // All four switches are set for each case because cfg is shared; the name, info and
    // description columns stay on by default.
    cfg.m_Header = c.header;
    cfg.m_Value = c.value;
    cfg.m_Unit = c.unit;
    cfg.m_Transpose = c.transpose;
    EXPECT_EQ(ErpMeasuresTable(rows, cfg), c.text);
  }
}
