// The BCI events inserter, as the BCI2000 input form offers it: stimuli
// inside a selection sorted into targets and non-targets by the encoder, and
// their copies added under the "Target" and "Standard" spot types.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formkit/events/inserterbciform.h"
#include "platform/vxengine/encoder.h"
#include "speller_fixture.h"
#include "support/driver_road.h"
#include "support/test_shots.h"
#include "support/test_support.h"
#include "tracecore/events/eventsmanager.h"
#include "tracecore/recording/xmlside.h"
// The native recording names a member "signals", Qt's keyword.
#pragma push_macro("signals")
#undef signals
#include "formats/qex/qexfileinfo.h"
#pragma pop_macro("signals")

namespace {

using roadtest::Open;
using roadtest::WriteTemp;

// Four flashed groups R1 R2 C1 C2; A is R1 then C1, B is R2 then C2.
const char kGroups[] =
    "<encoder name=\"Groups\" algorithm=\"RC\" undo=\"\">"
    "<alphabet kind=\"logical\" name=\"L\" type=\"string\"><symbol text=\"R1\"/><symbol text=\"R2\"/>"
    "<symbol text=\"C1\"/><symbol text=\"C2\"/></alphabet>"
    "<alphabet kind=\"semantic\" name=\"S\" type=\"char\"><symbol text=\"A\" prob=\"0.5\"/>"
    "<symbol text=\"B\" prob=\"0.5\"/></alphabet>"
    "<code symbol=\"A\">0 2</code><code symbol=\"B\">1 3</code></encoder>";

void Add(BCI2KFileInfoType& bci, XEventType* type, long long begin, long long end) {
  const unsigned rate = bci.GetEvMgr()->GetEventsSR();
  const BCI2KTime b(begin, rate), e(end, rate);
  bci.GetEvMgr()->FastAddSingleEvent(type->CreateSingleEvent(XTimeInterval(&b, &e, 0, 0), nullptr));
}

std::vector<std::string> Named(FileInfo& recording, char const* name) {
  std::vector<std::string> out;
  for (std::string const& e : roadtest::Events(recording))
    if (e.rfind(std::string(name) + "@", 0) == 0) out.push_back(e);
  return out;
}

TEST(BciEventsInserter, TargetsAndStandardsOfOneSelection) {
  BCI2KFileInfoType bci;
  ASSERT_EQ(Open(bci, WriteTemp("g.dat",
                                spellertest::Dat(spellertest::OneState("Other", std::vector<int>(40, 0))))),
            0);
  XEventType* a = bci.CreateNewEventType("A", Event::Class::State, 0, "");
  Add(bci, a, 10, 20);
  int at = 12;
  for (char const* group : {"R1", "C1", "R2", "C2"})
    Add(bci, bci.CreateNewEventType(group, Event::Class::Spot, 0, ""), at, at), at += 2;
  // On the selection's first and last samples: both count; on its end, the
  // sample after it: not.
  XEventType* r1 = bci.GetEvMgr()->GetEventType("R1", Event::Class::Spot, 0);
  Add(bci, r1, 10, 10);
  Add(bci, r1, 19, 19);
  Add(bci, bci.GetEvMgr()->GetEventType("R2", Event::Class::Spot, 0), 20, 20);

  TInserterBCIForm form(nullptr, nullptr, &bci);
  EXPECT_EQ(form.windowTitle(), "BCI Events Inserter");
  EXPECT_FALSE(form.BitBtnEncoderView->isEnabled());
  EXPECT_FALSE(form.CBOverwrite->isEnabled());
  EXPECT_EQ(form.ebTarget->text(), "Target");
  EXPECT_EQ(form.ebNonTarget->text(), "Standard");
  const QString file = QString::fromStdString(WriteTemp("groups.xml", kGroups));
  ASSERT_EQ(form.LoadEncoderFile(file), 0);
  EXPECT_TRUE(form.BitBtnEncoderView->isEnabled());
  EXPECT_EQ(form.ebTargetCount->text(), "4");
  EXPECT_EQ(form.ebNonTargetCount->text(), "2");
  {
    // A file that is no encoder is refused in words; the counts stay.
    qextest::BoxRecorder boxes;
    const std::string bad = WriteTemp("bad.xml", "<x/>");
    EXPECT_EQ(form.LoadEncoderFile(QString::fromStdString(bad)), -11);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find(bad + "\nIt is not an encoder file"), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_NE(boxes.boxes[0].text.find("The encoder \"Groups\" stays in use."), std::string::npos)
        << boxes.boxes[0].text;
    EXPECT_EQ(form.cblEncoder->count(), 1);
    EXPECT_EQ(form.ebTargetCount->text(), "4");
  }
  ASSERT_EQ(form.LoadEncoderFile(file), 0);  // listed twice
  EXPECT_EQ(form.cblEncoder->count(), 2);
  EXPECT_EQ(form.cblEncoder->currentIndex(), 1);
  form.cbAdd2File->click();
  EXPECT_TRUE(form.CBOverwrite->isEnabled());

  // Only the standards, as one group, under a new editable spot type.
  form.cbTarget->setChecked(false);
  form.BitBtnSaveAndCloseClick();
  EXPECT_EQ(Named(bci, "Standard"), (std::vector<std::string>{"Standard@16+0", "Standard@18+0"}));
  EXPECT_EQ(bci.GetEvMgr()->GetEventType("Target", Event::Class::Spot, 0), nullptr);
  XEventType* standard = bci.GetEvMgr()->GetEventType("Standard", Event::Class::Spot, 0);
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard->GetMode(), Event::BuildMode::Editable);
  EXPECT_EQ(Named(bci, "R2").size(), 2u);  // the stimuli stay
}

TEST(BciEventsInserter, SpellerTargetsAreTheFlashesOfTheSpelledLetter) {
  BCI2KFileInfoType bci;
  ASSERT_EQ(bci.GetEncoder().Read((qextest::TestDataDir() + "bci2000/speller.xml").c_str()), 0);
  bci.SetCreateSS(true);
  ASSERT_EQ(Open(bci, qextest::TestDataDir() + "bci2000/speller.dat"), 0);

  // From the state changes neo reads: the flashes from each sequence's first
  // sample to its last, targets when of the letter's row or column.
  std::ifstream in(qextest::TestDataDir() + "bci2000/neo_speller_reference.txt");
  std::string line, name, list;
  std::vector<std::pair<long long, int>> codes, phases;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    int first = 0;
    f >> name >> first >> list;
    auto& into = name == "StimulusCode" ? codes : phases;
    if (name != "StimulusCode" && name != "PhaseInSequence") continue;
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
      into.push_back(
          {std::stoll(item.substr(0, item.find(':'))), std::stoi(item.substr(item.find(':') + 1))});
  }
  // B, C and I: their rows flash at codes 1-6, their columns at 7-12.
  const std::vector<std::set<int>> letters = {{1, 8}, {1, 9}, {2, 9}};
  size_t targets = 0, standards = 0, sequence = 0;
  for (size_t k = 0; k + 1 < phases.size(); ++k) {
    if (phases[k].second != 2) continue;
    const long long b = phases[k].first, end = phases[k + 1].first;
    for (auto const& [at, code] : codes)
      if (code != 0 && at >= b && at < end) ++(letters[sequence].count(code) ? targets : standards);
    ++sequence;
  }
  ASSERT_EQ(sequence, 3u);

  TInserterBCIForm form(nullptr, nullptr, &bci);
  ASSERT_EQ(form.LoadEncoderFile(QString::fromStdString(qextest::TestDataDir() + "bci2000/speller.xml")), 0);
  EXPECT_EQ(form.ebTargetCount->text().toULongLong(), targets);
  EXPECT_EQ(form.ebNonTargetCount->text().toULongLong(), standards);
  EXPECT_GT(targets, 6u);
  qextest::SaveShot(&form, "bci2000-events-inserter");
  form.BitBtnSaveAndCloseClick();
  EXPECT_EQ(Named(bci, "Target").size(), targets);
  EXPECT_EQ(Named(bci, "Standard").size(), standards);
}

TEST(BciEventsInserter, EncodersStoredInANativeRecording) {
  QexFileInfoType native;
  native.CreateObjects();
  ZizoderezHelper* helper = native.GetHelper();
  ASSERT_NE(helper, nullptr);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(kGroups));
  pugi::xml_node stored = doc.child("encoder");
  stored.set_name("Encoder");
  stored.remove_attribute("name");
  stored.append_attribute("Name") = "Stored";
  helper->AddMoreInfoFromPath({"R2731", "ControlInterface"}, stored, false);
  stored.attribute("Name") = "";  // an encoder without a name is passed over
  helper->AddMoreInfoFromPath({"R2731", "ControlInterface"}, stored, false);
  TInserterBCIForm form(nullptr, nullptr, &native);
  ASSERT_EQ(form.cblEncoder->count(), 1);
  EXPECT_EQ(form.cblEncoder->itemText(0), "Stored");
  ASSERT_NE(form.GetCurrentEncoder(), nullptr);
  EXPECT_TRUE(form.GetCurrentEncoder()->CanEncode());
  EXPECT_TRUE(form.BitBtnEncoderView->isEnabled());
  EXPECT_EQ(form.ebTargetCount->text(), "0");
}

}  // namespace
