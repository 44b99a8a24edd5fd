// The "Events Manager" on the markers of a BrainVision recording written by
// another program: its counts against MNE's annotations, our ".vmrk" export
// against MNE's reading of it (make_vmrk_reference.py), and a ".qev" export
// imported into an empty recording.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "formats_brainvision/bva_fixture.h"
#include "formkit/events/eventlistfiles.h"
#include "formkit/events/eventsearchform.h"
#include "support/test_shots.h"

namespace {

std::string Slurp(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(EventListRealMarkers, CountsExportsAndImportsAgreeWithMne) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  // The annotations MNE reads ("group/label"): the driver makes an event of the
  // group's type and one of the label's for each marker.
  std::map<std::string, int> mneCounts;
  {
    std::string json = Slurp(path.substr(0, path.size() - 5) + ".mne.json");
    for (size_t at = json.find("\"description\""); at != std::string::npos;
         at = json.find("\"description\"", at + 1)) {
      const size_t q1 = json.find('"', json.find(':', at) + 1);
      const std::string d = json.substr(q1 + 1, json.find('"', q1 + 1) - q1 - 1);
      const size_t slash = d.find('/');
      ++mneCounts[d.substr(0, slash)];
      if (slash + 1 < d.size()) ++mneCounts[d.substr(slash + 1)];
    }
  }
  ASSERT_FALSE(mneCounts.empty());

  int r = 1;
  auto rec = qextest::OpenBva(path, r);
  ASSERT_EQ(r, 0);
  EventsManager* mgr = rec->FileInfo::GetEvMgr();
  TraceInfoType* trace = rec->FileInfo::GetTIT();
  TEventSearchForm form(static_cast<QWidget*>(nullptr), nullptr, mgr, trace, nullptr, true);
  form.BtnEnableAll->click();
  ASSERT_GT(form.lvEventTypes->topLevelItemCount(), 3);
  int listed = 0;
  for (int i = 0; i < form.lvEventTypes->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = form.lvEventTypes->topLevelItem(i);
    const std::string label = item->text(0).toStdString();
    EXPECT_EQ(item->text(2).toInt(), mneCounts[label]) << label;
    listed += item->text(2).toInt();
  }
  EXPECT_EQ(form.m_Model->rowCount(), listed);
  // Times from the start, or as the recording's clock shows them.
  EXPECT_EQ(form.m_Model->index(0, 3).data().toString(), "00:00:00.486");
  EXPECT_EQ(form.m_Model->index(1, 6).data().toString(), "00:00:00.000");
  form.rbTimeOfDay->click();
  EXPECT_EQ(form.m_Model->index(0, 3).data().toString().toStdString(),
            trace->GetStartRecTime()->GetStringOffsetBySamples(486, 1000, XTime::dtTimeMs));
  form.rbFromStart->click();
  form.resize(1100, 640);
  qextest::SaveShot(&form, "events_manager_brainvision");

  // Our BrainVision markers, as MNE reads them back (stored reference), are
  // the source's as MNE reads them: one a marker, the segment first.
  const std::string out = std::string(QEX_PROGRAM_DIR) + "/../eventlist_export.vmrk";
  ASSERT_EQ(form.ExportTo(formkit::kExportBrainVision, out), 0);
  std::vector<std::string> source;
  {
    std::string json = Slurp(path.substr(0, path.size() - 5) + ".mne.json");
    for (size_t at = json.find("\"onset\""); at != std::string::npos; at = json.find("\"onset\"", at + 1)) {
      auto number = [&](char const* key) {
        const size_t k = json.find(key, at);
        return std::llround(std::stod(json.substr(json.find(':', k) + 1)) * 1000);
      };
      const size_t k = json.find("\"description\"", at);
      const size_t q1 = json.find('"', json.find(':', k) + 1);
      source.push_back(std::to_string(number("\"onset\"")) + " " + std::to_string(number("\"duration\"")) +
                       " " + json.substr(q1 + 1, json.find('"', q1 + 1) - q1 - 1));
    }
  }
  std::vector<std::string> mne;
  std::ifstream ref(std::string(QEX_TEST_SOURCE_DIR) + "/eventlist_vmrk_reference.txt");
  for (std::string line; std::getline(ref, line);)
    if (!line.empty()) mne.push_back(line);
  EXPECT_EQ(mne, source) << "rerun make_vmrk_reference.py " << out << " after a change of the export";
  EXPECT_EQ(Slurp(out).find("Stimulus,Stimulus"), std::string::npos);

  // The internal list recreates every event in an empty recording.
  const std::string qev = std::string(QEX_PROGRAM_DIR) + "/../eventlist_export.qev";
  ASSERT_EQ(form.ExportTo(formkit::kExportInternal, qev), 0);
  EventsManager empty;
  empty.SetEventsSR(mgr->GetEventsSR());
  formkit::ImportReport report;
  ASSERT_EQ(formkit::ImportEventList(formkit::kImportInternal, qev, empty, *trace, report), 0);
  auto key = [&](EventsManager& m) {
    m.SortEvents();
    std::multiset<std::string> s;
    for (auto it = m.GetEventBegin(); it != m.GetEventEnd(); ++it)
      s.insert(std::string((*it)->GetName()) + "/" + std::to_string((*it)->GetClass()) + "/" +
               std::to_string(trace->GetSample((*it)->GetBeginTime(), Sample::Virtual, 0)) + "/" +
               std::to_string(trace->GetSample((*it)->GetEndTime(), Sample::Virtual, 0)));
    return s;
  };
  EXPECT_EQ(key(empty), key(*mgr));
  std::filesystem::remove(qev);
}

}  // namespace
