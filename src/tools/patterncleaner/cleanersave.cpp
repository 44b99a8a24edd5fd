/*
 * Writes a cleaning to disk as two header and samples pairs. SaveCleaned first refuses targets
 * that would overwrite its own sources, then derives both headers from the loaded one, writes all
 * four files, and only then commits them one after another. The helpers build the paths, edit the
 * XML and encode the samples byte by byte, so the output does not depend on the machine's byte
 * order. The removed samples are not passed in but computed while writing, as raw minus clean.
 */
#include "tools/patterncleaner/cleanersave.h"

#include <pugixml.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/os/atomicfile.h"

namespace patterncleaner {

namespace {

namespace fs = std::filesystem;

// Resolves links and dot segments, so two spellings of one file compare equal. The weak form also
// accepts outputs that do not exist yet; if either path cannot be resolved, the plain strings are
// compared.
bool SameFile(std::string const& a, std::string const& b) {
  std::error_code ea, eb;
  const fs::path pa = fs::weakly_canonical(fs::path(a), ea), pb = fs::weakly_canonical(fs::path(b), eb);
  return (!ea && !eb) ? pa == pb : a == b;
}

// Writes the lowest byte first: 1024 becomes 00 04 00 00. The string must already reach to at + 4.
void PutLE32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The cleaned and removed samples are 4-byte floats sample after sample,
// whatever the loaded recording stored: the copied header must say so.
void MarkFloatSamples(pugi::xml_node root) {
  // Only attributes already present are changed; a header without them stays as it is.
  if (pugi::xml_node format = root.child("Format")) {
    if (pugi::xml_attribute a = format.attribute("DataMode")) a.set_value("Real4");
    if (pugi::xml_attribute a = format.attribute("SortMode")) a.set_value("BySample");
  }
}

std::string XmlText(pugi::xml_document const& doc) {
  std::ostringstream out;
  doc.save(out, "\t");
  return out.str();
}

// Entries are appended to the first Topic, so cleaning an already cleaned recording adds a second
// set behind the first.
void AddHistory(pugi::xml_node root, CleanerSettings const& s) {
  pugi::xml_node history = root.child("History");
  if (!history) history = root.append_child("History");
  pugi::xml_node topic = history.child("Topic");
  if (!topic) topic = history.append_child("Topic");
  auto add = [&](char const* name, std::string const& text) {
    topic.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
  };
  add("Info", "PatternCleaner");
  add("FromSmpl", std::to_string(s.templateFrom));
  add("DurationSmpl", std::to_string(s.templateDuration));
  add("RollOff", std::to_string(s.rollOff));
  // The average's limits are stored relative to the event, not to the template. A template from
  // -100 lasting 1200 with relative limits -500 and 500 gives ErpFrom -600 and ErpDuration 2200,
  // which ends at 1600, 500 past the template's end.
  add("ErpFrom", std::to_string(s.erpRelBegin + s.templateFrom));
  add("ErpDuration", std::to_string(s.erpRelEnd - s.erpRelBegin + s.templateDuration));
}

}  // namespace

std::string RemovedPath(std::string const& header) {
  fs::path p(header);
  fs::path name = p.stem();
  name += "_removed";
  name += p.extension();
  return (p.parent_path() / name).string();
}

// Only the last extension is replaced, so "a.b.xml" becomes "a.b.bin".
std::string SamplesPath(std::string const& header) {
  fs::path p(header);
  p.replace_extension(".bin");
  return p.string();
}

namespace {

// Writes the head and the samples, sample after sample; with `minus` the
// values written are rows - minus (single precision).
bool WriteSamples(platform::AtomicFile& file, FloatMatrix const& rows, FloatMatrix const* minus) {
  const std::size_t S = rows.size();
  // The first row sets the length for all; a shorter row is filled up with zeros so that each
  // sample keeps its full set of values.
  const std::size_t N = S ? rows.front().size() : 0;
  std::string head(1040, '\0');
  // Eight bytes are copied from seven letters, so the terminating zero is part of the head.
  std::memcpy(head.data(), "QEXFILE", 8);
  PutLE32(head, 8, 100);
  PutLE32(head, 12, 1024);
  if (!file.Write(head)) return false;
  std::vector<char> buffer;
  buffer.reserve(1 << 20);
  for (std::size_t j = 0; j < N; ++j) {
    for (std::size_t i = 0; i < S; ++i) {
      float v = j < rows[i].size() ? rows[i][j] : 0.0f;
      if (minus) v -= (i < minus->size() && j < (*minus)[i].size()) ? (*minus)[i][j] : 0.0f;
      std::uint32_t bits;
      std::memcpy(&bits, &v, 4);
      for (int b = 0; b < 4; ++b) buffer.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
    }
    // Flushes as soon as one more sample of all rows might not fit in the reserved space, and
    // after the last sample. With 64 rows that is after 4095 samples, or 1048320 bytes.
    if (buffer.size() >= (1u << 20) - 4 * S || j + 1 == N) {
      if (!file.Write(buffer.data(), buffer.size())) return false;
      buffer.clear();
    }
  }
  return true;
}

}  // namespace

std::string SaveCleaned(SaveRequest const& r) {
  if (!r.raw || !r.clean || r.raw->size() != r.clean->size() || r.raw->empty())
    return "There is no cleaned recording to save: compute first.";
  const std::string cleanBin = SamplesPath(r.target);
  const std::string removed = RemovedPath(r.loaded);
  const std::string removedBin = SamplesPath(removed);
  // Both new names are checked against all four files that must survive or are written beside
  // them. This also catches a target that differs from the loaded header only in its extension,
  // since the two would share one samples file.
  for (std::string const& out : {r.target, cleanBin})
    for (std::string const& kept : {r.loaded, SamplesPath(r.loaded), removed, removedBin})
      if (SameFile(out, kept))
        return "The cleaned recording cannot be saved as " + r.target +
               ": it would replace the loaded recording or the removed one.";

  std::ifstream in(r.loaded, std::ios::binary);
  std::ostringstream header;
  header << in.rdbuf();
  if (!in || header.str().empty()) return "The header of " + r.loaded + " could not be read.";
  pugi::xml_document cleanDoc, removedDoc;
  if (!cleanDoc.load_string(header.str().c_str()) || !cleanDoc.first_child())
    return "The header of " + r.loaded + " is not a readable XML document.";
  // The copy is taken before any edit, so the history entry added below reaches the cleaned header
  // alone.
  removedDoc.reset(cleanDoc);
  pugi::xml_node cleanRoot = cleanDoc.child("DOC") ? cleanDoc.child("DOC") : cleanDoc.first_child();
  pugi::xml_node removedRoot = removedDoc.child("DOC") ? removedDoc.child("DOC") : removedDoc.first_child();
  MarkFloatSamples(cleanRoot);
  MarkFloatSamples(removedRoot);
  AddHistory(cleanRoot, r.settings);

  struct Output {
    std::string path;
    char const* what;
  };
  // The order matters twice: the switch below picks the content by position, and each samples file
  // is committed before the header that belongs to it.
  const std::vector<Output> outputs{{cleanBin, "the cleaned samples"},
                                    {r.target, "the cleaned header"},
                                    {removedBin, "the removed samples"},
                                    {removed, "the removed header"}};
  std::vector<std::unique_ptr<platform::AtomicFile>> files;
  for (Output const& o : outputs) {
    auto f = std::make_unique<platform::AtomicFile>();
    bool ok = f->Open(o.path);
    if (ok) {
      // The number of files finished so far is the index of the current output, because push_back
      // comes only after a successful write.
      switch (files.size()) {
        case 0:
          ok = WriteSamples(*f, *r.clean, nullptr);
          break;
        case 1:
          ok = f->Write(XmlText(cleanDoc));
          break;
        case 2:
          ok = WriteSamples(*f, *r.raw, r.clean);
          break;
        default:
          ok = f->Write(XmlText(removedDoc));
      }
    }
    // Returning here comes before any Commit, so no output has taken its final name yet.
    if (!ok) return "Writing " + std::string(o.what) + " to " + o.path + " failed; nothing was saved.";
    files.push_back(std::move(f));
  }
  // All four are complete: they take their names now.
  for (std::size_t k = 0; k < files.size(); ++k) {
    if (!files[k]->Commit()) {
      // Takes back the files already renamed: if the third commit fails, the cleaned samples and
      // the cleaned header are deleted.
      for (std::size_t done = 0; done < k; ++done) std::remove(outputs[done].path.c_str());
      return "Saving " + std::string(outputs[k].what) + " as " + outputs[k].path + " failed; nothing was saved.";
    }
  }
  return {};
}

}  // namespace patterncleaner
