/*
 * Computes spectra of a small synthetic recording and checks how they are saved as XML: the
 * document's content, the folder it lands in and the errors reported. Each test builds its own
 * Computed, which opens the recording, sets a montage and calculates the result, then saves
 * through SaveSpectra either to a path or into an XML node. The path form returns 0 on success and
 * a negative code with a reason on failure.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "freqstore_fixture.h"
#include "support/test_support.h"

namespace {

// The recording is declared before the result, which is built with a pointer to it, so the result
// is destroyed first.
struct Computed {
  explicit Computed(bool oneWindow = false) : rec(Spec()) {
    // A constructor cannot use ASSERT_EQ, which returns on failure; a failed open is recorded and
    // construction goes on.
    EXPECT_EQ(rec.Open(), 0);
    // The bipolar montage must be current before the spectra are computed; the BipChn checks rest
    // on it.
    fstest::UseBipolar(rec, 0, 1);
    // One second at 64 Hz is a window of 64 samples. State A spans samples 0 to 256, so without
    // overlap it holds 256 / 64 = 4 windows, not the 8 of the whole recording.
    SpectraMacro m = fstest::Macro(1.0, 0, SpectraMacro::ByStateEvents);
    m.SetAcceptStateList({"A"});
    // The recording has no such events, so nothing is rejected here; the names still show up in
    // Code1.
    m.SetRejectEventsList({"Artefact", "Artifact"});
    if (oneWindow) m.SetEpochsSelMode(SpectraMacro::FirstEpochs);
    result = std::make_unique<SpectMacroResult>(m, &rec, nullptr);
  }
  // Static because it runs in the initializer of rec, before any member exists.
  static qextest::SyntheticSpec Spec() {
    auto spec = fstest::SpecOf(fstest::Sines({8.0, 12.0}, 64, 8), 64);
    spec.events = {{"A", Event::Class::State, 0, 256}};
    return spec;
  }
  qextest::SyntheticRecording rec;
  std::unique_ptr<SpectMacroResult> result;
};

TEST(SpectraFile, WritesTheDocumentIntoTheProtocolFolder) {
  Computed c;
  WinPlatform platform;
  std::string dir = qextest::MakeTempDir();
  // With null comments the first protocol becomes "-", hence the "-" folder in the path loaded
  // below.
  ASSERT_EQ(c.result->SaveSpectra(&platform, &c.rec, (dir + "/out.xml").c_str(), nullptr), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file((dir + "/-/out.xml").c_str()));
  pugi::xml_node root = doc.child("DOC");
  // Accepted states are written with a plus and rejected events with a minus, in list order.
  EXPECT_STREQ(root.child("Processing").child_value("Code1"), "+A-Artefact-Artifact");
  EXPECT_STREQ(root.child("FileInfo").child("Data").child_value("Type"), "Spectrum");
  EXPECT_EQ(root.child("Fft").child("Samples").text().as_int(), 64);
  EXPECT_EQ(root.child("Fft").child("Count").text().as_int(), 4);
  EXPECT_STREQ(root.child("Fft").child_value("Seconds"), "1.000000");
  pugi::xml_node ref = root.child("Channels").child("RefChn");
  EXPECT_STREQ(ref.attribute("ID").as_string(), "E1");
  EXPECT_TRUE(ref.child("PSD_SD"));
  // Bins are 1 Hz apart and 8 Hz fits whole cycles into each window, so the sine's amplitude falls
  // on one bin. The newlines in the search make it match a whole line, not the tail of a larger
  // number.
  std::string asd = ref.child_value("ASD");
  // Bin 8 of the 8 Hz sine: amplitude 1, five decimals with a dot.
  EXPECT_NE(asd.find("\n1.00000\n"), std::string::npos);
  pugi::xml_node bip = root.child("Channels").child("BipChn");
  EXPECT_STREQ(bip.child_value("Pos"), "E1");
  EXPECT_TRUE(bip.child("COH_M"));
  EXPECT_EQ(root.child("Intervals").child("count").text().as_int(), 1);
  EXPECT_EQ(std::distance(root.child("Intervals").children("FFTWindow").begin(),
                          root.child("Intervals").children("FFTWindow").end()),
            4);

  // Saving twice into one node: one FileInfo, two Channels and Intervals.
  pugi::xml_document twice;
  pugi::xml_node node = twice.append_child("DOC");
  // The second save reuses the node's FileInfo but appends another Channels and Intervals.
  c.result->SaveSpectra(&platform, &c.rec, node, nullptr);
  c.result->SaveSpectra(&platform, &c.rec, node, nullptr);
  auto count = [&](char const* n) { return std::distance(node.children(n).begin(), node.children(n).end()); };
  EXPECT_EQ(count("FileInfo"), 1);
  EXPECT_EQ(count("Channels"), 2);
  EXPECT_EQ(count("Intervals"), 2);
}

TEST(SpectraFile, OneWindowWritesNoDeviations) {
  Computed c(true);
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("DOC");
  c.result->SaveSpectra(nullptr, &c.rec, node, nullptr);
  // A deviation needs at least two windows to compare, so PSD_SD must be missing from every
  // channel.
  for (pugi::xml_node t : node.child("Channels").children()) EXPECT_FALSE(t.child("PSD_SD")) << t.name();
}

TEST(SpectraFile, ProtocolFoldersAndFailedWrites) {
  Computed c;
  std::string dir = qextest::MakeTempDir();
  SpectralComments comments;
  // The slash becomes an underscore, giving one folder P_1 instead of a nested P/1.
  comments.Protocol1 = "P/1";
  comments.Code1 = "X";
  ASSERT_EQ(c.result->SaveSpectra(nullptr, &c.rec, (dir + "/a.xml").c_str(), &comments), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/P_1/a.xml"));
  // No first protocol, as the comments dialog starts: the chosen folder itself.
  comments.Protocol1.clear();
  ASSERT_EQ(c.result->SaveSpectra(nullptr, &c.rec, (dir + "/plain.xml").c_str(), &comments), 0);
  EXPECT_TRUE(std::filesystem::exists(dir + "/plain.xml"));
  // These names would point at the parent or the chosen folder itself. They are refused with -2,
  // apart from the -1 of a failed write.
  for (char const* bad : {"..", "."}) {
    comments.Protocol1 = bad;
    std::string reason;
    EXPECT_EQ(c.result->SaveSpectra(nullptr, &c.rec, (dir + "/b.xml").c_str(), &comments, &reason), -2)
        << bad;
    EXPECT_NE(reason.find("cannot name a folder"), std::string::npos) << reason;
  }
  // A file where the folder should be: the write fails and says why.
  qextest::WriteFile(dir + "/-", "x");
  std::string reason;
  EXPECT_EQ(c.result->SaveSpectra(nullptr, &c.rec, (dir + "/c.xml").c_str(), nullptr, &reason), -1);
  EXPECT_NE(reason.find(dir + "/-"), std::string::npos) << reason;
  EXPECT_NE(reason.find("could not be made: "), std::string::npos) << reason;
  // A folder that cannot be written into: the system's reason.
  std::filesystem::create_directories(dir + "/ro");
  std::filesystem::permissions(dir + "/ro",
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Protocol1 still holds "." from the loop, which would give -2 before any write was tried.
  comments.Protocol1.clear();
  reason.clear();
  // A user such as root can write despite the permission bits, so the check runs only where access
  // is really denied.
  if (access((dir + "/ro").c_str(), W_OK) != 0) {
    EXPECT_EQ(c.result->SaveSpectra(nullptr, &c.rec, (dir + "/ro/d.xml").c_str(), &comments, &reason), -1);
    EXPECT_NE(reason.find("Permission denied"), std::string::npos) << reason;
  }
  std::filesystem::permissions(dir + "/ro", std::filesystem::perms::owner_all);
}

}  // namespace
