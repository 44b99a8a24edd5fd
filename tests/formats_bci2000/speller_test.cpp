// A P300 speller recording (tests/data/bci2000/speller.dat, written by
// make_speller.py) opened with its sensor list and encoder: the state events
// agree with the state changes python3-neo reads from the file, and the
// symbols decoded from the target stimuli spell the copied text.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/bci2000/bci2kfileinfo.h"
#include "formats/bci2000/bci2kinputform.h"
#include "support/driver_road.h"
#include "support/test_support.h"

namespace {

using roadtest::Events;
using roadtest::Open;
using roadtest::Physical;

std::string Data(char const* name) { return qextest::TestDataDir() + "bci2000/" + name; }

// Each state's changes as neo reads them: sample, value (the first at 0).
std::map<std::string, std::vector<std::pair<long long, int>>> NeoChanges(unsigned& rate, unsigned& samples) {
  std::map<std::string, std::vector<std::pair<long long, int>>> out;
  std::ifstream in(Data("neo_speller_reference.txt"));
  in >> rate >> samples;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, list;
    int first = 0;
    fields >> name >> first >> list;
    auto& changes = out[name];
    changes.push_back({0, first});
    std::istringstream items(list);
    for (std::string item; std::getline(items, item, ',');)
      changes.push_back(
          {std::stoll(item.substr(0, item.find(':'))), std::stoi(item.substr(item.find(':') + 1))});
  }
  return out;
}

std::string Name(std::string const& state, int value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s_%02d", state.c_str(), value);
  return text;
}

TEST(Bci2000Speller, EventsAgreeWithNeoAndSymbolsSpellTheText) {
  unsigned rate = 0, samples = 0;
  const auto neo = NeoChanges(rate, samples);
  ASSERT_EQ(neo.size(), 6u);

  BCI2KFileInfoType bci;
  {
    // The input form's two loads, as a user confirms them.
    TBCI2KInputForm form(nullptr, nullptr, &bci);
    ASSERT_EQ(form.LoadSensorsListFile(Data("speller_sensors.txt").c_str()), 0);
    ASSERT_EQ(bci.GetEncoder().Read(Data("speller.xml").c_str()), 0);
    form.BitBtnOkClick();
  }
  ASSERT_EQ(Open(bci, Data("speller.dat")), 0);
  EXPECT_EQ(bci.GetSR(), rate);
  ASSERT_EQ(bci.GetTIT()->m_nRecLenSmpl, samples);
  EXPECT_EQ(Physical(bci)[2]->GetName(), "Pz");

  // Every event by its name: spots from every neo change, runs from one
  // change to the next (the last to the recording's end), each as long as
  // the state held its value.
  std::vector<std::string> expected;
  for (char const* state : {"StimulusCode", "StimulusType"})
    for (auto const& [at, value] : neo.at(state))
      expected.push_back(Name(state, value) + "@" + std::to_string(at) + "+0");
  for (char const* state : {"PhaseInSequence", "SelectedTarget", "SelectedRow", "SelectedColumn"}) {
    auto const& changes = neo.at(state);
    for (size_t k = 0; k < changes.size(); ++k) {
      const long long end = k + 1 < changes.size() ? changes[k + 1].first : static_cast<long long>(samples);
      expected.push_back(Name(state, changes[k].second) + "@" + std::to_string(changes[k].first) + "+" +
                         std::to_string(end - changes[k].first));
    }
  }
  std::vector<std::string> symbols;
  std::vector<std::string> events = Events(bci);
  for (auto it = events.begin(); it != events.end();)
    if (it->find('_') == std::string::npos) {
      symbols.push_back(*it);
      it = events.erase(it);
    } else {
      ++it;
    }
  EXPECT_EQ(events, expected);

  // One symbol a sequence, over the sequence.
  std::vector<std::string> sequences;
  for (auto const& e : expected)
    if (e.rfind("PhaseInSequence_02@", 0) == 0) sequences.push_back(e.substr(e.find('@')));
  ASSERT_EQ(sequences.size(), 3u);
  EXPECT_EQ(symbols, (std::vector<std::string>{"B" + sequences[0], "C" + sequences[1], "I" + sequences[2]}));

  // As BCI2000's P3Speller flashes them: a sequence's target flashes are the
  // row (codes 1-6) and the column (7-12) that its SelectedRow and
  // SelectedColumn states name once it ends.
  std::map<long long, int> codeAt;
  std::vector<long long> targetAt;
  std::vector<std::pair<long long, int>> rows, columns;
  for (auto const& e : events) {
    const std::string name = e.substr(0, e.find('@'));
    const long long at = std::stoll(e.substr(e.find('@') + 1));
    const int value = std::stoi(name.substr(name.rfind('_') + 1));
    if (name.rfind("StimulusCode_", 0) == 0) codeAt[at] = value;
    if (name == "StimulusType_01") targetAt.push_back(at);
    if (name.rfind("SelectedRow_", 0) == 0 && value) rows.push_back({at, value});
    if (name.rfind("SelectedColumn_", 0) == 0 && value) columns.push_back({at, value});
  }
  ASSERT_EQ(rows.size(), 3u);
  ASSERT_EQ(columns.size(), 3u);
  std::vector<std::multiset<int>> targets(3), expectedTargets(3);
  for (long long at : targetAt) {
    size_t k = 0;
    while (k < rows.size() && rows[k].first < at) ++k;
    ASSERT_LT(k, rows.size()) << "a target flash after the last selection at " << at;
    targets[k].insert(codeAt[at]);
  }
  for (size_t k = 0; k < 3; ++k)
    expectedTargets[k] = {rows[k].second, rows[k].second, 6 + columns[k].second, 6 + columns[k].second};
  EXPECT_EQ(targets, expectedTargets);
}

}  // namespace
