// The spectra file: a computed result written as XML.
#include <filesystem>
#include <system_error>

#include "freqstore/spectresult.h"
#include "syscore/filepath.h"
#include "syscore/intl.h"
#include "syscore/platformobject.h"
#include "syscore/xmlfile.h"
#include "tracecore/processing/fft.h"
#include "tracecore/recording/channels.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/sensors.h"

namespace {

// Reuses an existing child, so setting the same element again changes its text instead of adding a
// second one.
pugi::xml_node Child(pugi::xml_node node, char const* name) {
  pugi::xml_node c = node.child(name);
  return c ? c : node.append_child(name);
}

void SetText(pugi::xml_node node, char const* name, std::string const& text) {
  Child(node, name).text().set(text.c_str());
}

// Protocol1 names one sub-folder: separators and control characters become
// '_'. Without a name the file stays in the chosen folder; "." and ".." are
// refused, as they would name that folder or the one above it.
bool FolderComponent(std::string const& text, std::string& out) {
  // An empty name passes with an empty result, which the caller takes as no sub-folder.
  out.clear();
  // The cast matters where char is signed: bytes above 0x7F, as in UTF-8 letters, would be
  // negative there and count as control characters.
  for (char c : text) out += (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) ? '_' : c;
  // Tested after the replacement, so "../x" has already become ".._x" and is accepted as an
  // ordinary name.
  return !(out == "." || out == "..");
}

std::string SystemText(int error) {
  return error ? std::error_code(error, std::generic_category()).message() : std::string("unknown error");
}

}  // namespace

// Fills a node with the whole result. Header elements are reused when they exist, but channels,
// intervals and event entries are appended on each call, so the node should hold no earlier
// result.
int SpectMacroResult::SaveSpectra(GenericPlatform const* platform, EEGFileInfoType const* file,
                                  pugi::xml_node& node, SpectralComments const* comments) const {
  // Held until the function returns, because "%f" follows the C locale and could otherwise put a
  // decimal comma into the file.
  TempNumEngLocale english;
  SpectraMacro const& macro = *m_macro;
  pugi::xml_node info = Child(node, "FileInfo");
  Child(info, "Owner");
  SetText(Child(info, "Data"), "Type", "Spectrum");
  SaveSensorsList(node, m_sensors);
  // An existing Type attribute is overwritten; only a node without one gets a new attribute, which
  // avoids two attributes of the same name.
  pugi::xml_attribute type = node.attribute("Type");
  (type ? type : node.append_attribute("Type")) = kEditionName;

  pugi::xml_node proc = Child(node, "Processing");
  SetText(proc, "Processings", m_description);
  // The codes come from one source as a whole: either all three from the comments, even if empty,
  // or all three from the macro. Without comments the protocol and comment elements are not
  // written.
  if (comments) {
    SetText(proc, "Protocol1", comments->Protocol1);
    SetText(proc, "Protocol2", comments->Protocol2);
    SetText(proc, "Protocol3", comments->Protocol3);
    SetText(proc, "Comment", comments->Comment);
    SetText(proc, "Code1", comments->Code1);
    SetText(proc, "Code2", comments->Code2);
    SetText(proc, "Code3", comments->Code3);
  } else {
    SetText(proc, "Code1", macro.GetProcEventString());
    SetText(proc, "Code2", macro.GetDSPWindowStr());
    Child(proc, "Code3").text().set(macro.GetFFTSeconds());
  }
  SetText(proc, "Coherence", "1");
  SetText(proc, "SD", "1");

  SetText(info, "Format", kFormatTag);
  SetText(info, "VersionMaj", "1");
  SetText(info, "VersionMin", "6");
  pugi::xml_node gen = Child(node, "Generator");
  SetText(gen, "Program", kProgramTag);
  SetText(gen, "FullName", kEditionName);
  SetText(gen, "Author", kAuthor);
  gen.append_child(pugi::node_comment).set_value(kGeneratorComment);

  pugi::xml_node subject = Child(node, "Subject");
  // Without file information the subject elements are still written, with empty text, so the
  // layout of the document stays the same.
  SetText(subject, "FirstName", file ? file->GetPatientFirstName() : "");
  SetText(subject, "LastName", file ? file->GetPatientLastName() : "");
  SetText(subject, "BirthDate", file ? file->GetPatientBirthDate() : "");
  pugi::xml_node trace = Child(node, "Trace");
  SetText(trace, "DataType", "---");
  SetText(trace, "ViewerName", "---");
  SetText(trace, "DriverName", "---");
  SetText(trace, "RecordDate", file ? file->GetFileRecordDate() : "");
  SetText(trace, "Path", file ? file->GetMainFileName() : "");
  SetText(trace, "VolumeID", "---");

  pugi::xml_node fft = Child(node, "Fft");
  Child(fft, "Pow").text().set(GetPow2Int(static_cast<double>(m_N)));
  Child(fft, "Samples").text().set(m_N);
  char buf[64];
  // Fixed notation with six decimals: a length of 2 seconds is stored as "2.000000".
  std::snprintf(buf, sizeof buf, "%f", macro.GetFFTSeconds());
  SetText(fft, "Seconds", buf);
  Child(fft, "OverlapPerc").text().set(macro.GetOverlapPerc());
  Child(fft, "FileSR").text().set(m_dataSR);
  Child(fft, "SR").text().set(m_fftSR);
  Child(fft, "NumRef").text().set(static_cast<unsigned long long>(m_sensors.size()));
  Child(fft, "NumBip").text().set(m_montage.GetNumTraces());
  Child(fft, "DataSamples").text().set(m_D);
  Child(fft, "Count").text().set(m_fftCount);
  SetText(fft, "Window", macro.GetDSPWindowStr());
  std::snprintf(buf, sizeof buf, "%f", m_maxFreq);
  SetText(fft, "MaxFreq", buf);
  Child(fft, "Valid").text().set(m_computed);
  Child(fft, "SelectionMode").text().set(static_cast<int>(macro.GetTimeIntervalSelectMode()));

  pugi::xml_node ev = Child(node, "Events");
  auto accept = macro.GetAcceptStateList();
  auto spot = macro.GetAcceptSpotList();
  auto reject = macro.GetRejectEventsList();
  // States and spots both become Accept elements below, states first, so these counts are what
  // tells them apart. With AcceptCount 2 and AcceptSpotCount 1, the third Accept is the spot.
  ev.append_attribute("AcceptCount") = static_cast<unsigned long long>(accept.size());
  ev.append_attribute("AcceptSpotCount") = static_cast<unsigned long long>(spot.size());
  ev.append_attribute("RejectCount") = static_cast<unsigned long long>(reject.size());
  for (auto const& n : accept) ev.append_child("Accept").append_attribute("Name") = n.c_str();
  for (auto const& n : spot) ev.append_child("Accept").append_attribute("Name") = n.c_str();
  for (auto const& n : reject) ev.append_child("Reject").append_attribute("Name") = n.c_str();

  pugi::xml_node chans = node.append_child("Channels");
  // Lists the data kinds for the two channel groups ahead of the channels themselves. The COH_M
  // and COH_P entries appear for bipolar channels only.
  for (char const* t : {"ASD", "PSD", "ASD_SD", "PSD_SD"}) chans.append_child("RefData").text().set(t);
  for (char const* t : {"ASD", "PSD", "ASD_SD", "PSD_SD", "COH_M", "COH_P"})
    chans.append_child("BipData").text().set(t);
  // The channel attributes are written here, then the spectrum adds its own data to the same
  // element. The order of the channels is that of the map.
  for (auto const& [sensor, spect] : m_sens) {
    pugi::xml_node ref = chans.append_child("RefChn");
    ref.append_attribute("ID") = sensor->GetName().c_str();
    ref.append_attribute("SR") = sensor->GetAcqSR();
    ref.append_attribute("Type") = sensor->GetType();
    ref.append_attribute("FltType") = "IIR";
    spect.Save(platform, ref);
  }
  for (auto const& [chn, spect] : m_chn) {
    pugi::xml_node bip = chans.append_child("BipChn");
    bip.append_attribute("ID") = chn->GetLabel().c_str();
    bip.append_attribute("SR") = chn->GetSR();
    bip.append_attribute("Type") = chn->GetType();
    bip.append_attribute("Pos") = spect.GetLabelPos().c_str();
    bip.append_attribute("Neg") = spect.GetLabelNeg().c_str();
    spect.Save(platform, bip);
  }

  pugi::xml_node ivs = node.append_child("Intervals");
  ivs.append_child("count").text().set(static_cast<unsigned long long>(m_intervals.size()));
  for (auto const& iv : m_intervals) {
    pugi::xml_node range = ivs.append_child("Range");
    // A missing begin or end becomes an empty attribute, so the Range element is kept and the
    // count above still matches. The temporary string lives until the end of the statement, long
    // enough for the attribute to copy it.
    range.append_attribute("Begin") = iv.Begin() ? iv.Begin()->GetString(XTime::dtTimeMs).c_str() : "";
    range.append_attribute("End") = iv.End() ? iv.End()->GetString(XTime::dtTimeMs).c_str() : "";
  }
  for (auto const& label : m_labels) ivs.append_child("FFTWindow").append_attribute("Name") = label.c_str();
  return 0;
}

// Works out the target name, makes its folder, builds the document in memory and writes it last.
// Returns 0 on success, -2 for a protocol that cannot name a folder, -1 for a folder or file
// error, or the code of the other overload. The reason is set only on failure and may be null.
int SpectMacroResult::SaveSpectra(GenericPlatform const* platform, EEGFileInfoType const* file,
                                  char const* path, SpectralComments const* comments,
                                  std::string* reason) const {
  auto fail = [&](int code, std::string const& why) {
    if (reason) *reason = why;
    return code;
  };
  FilePath target(path ? path : "");
  std::string sub;
  // Without comments the protocol is "-", which is a valid folder name, so "out/a.xml" is written
  // as "out/-/a.xml". With comments whose Protocol1 is empty it stays "out/a.xml".
  std::string const protocol = comments ? comments->Protocol1 : std::string("-");
  if (!FolderComponent(protocol, sub))
    return fail(-2, "The first protocol \"" + protocol + "\" cannot name a folder.");
  std::string folder = std::string(target.GetFolder());
  // No separator is put before the sub-folder, so this relies on GetFolder ending its result with
  // one.
  if (!sub.empty()) folder += sub + "/";
  std::error_code ec;
  // The overload with an error code reports failure without throwing, and a folder that already
  // exists is no error. An empty folder means the current directory and is skipped, since there is
  // nothing to create.
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) return fail(-1, "The folder " + folder + " could not be made: " + ec.message() + ".");
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  int err = SaveSpectra(platform, file, root, comments);
  if (err != 0) return fail(err, "The spectra could not be put into the file.");
  // The name is put together again from its parts because the sub-folder goes between folder and
  // file name.
  std::string const name = folder + target.GetFile() + target.GetExt(true);
  int error = 0;
  if (!syscore::SaveXmlDocument(doc, name, error))
    return fail(-1, "The file " + name + " could not be written: " + SystemText(error) + ".");
  return 0;
}
