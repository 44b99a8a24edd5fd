// QexStudio --list-events, as the run scripts start it: the program of the
// build's program folder reading real recordings through its format drivers.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

struct Listing {
  int status = -1;
  std::string out, err;
};

Listing ListEvents(std::string const& path) {
  const std::string home = qextest::MakeTempDir("listevents");
  const std::string command = "XDG_CONFIG_HOME='" + home + "' XDG_DATA_HOME='" + home + "' '" +
                              QEX_PROGRAM_DIR + "/QexStudio' --list-events '" + path + "' 2>'" + home +
                              "/err'";
  Listing listing;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) listing.out.append(buffer, n);
    const int status = pclose(pipe);
    listing.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  listing.err = qextest::ReadFile(home + "/err");
  return listing;
}

}  // namespace

// Each format's events come as the open command reads them, after the rate:
// spot events with duration 0, events with a duration (EDF+ annotations, BCI2000 states) as
// lasting ones, and a pause of an EDF+D file between two stretches.
TEST(ListEvents, GivesEachFormatsSpotAndLastingEventsAndItsStretches) {
  struct Case {
    const char* file;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"edf/test_utf8_annotations.edf",
       {"rate\t200\nstretch\t0.000000\t10.000000\t0\n", "spot\t0.000000\t0.000000\t0\tRECORD START\n",
        "lasting\t2.000000\t0.500000\t400\t\xE4\xBB\xB0\xE5\x8D\xA7\n"}},
      {"edf/test.edf",
       {"lasting\t0.390400\t1.000000\t200\ttype A\n", "spot\t2.000000\t0.000000\t1024\ttype B\n"}},
      {"edf/edfPlusD.edf", {"stretch\t0.000000\t1.000000\t0\n", "stretch\t2.000000\t6.000000\t400\n"}},
      {"gdf/openvibe_neurofeedback.gdf", {"spot\t5.001953\t0.000000\t2561\t0x8001\n"}},
      {"brainvision/test.vhdr", {"rate\t1000\n", "spot\t0.496000\t0.000000\t496\tS255\n"}},
      {"bci2000/TestData.dat", {"lasting\t0.000000\t1.500000\t0\tTargetCode_00\n"}},
      // Onsets to the millisecond in a recording of 1 Hz: the nearest sample.
      {"bdf/evt_1hz_events.bdf",
       {"spot\t270.756000\t0.000000\t271\t200\n", "spot\t1078.885000\t0.000000\t1079\t255\n"}},
  };
  for (Case const& c : cases) {
    const std::string path = qextest::RealRecordingPath(c.file);
    if (!qextest::HaveRealFile(path)) continue;
    const Listing listing = ListEvents(path);
    EXPECT_EQ(listing.status, 0) << c.file << "\n" << listing.err;
    for (std::string const& line : c.lines)
      EXPECT_NE(listing.out.find(line), std::string::npos) << c.file << ": " << line << listing.out;
  }
}

// A row of duration 0 in the BIDS events table beside a recording adds a spot
// event of its value to the file's own events, as the average viewer's run
// script relies on for triggers that last.
TEST(ListEvents, AddsTheEventsTablesRowsBesideTheRecording) {
  const std::string source = qextest::RealRecordingPath("edf/test_utf8_annotations.edf");
  if (!qextest::HaveRealFile(source)) GTEST_SKIP() << qextest::MissingRealFileText(source);
  const std::string dir = qextest::MakeTempDir("listbids");
  std::filesystem::copy_file(source, dir + "/test_utf8_annotations.edf");
  qextest::WriteFile(dir + "/test_utf8_events.tsv", "onset\tduration\tsample\tvalue\n2.0\t0\t400\tonset\n");
  const Listing listing = ListEvents(dir + "/test_utf8_annotations.edf");
  EXPECT_EQ(listing.status, 0) << listing.err;
  EXPECT_NE(listing.out.find("lasting\t2.000000\t0.500000\t400\t"), std::string::npos) << listing.out;
  EXPECT_NE(listing.out.find("spot\t2.000000\t0.000000\t400\tonset\n"), std::string::npos) << listing.out;
}

// A file no driver reads, or none at all, ends with status 1 and its name and
// why on the error stream, without a window or a box to wait for.
TEST(ListEvents, RefusesAnUnreadableFileInWords) {
  const std::string dir = qextest::MakeTempDir("listjunk");
  qextest::WriteFile(dir + "/junk.edf", std::string(4096, 'x'));
  for (std::string const& path : {dir + "/junk.edf", dir + "/missing.edf"}) {
    const Listing listing = ListEvents(path);
    EXPECT_EQ(listing.status, 1) << path;
    EXPECT_EQ(listing.out, "") << path;
    EXPECT_NE(listing.err.find(path + "\n"), std::string::npos) << listing.err;
  }
  EXPECT_NE(ListEvents(dir + "/missing.edf").err.find("No such file or directory"), std::string::npos);
}
