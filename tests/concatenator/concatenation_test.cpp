// Joining native recordings one after the other: samples, events, pauses,
// subjects and names, and the refusals that must leave no file behind.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "concatenator/joinfixtures.h"
#include "support/test_support.h"
#include "syscore/window.h"
#include "syscore/user.h"
#include "tools/concatenator/concatenation.h"
#include "tools/concatenator/nativeoutput.h"
#include "tracecore/processors.h"

namespace {

namespace fs = std::filesystem;
using jointest::MakeNative;
using jointest::OpenNative;
using jointest::Spec;

// What one join gave: its report, and whether a file stood at the output path right after it.
struct Outcome {
  joiner::JoinReport report;
  bool written = false;
};

// Runs one join with an output object of its own, so that no state passes from one call to the
// next within a test.
Outcome Append(std::vector<QexFileInfoType*> const& inputs, std::vector<std::string> const& checked,
           std::string const& out) {
  // The output keeps a pointer to the user, so the user is declared first: locals go in reverse
  // order, and the output is gone before the user is.
  UserType user("", "", 40);
  joiner::NativeOutput output(nullptr, &user);
  Outcome r;
  // The last argument is the progress callback through which CancelLeavesNoOutput stops a join;
  // here it is left out and the join runs to its end or its refusal.
  r.report = joiner::AppendRecordings({inputs.begin(), inputs.end()}, checked, out, output, {});
  // Looked up while the output object still lives, and a file from before the call counts too.
  // Tests that look at the disk themselves after Append returns see it once that object is
  // destroyed.
  r.written = fs::exists(out);
  return r;
}

TEST(Concatenation, JoinsSamplesEventsPausesAndStateEvents) {
  // 10 s and 5 s at 100 Hz give 1000 + 500 = 1500 samples. Cz is in both inputs but not among the
  // checked sensors, so output row 1 must come from input sensor 2.
  const std::string dir = qextest::MakeTempDir("cat");
  auto spec1 = Spec(100, 10, {{"Fp1"}, {"Cz"}, {"Pz"}});
  // The base of 50000 keeps the two value ranges apart: the first recording ends at 2999.25, so a
  // sample taken from the wrong input cannot match by chance.
  auto spec2 = Spec(100, 5, {{"Fp1"}, {"Cz"}, {"Pz"}}, 50000);
  spec2.events = {{"Stim", Event::Class::Spot, 100, 0}};
  spec1.events = {{"Stim", Event::Class::Spot, 200, 0}};
  // Names that differ only in a Latin-1 byte: each state event reads as its own.
  auto a = OpenNative(MakeNative(dir, "S01_run\xE8", spec1));
  auto b = OpenNative(MakeNative(dir, "S01_run\xE9", spec2));
  ASSERT_TRUE(a && b);
  const std::string out = dir + "/joined.qex";
  Outcome r = Append({a.get(), b.get()}, {"Fp1", "Pz"}, out);
  ASSERT_TRUE(r.report.ok) << r.report.text;
  EXPECT_EQ(r.report.samples, 1500u);

  jointest::Contents c = jointest::ReadAll(out);
  // Asserted before any row is indexed: ReadAll returns empty contents when the file does not
  // open, and rows[0] would then not exist.
  ASSERT_EQ(c.names, (std::vector<std::string>{"Fp1", "Pz"}));
  ASSERT_EQ(c.rows[0].size(), 1500u);
  for (int k = 0; k < 1500; ++k) {
    const auto& spec = k < 1000 ? spec1 : spec2;
    // Positions start again at 0 in the second recording. For k = 1200, at is 200 and row 1 must
    // hold 50000 + 2 * 1000 + 200 + 0.25 = 52200.25.
    const long long at = k < 1000 ? k : k - 1000;
    ASSERT_EQ(c.rows[0][k], spec.value(0, at)) << k;
    ASSERT_EQ(c.rows[1][k], spec.value(2, at)) << k;
  }
  // Each recording adds a state event with its file's name over its whole length, and its own
  // events move by the samples before it: Stim at 100 in the second lands at 1000 + 100 = 1100.
  // The Latin-1 bytes E8 and E9 come back as the UTF-8 pairs C3 A8 and C3 A9.
  EXPECT_EQ(c.events, (std::vector<std::string>{"S01_run\xC3\xA8@0+1000", "Stim@200+0", "S01_run\xC3\xA9@1000+500",
                                                "Stim@1100+0"}));
  // The mark where the first recording begins coincides with the time line's
  // begin, which holds no pause; the second recording's mark stays.
  EXPECT_EQ(c.pauses, (std::vector<std::pair<long long, long long>>{{1000, 1000}}));
}

// The whole file as raw bytes. A file that does not open reads as an empty string, so callers must
// check the size before they compare two results.
std::string Bytes(std::string const& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Recordings stored as the output stores them are copied as stored bytes;
// the sample file must be the one that decoding every page and encoding it
// again gives (forced here by a processor that changes nothing), also for
// the values a load reads differently from how they are stored (a NaN reads
// as 0) and where one input's sensors are in another order.
TEST(Concatenation, StoredSamplesAreCopiedToTheBytesThatDecodedPagesGive) {
  const std::string dir = qextest::MakeTempDir("catbytes");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Makes a value function that puts a special value at four of every seven samples and an
  // ordinary one at the rest: with base 0, sensor 1 has infinity at sample 3 and 1005.25 at sample
  // 5. Everything is captured by copy because the function outlives this call inside the spec.
  auto odd = [=](float base) {
    return [=](int i, long long k) -> float {
      switch (k % 7) {
        case 1:
          return nan;
        case 2:
          return -0.0f;
        case 3:
          return i % 2 ? inf : -inf;
        case 4:
          return std::numeric_limits<float>::denorm_min();
        default:
          return base + static_cast<float>(i * 1000 + k) + 0.25f;
      }
    };
  };
  // Long enough for several stored blocks, and not a whole number of them.
  auto spec1 = Spec(512, 23, {{"Fp1"}, {"Cz"}, {"Pz"}, {"O1"}, {"O2"}});
  spec1.value = odd(0);
  auto spec2 = Spec(512, 9, {{"Fp1"}, {"Cz"}, {"Pz"}, {"O1"}, {"O2"}});
  spec2.value = odd(50000);
  auto reordered = Spec(512, 4, {{"Pz"}, {"Fp1"}, {"O2"}, {"Cz"}, {"O1"}});
  reordered.value = odd(90000);
  const std::string p1 = MakeNative(dir, "a", spec1);
  const std::string p2 = MakeNative(dir, "b", spec2);
  const std::string p3 = MakeNative(dir, "c", reordered);
  const std::vector<std::string> all{"Fp1", "Cz", "Pz", "O1", "O2"};
  struct Case {
    char const* name;
    std::vector<std::string> inputs;
    std::vector<std::string> checked;
  } cases[] = {
      {"some sensors", {p1, p2}, {"Cz", "O2"}},
      {"one input in another order", {p1, p3, p2}, all},
      {"all sensors, same order", {p1, p2}, all},
  };
  for (Case const& c : cases) {
    std::string bins[2];
    // Pass 0 joins the recordings as opened, pass 1 with the processor that forces decoding. They
    // are opened anew for each pass, so the processor cannot reach the next case's copying pass.
    for (int decoded = 0; decoded < 2; ++decoded) {
      std::vector<std::unique_ptr<QexFileInfoType>> open;
      std::vector<QexFileInfoType*> inputs;
      for (std::string const& p : c.inputs) {
        open.push_back(OpenNative(p));
        ASSERT_TRUE(open.back()) << p;
        if (decoded)
          open.back()->GetTIT()->GetProcessors().AppendProcessor(
              new ProcBase("Unchanged", "Test", "", 1, 0, true));
        inputs.push_back(open.back().get());
      }
      // The names depend on the pass alone, so each case overwrites the one before. After the loop
      // 0.qex is the copied join of the last case, all sensors of p1 and p2, which the checks at
      // the end rely on.
      const std::string out = dir + "/" + std::to_string(decoded) + ".qex";
      Outcome r = Append(inputs, c.checked, out);
      ASSERT_TRUE(r.report.ok) << c.name << ": " << r.report.text;
      bins[decoded] = Bytes(dir + "/" + std::to_string(decoded) + ".bin");
      for (auto& f : open) f->FileClose();
    }
    // Two missing sample files would both read as empty and compare equal, so the size is checked
    // first.
    ASSERT_GT(bins[0].size(), 1000u) << c.name;
    EXPECT_TRUE(bins[0] == bins[1]) << c.name;
  }
  // The last join's values as a load reads them.
  jointest::Contents joined = jointest::ReadAll(dir + "/0.qex");
  ASSERT_EQ(joined.rows.size(), 5u);
  // 23 s and 9 s of the last case, at 512 Hz.
  ASSERT_EQ(joined.rows[1].size(), 32u * 512);
  // Sample 1 was written as NaN and loads as plain zero; sample 2 was written as negative zero and
  // must keep its sign. The two compare equal, so only signbit tells them apart.
  EXPECT_EQ(joined.rows[0][1], 0.0f);
  EXPECT_FALSE(std::signbit(joined.rows[0][1]));
  EXPECT_TRUE(std::signbit(joined.rows[0][2]));
  EXPECT_EQ(joined.rows[1][3], inf);
  EXPECT_EQ(joined.rows[1][5], spec1.value(1, 5));
  // The second recording starts at sample 23 * 512 = 11776, so this is its sample 5: 50000 + 1000
  // + 5 + 0.25 = 51005.25.
  EXPECT_EQ(joined.rows[1][23 * 512 + 5], spec2.value(1, 5));
}

// The prefix is taken from file names without folder and extension: S01_run1 and S01_run2 share
// S01_run although their folders differ. Names with nothing in common leave the suffix alone, and
// a single input keeps its whole name.
TEST(Concatenation, ProposedNameIsTheCommonPrefix) {
  struct Case {
    std::vector<std::string> inputs;
    std::string proposal;
  } cases[] = {
      {{"/d/S01_run1.qex", "/e/S01_run2.qex"}, "/out/S01_run_Appended.qex"},
      {{"/d/A1.qex", "/d/B1.qex"}, "/out/_Appended.qex"},
      {{"/d/rec.qex"}, "/out/rec_Appended.qex"},
  };
  for (auto const& c : cases) EXPECT_EQ(joiner::ProposedAppendName(c.inputs, "/out"), c.proposal);
}

// Fields are joined one by one, but the full name is not built from the joined parts: with Ann Lee
// and Ann Kim the first name stays Ann, the last becomes GROUP, and the full name is GROUP GROUP.
TEST(Concatenation, SubjectFieldsKeepWhatAllShare) {
  using S = joiner::SubjectFields;
  struct Case {
    std::vector<S> in;
    S out;
  } cases[] = {
      {{{"Ann", "Lee", "Ann Lee", "2/3/90", "F"}, {"Ann", "Lee", "Ann Lee", "2/3/90", "F"}},
       {"Ann", "Lee", "Ann Lee", "2/3/90", "F"}},
      {{{"Ann", "Lee", "Ann Lee", "2/3/90", "F"}, {"Ann", "Kim", "Ann Kim", "2/3/91", "M"}},
       {"Ann", "GROUP", "GROUP GROUP", "1/1/00", ""}},
  };
  for (auto const& c : cases) {
    const S s = joiner::JoinedSubject(c.in);
    EXPECT_EQ(std::tie(s.first, s.last, s.full, s.birth, s.gender),
              std::tie(c.out.first, c.out.last, c.out.full, c.out.birth, c.out.gender));
  }
}

TEST(Concatenation, SensorNamesDifferingInCaseAreAppended) {
  const std::string dir = qextest::MakeTempDir("case");
  auto a = OpenNative(MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}, {"Cz"}})));
  auto b = OpenNative(MakeNative(dir, "b", Spec(100, 1, {{"CZ"}, {"FP1"}})));
  ASSERT_TRUE(a && b);
  Outcome r = Append({a.get(), b.get()}, {"Fp1", "Cz"}, dir + "/o.qex");
  ASSERT_TRUE(r.report.ok) << r.report.text;
  jointest::Contents c = jointest::ReadAll(dir + "/o.qex");
  ASSERT_EQ(c.rows.size(), 2u);
  // 200 samples of a and 100 of b. Sample 200 is therefore b's first, where its second sensor
  // holds 1000.25 and its first would give 0.25.
  ASSERT_EQ(c.rows[0].size(), 300u);
  // Fp1 of b is its second sensor.
  EXPECT_EQ(c.rows[0][200], Spec(100, 1, {}).value(1, 0));
}

TEST(Concatenation, RefusalsWriteNothingAndKeepAnOlderOutput) {
  const std::string dir = qextest::MakeTempDir("refuse");
  auto a = OpenNative(MakeNative(dir, "a", Spec(256, 2, {{"Fp1"}, {"Cz"}})));
  auto fast = OpenNative(MakeNative(dir, "fast", Spec(512, 1, {{"Fp1"}, {"Cz"}})));
  auto noCz = OpenNative(MakeNative(dir, "nocz", Spec(256, 1, {{"Fp1"}, {"Pz"}})));
  ASSERT_TRUE(a && fast && noCz);
  const std::string out = dir + "/o.qex";
  // Stands for an earlier result at the output path; a join that is refused must leave its content
  // as it was.
  qextest::WriteFile(out, "older");
  struct Case {
    std::vector<QexFileInfoType*> inputs;
    std::string output;
    std::string says;
  } cases[] = {
      {{a.get(), fast.get()}, out, "fast.qex is sampled at 512 Hz"},
      {{a.get(), noCz.get()}, out, "Sensor List Set do not match: " + dir + "/nocz.qex has no sensor Cz"},
      {{a.get(), noCz.get()}, dir + "/a.qex", ""},
  };
  for (auto const& c : cases) {
    Outcome r = Append(c.inputs, {"Fp1", "Cz"}, c.output);
    EXPECT_FALSE(r.report.ok);
    EXPECT_NE(r.report.text.find(c.says), std::string::npos) << r.report.text;
  }
  // With the same recording twice, rate and sensors agree, so the output path is the one thing
  // left to refuse.
  Outcome self = Append({a.get(), a.get()}, {"Fp1"}, dir + "/a.qex");
  EXPECT_NE(self.report.text.find("would replace the input"), std::string::npos);
  EXPECT_EQ(qextest::ReadFile(out), "older");
  EXPECT_FALSE(fs::exists(dir + "/o.bin"));
}

TEST(Concatenation, CancelLeavesNoOutput) {
  const std::string dir = qextest::MakeTempDir("cancel");
  auto a = OpenNative(MakeNative(dir, "a", Spec(100, 3, {{"Fp1"}})));
  auto b = OpenNative(MakeNative(dir, "b", Spec(100, 3, {{"Fp1"}})));
  ASSERT_TRUE(a && b);
  UserType user("", "", 40);
  // Held by the test rather than made through Append, because Discard has to be called on it after
  // the cancelled join.
  joiner::NativeOutput output(nullptr, &user);
  unsigned long long seen = 0;
  const joiner::JoinReport r = joiner::AppendRecordings(
      {a.get(), b.get()}, {"Fp1"}, dir + "/o.qex", output, [&](unsigned long long done, unsigned long long total) {
        seen = total;
        // Progress counts samples over both inputs, 300 + 300 = 600. The first recording ends at
        // 300, so 400 falls inside the second, when output has already been produced.
        return done >= 400;  // Cancel once the second recording is under way
      });
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.caption, "Cancelled");
  EXPECT_EQ(seen, 600u);
  // After a cancel the caller discards the output; the files are looked for only after that.
  output.Discard();
  EXPECT_FALSE(fs::exists(dir + "/o.qex"));
  EXPECT_FALSE(fs::exists(dir + "/o.bin"));
  // No temporary sample file is left beside the inputs either.
  for (auto const& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().stem() == "a" || entry.path().stem() == "b") << entry.path();
}

TEST(Concatenation, ATruncatedInputLeavesNoOutput) {
  const std::string dir = qextest::MakeTempDir("cut");
  auto a = OpenNative(MakeNative(dir, "a", Spec(100, 2, {{"Fp1"}})));
  const std::string bPath = MakeNative(dir, "b", Spec(100, 3, {{"Fp1"}}));
  // The sample file loses its second half after the header was read.
  auto b = OpenNative(bPath);
  ASSERT_TRUE(a && b);
  // Cut after OpenNative, so the header still promises 300 samples and opening succeeds. The
  // shortage can show only while the join reads the samples.
  fs::resize_file(dir + "/b.bin", fs::file_size(dir + "/b.bin") - 600);
  const std::string out = dir + "/o.qex";
  Outcome r = Append({a.get(), b.get()}, {"Fp1"}, out);
  EXPECT_FALSE(r.report.ok);
  EXPECT_NE(r.report.text.find("could not be read"), std::string::npos) << r.report.text;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(dir + "/o.bin"));
}

}  // namespace
