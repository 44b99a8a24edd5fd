#pragma once
// BCI2000 files with a P300 speller's states, written by the tests: int16
// channels (by default one, its value the sample number), the states packed
// one after the other from bit 0 of the state vector, and the speller's
// parameters.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace spellertest {

struct State {
  std::string name;
  int bits;
};

// A recording: the states and, a sample, the value of each state; the
// channels, and each channel's value at a sample (unset: the sample number).
struct Recording {
  std::vector<State> states;
  std::vector<std::vector<int>> samples;
  int channels = 1;
  std::function<int16_t(int channel, size_t sample)> value;
  std::vector<std::string> names;  // the header's "ChannelNames=" (none when empty)
};

// A parameter's list of n equal values: "n v v ... v".
inline std::string ListOf(int n, char const* v) {
  std::string out = std::to_string(n);
  for (int i = 0; i < n; ++i) out += std::string(" ") + v;
  return out;
}

inline std::string Dat(Recording const& r) {
  int bit = 0;
  std::string body = "[ State Vector Definition ]\r\n";
  for (State const& s : r.states) {
    body += s.name + " " + std::to_string(s.bits) + " 0 " + std::to_string(bit / 8) + " " +
            std::to_string(bit % 8) + "\r\n";
    bit += s.bits;
  }
  const int vectorBytes = std::max(1, (bit + 7) / 8);
  body += "[ Parameter Definition ]\r\n";
  body += "Source:Signal%20Properties:DataIOFilter int SamplingRate= 240Hz 256Hz 1 % // rate\r\n";
  body += "Source:Signal%20Properties:DataIOFilter floatlist SourceChGain= " + ListOf(r.channels, "1") +
          " % % // gain\r\n";
  body += "Source:Signal%20Properties:DataIOFilter floatlist SourceChOffset= " + ListOf(r.channels, "0") +
          " % % // offset\r\n";
  if (!r.names.empty()) {
    body += "Source:Signal%20Properties:DataIOFilter list ChannelNames= " + std::to_string(r.names.size());
    for (std::string const& n : r.names) body += " " + n;
    body += " // names\r\n";
  }
  body += "Storage:Documentation string StorageTime= 2024-05-06T07:08:09 // start\r\n";
  body += "Application:Speller%20Targets:P3SpellerTask int NumMatrixRows= 2 6 0 6 // rows\r\n";
  body += "Application:Sequencing:StimulusTask int NumberOfSequences= 3 15 1 % // repetitions\r\n";
  std::string first;
  for (size_t width = 1; width < 8; ++width) {
    first = "BCI2000V= 1.1 HeaderLen= " + std::string(width, '#') +
            " SourceCh= " + std::to_string(r.channels) + " StatevectorLen= " + std::to_string(vectorBytes) +
            " DataFormat= int16\r\n";
    const std::string total = std::to_string(first.size() + body.size());
    if (total.size() == width) {
      first.replace(first.find('#'), width, total);
      break;
    }
  }
  std::string frames;
  for (size_t s = 0; s < r.samples.size(); ++s) {
    for (int c = 0; c < r.channels; ++c) {
      const int16_t sample = r.value ? r.value(c, s) : static_cast<int16_t>(s);
      frames.append(reinterpret_cast<char const*>(&sample), 2);
    }
    std::vector<unsigned char> vector(static_cast<size_t>(vectorBytes), 0);
    int at = 0;
    for (size_t k = 0; k < r.states.size(); ++k) {
      const unsigned v = k < r.samples[s].size() ? static_cast<unsigned>(r.samples[s][k]) : 0u;
      for (int b = 0; b < r.states[k].bits; ++b, ++at)
        if (v >> b & 1u) vector[static_cast<size_t>(at / 8)] |= static_cast<unsigned char>(1u << (at % 8));
    }
    frames.append(vector.begin(), vector.end());
  }
  return first + body + frames;
}

// One state's values, one a sample.
inline Recording OneState(std::string const& name, std::vector<int> const& values) {
  Recording r;
  r.states = {{"Running", 1}, {name, 8}};
  for (int v : values) r.samples.push_back({1, v});
  return r;
}

// A P300 speller run: for every target, its flashes (codes), each one sample
// on and one off, inside a sequence (PhaseInSequence 2) between two samples
// of phase 1 and two of phase 3. Every flash of a code in the target's
// `targets` is a target stimulus (StimulusType 1).
struct Selection {
  std::vector<int> flashes;
  std::vector<int> targets;
};

inline Recording Speller(std::vector<Selection> const& selections) {
  Recording r;
  r.states = {{"Running", 1}, {"StimulusCode", 5}, {"StimulusType", 1}, {"PhaseInSequence", 2}};
  auto add = [&r](int code, int type, int phase) { r.samples.push_back({1, code, type, phase}); };
  for (Selection const& s : selections) {
    add(0, 0, 1);
    add(0, 0, 1);
    for (int code : s.flashes) {
      const bool target = std::find(s.targets.begin(), s.targets.end(), code) != s.targets.end();
      add(code, target ? 1 : 0, 2);
      add(0, 0, 2);
    }
    add(0, 0, 3);
    add(0, 0, 3);
  }
  return r;
}

// A speller matrix's codewords as BCI2000's P3Speller flashes them: the rows
// at codes 1 .. rows, the columns at rows + 1 .. rows + columns; the letters
// fill the matrix row by row, each codeword its row, then its column.
inline std::vector<std::pair<char, std::vector<int>>> RowColumnWords(int rows, int columns,
                                                                     std::string const& letters) {
  std::vector<std::pair<char, std::vector<int>>> words;
  for (int i = 0; i < rows * columns && i < static_cast<int>(letters.size()); ++i)
    words.push_back({letters[static_cast<size_t>(i)], {i / columns + 1, rows + i % columns + 1}});
  return words;
}

// An encoder file: logical symbols StimulusCode_01 .. _NN, semantic symbols
// the letters, each letter's codeword the given codes (first code first).
inline std::string EncoderXml(int codes, std::vector<std::pair<char, std::vector<int>>> const& words) {
  std::string x = "<encoder name=\"Speller\" algorithm=\"RowColumn\" undo=\"\">\n";
  x += "<alphabet kind=\"logical\" name=\"Flashes\" type=\"string\">";
  for (int c = 1; c <= codes; ++c)
    x += "<symbol text=\"StimulusCode_" + std::string(c < 10 ? "0" : "") + std::to_string(c) + "\"/>";
  x += "</alphabet>\n<alphabet kind=\"semantic\" name=\"Letters\" type=\"char\">";
  char prob[32];
  std::snprintf(prob, sizeof prob, "%.17g", 1.0 / static_cast<double>(words.size()));
  for (auto const& w : words) x += std::string("<symbol text=\"") + w.first + "\" prob=\"" + prob + "\"/>";
  x += "</alphabet>\n";
  for (auto const& w : words) {
    x += std::string("<code symbol=\"") + w.first + "\">";
    for (int c : w.second) x += std::to_string(c - 1) + " ";
    x += "</code>\n";
  }
  return x + "</encoder>\n";
}

}  // namespace spellertest
