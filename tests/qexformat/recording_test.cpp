// The native recording object: writing a recording, reading it back, the
// header document's life (saves, backups, damaged headers) and the result codes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "native_fixture.h"
#include "platform/os/folders.h"
#include "platform/os/msgsink.h"
#include "support/test_support.h"
#include "tracecore/recording/openfailure.h"

using namespace qextest;
namespace Data = Qex::Format::Data;
namespace fs = std::filesystem;

namespace {

// The sine has an amplitude of 1e-5 on a per-sensor offset of up to 0.3, so neighbouring samples
// differ only in the low bits of the float. A detour through a coarser number format on the way to
// disk would change them. Writer and check call this same function, so the expected bits come out
// identical.
float Wave(int sensor, long long k) {
  return static_cast<float>(std::sin(0.01 * k * (sensor + 1)) * 1e-5 + sensor * 0.1);
}

// Collects the message boxes shown while it lives.
struct SeenBoxes {
  std::vector<platform::BoxRequest> boxes;
  // The sink that was installed before this one; the destructor puts it back, so nested or later
  // collectors keep working.
  platform::BoxSink previous;
  SeenBoxes() {
    // The lambda holds this object's address, so a SeenBoxes must stay where it was constructed
    // until its destructor takes the sink out again. Returning the default answer lets the code
    // that asked carry on without a user.
    previous = platform::SetBoxSink([this](platform::BoxRequest const& r) {
      boxes.push_back(r);
      return r.defaultAnswer;
    });
  }
  ~SeenBoxes() { platform::SetBoxSink(previous); }
};

// The pointers belong to the recording's event manager and are good only while the recording
// lives. They come in the manager's own order, which the callers rely on when they index the
// result.
std::vector<XSingleEvent*> EventsOf(QexFileInfoType& r, char const* label) {
  std::vector<XSingleEvent*> out;
  for (auto it = r.GetEvMgr()->GetEventBegin(); it != r.GetEvMgr()->GetEventEnd(); ++it)
    if (std::string((*it)->GetName()) == label) out.push_back(*it);
  return out;
}

// Counts from the start of the recording in ticks of the event rate, the same unit in which
// NativeEvent gives vsb and vse, so the numbers of the spec can be compared directly.
int TicksFromStart(QexFileInfoType& r, XTime const* t) {
  return t->GetSamplesFrom(r.GetTIT()->GetStartRecTime(), r.GetEvMgr()->GetEventsSR());
}

// A folder of its own holding rec.qex, one second of the fixture's recording.
std::string OneSecondRecordingDir() {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.seconds = 1;
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
  // compile in a function that returns one. The caller goes on after a failed write and fails at
  // its own open.
  EXPECT_EQ(WriteNative(dir + "/rec.qex", spec), 0);
  return dir;
}

}  // namespace

// Checked when the test is compiled: a change that makes the recording copyable stops the build
// here.
static_assert(!std::is_copy_constructible_v<QexFileInfoType>);
static_assert(!std::is_copy_assignable_v<QexFileInfoType>);

TEST(QexRecording, RoundTripKeepsSamplesBitForBitEventsMontageAndPause) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/rec.qex";
  NativeSpec spec;
  spec.value = Wave;
  // Both "Stim" entries share one event type, since PrepareWriter looks a type up before it
  // creates one. The second entry leaves par1 at -1, which means no attributes object is attached.
  spec.events = {{"Stim", Event::Class::Spot, 100, 100, 7},
                 {"Stim", Event::Class::Spot, 300, 300},
                 {"Artifact", Event::Class::State, 200, 260}};
  // The pause moves the end time of the recording 600 - 512 = 88 samples later, while the stored
  // length stays at 256 * 4 = 1024 samples.
  spec.pauses = {{512, 600}};
  spec.montage = true;
  spec.firstName = "Ada";
  spec.lastName = "Byron";
  spec.birthDate = "10/12/1815";
  ASSERT_EQ(WriteNative(path, spec), 0);
  EXPECT_TRUE(fs::exists(dir + "/rec.bin"));

  int result = -1;
  auto r = OpenNative(path, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetSR(), 256u);
  EXPECT_EQ(r->GetNumSamples(), 1024u);
  // Day, month and year without leading zeros, from the fixed begin time in NativeBegin.
  EXPECT_EQ(r->GetFileRecordDate(), "7-3-2021");
  EXPECT_EQ(r->GetFileRecordTime(), "9:5:0");
  EXPECT_STREQ(r->GetPatientFirstName(), "Ada");
  EXPECT_STREQ(r->GetPatientLastName(), "Byron");
  EXPECT_STREQ(r->GetPatientBirthDate(), "10/12/1815");

  std::list<SensorType const*> sensors = PhysicalSensors(*r);
  ASSERT_EQ(sensors.size(), 4u);
  EXPECT_EQ(sensors.front()->GetName(), "Fp1");
  EXPECT_EQ(sensors.back()->GetName(), "Pz");

  ASSERT_EQ(r->LoadAllData(), 0);
  for (int i = 0; i < 4; ++i) {
    std::valarray<float> const& x = SamplesOf(*r, i);
    ASSERT_EQ(x.size(), 1024u);
    for (long long k = 0; k < 1024; k += 37) {
      const float want = Wave(i, k);
      // The bytes are compared, not the values, so even a difference in the last bit fails. The
      // step of 37 checks 28 samples of each sensor, from 0 to 999.
      ASSERT_EQ(std::memcmp(&x[k], &want, sizeof want), 0) << i << ":" << k;
    }
  }

  EXPECT_EQ(r->GetEvMgr()->GetEventsSR(), 256u);
  auto stims = EventsOf(*r, "Stim");
  ASSERT_EQ(stims.size(), 2u);
  // The index assumes that the earlier event comes first, which is also the order in which the
  // spec added them.
  EXPECT_EQ(TicksFromStart(*r, stims[0]->GetBeginTime()), 100);
  ASSERT_NE(stims[0]->GetAttributes(), nullptr);
  EXPECT_EQ(stims[0]->GetAttributes()->GetValue(), 7);
  // The absence of attributes has to survive as well: the reader must not make up an empty object
  // or one holding -1.
  EXPECT_EQ(stims[1]->GetAttributes(), nullptr);
  auto art = EventsOf(*r, "Artifact");
  ASSERT_EQ(art.size(), 1u);
  EXPECT_EQ(TicksFromStart(*r, art[0]->GetBeginTime()), 200);
  EXPECT_EQ(TicksFromStart(*r, art[0]->GetEndTime()), 260);

  EXPECT_EQ(r->GetTIT()->GetPauseList().size(), 1u);
  MontageList& montages = r->GetMontageList();
  ASSERT_EQ(montages.GetUserMontageCount(), 1);
  MontageType* m = montages.GetUserMontage(0);
  EXPECT_EQ(m->GetName(), "Bipolar");
  ASSERT_EQ(m->GetNumTraces(), 2u);
  EXPECT_EQ(m->GetChn(0)->GetLabel(), "Fp1-Fp2");
  // A comparison of pointers: the montage read from the header must refer to the sensor objects of
  // this recording, not to copies with the same name.
  EXPECT_EQ(m->GetChn(0)->GetSensorPos(), r->GetTIT()->GetSensorByName("Fp1"));
  EXPECT_EQ(m->GetChn(1)->GetSensorNeg(), r->GetTIT()->GetSensorByName("Pz"));
  EXPECT_EQ(m->GetAvgSensors().size(), 2u);
  EXPECT_EQ(m->GetAvgSensors().count(r->GetTIT()->GetSensorByName("Cz")), 1u);
}

TEST(QexRecording, EveryDataModeIsReadBackByTheModeTheHeaderNames) {
  struct Case {
    Data::Mode mode;
    // The highest value is lowest + 349. The ranges are chosen to expose a wrong type: -70000 does
    // not fit 16 bits, 40000 turns negative when read as signed 16-bit, and 100000 is beyond
    // unsigned 16-bit. They all stay small enough for a float to hold exactly, so the test can
    // compare with ==.
    int lowest;  // the sample values written are lowest + small integers
  };
  const Case cases[] = {{Data::Int16, -300},    {Data::Int32, -70000}, {Data::Uint16, 40000},
                        {Data::Uint32, 100000}, {Data::Real4, -5},     {Data::Real8, -5}};
  for (Case const& c : cases) {
    SCOPED_TRACE(qexformat::DataModeText(c.mode));
    const std::string path = MakeTempDir(qexformat::DataModeText(c.mode)) + "/rec.qex";
    NativeSpec spec;
    spec.seconds = 2;
    spec.data = c.mode;
    spec.value = [&](int i, long long k) { return static_cast<float>(c.lowest + i * 100 + k % 50); };
    ASSERT_EQ(WriteNative(path, spec), 0);
    // A 32-byte header, 16 bytes for each of the 4 sensors, then 512 samples of 4 values. With
    // Real4 that is 96 + 8192 = 8288 bytes.
    EXPECT_EQ(fs::file_size(fs::path(path).replace_extension(".bin")),
              32 + 16 * 4 + 512 * 4 * qexformat::SampleWidth(c.mode));
    int result = -1;
    auto r = OpenNative(path, result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(r->GetHelper()->GetFormatModeData(), c.mode);
    ASSERT_EQ(r->LoadAllData(), 0);
    // The first sample, the top of the 50-step ramp and the last sample; 511 gives lowest + i *
    // 100 + 11.
    for (int i = 0; i < 4; ++i)
      for (long long k : {0LL, 49LL, 511LL})
        EXPECT_EQ(SamplesOf(*r, i)[k], spec.value(i, k)) << i << ":" << k;
  }
}

TEST(QexRecording, HeaderNamesAnUnknownDataModeAndTheOpenIsRefused) {
  const std::string path = MakeTempDir() + "/rec.qex";
  NativeSpec spec;
  spec.seconds = 1;
  ASSERT_EQ(WriteNative(path, spec), 0);
  std::string text = ReadFile(path);
  // The search text is 16 characters long and its replacement has the same length, so nothing else
  // in the header moves. The assertion keeps replace from being called with npos if the writer
  // words the attribute differently.
  const size_t at = text.find("DataMode=\"Real4\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "DataMode=\"Real9\"");
  WriteFile(path, text);
  // Starts at the success code, so the expectation below can pass only if the open really reports
  // the error.
  int result = 0;
  auto r = OpenNative(path, result);
  EXPECT_EQ(result, QexFileInfoType::kErrUnsupported);
}

TEST(QexRecording, ChannelMajorSamplesAreReadByChannel) {
  const std::string path = MakeTempDir() + "/rec.qex";
  NativeSpec spec;
  spec.seconds = 2;  // 512 samples of 4 sensors
  spec.value = [](int i, long long k) { return static_cast<float>(i * 1000 + k); };
  ASSERT_EQ(WriteNative(path, spec), 0);
  // The same samples stored channel-major, as the header then says.
  const std::string bin = fs::path(path).replace_extension(".bin").string();
  const std::string sampleMajor = ReadFile(bin);
  // The samples start after 32 + 64 = 96 bytes. That part is copied unchanged; only the values
  // behind it are reordered.
  const size_t offset = 32 + 16 * 4;
  ASSERT_EQ(sampleMajor.size(), offset + 512 * 4 * 4);
  std::string channelMajor = sampleMajor;
  // Value k of sensor i moves from slot k * 4 + i to slot i * 512 + k. Sample 1 of sensor 2, for
  // example, goes from slot 6 to slot 1025.
  for (size_t k = 0; k < 512; ++k)
    for (size_t i = 0; i < 4; ++i)
      std::memcpy(&channelMajor[offset + (i * 512 + k) * 4], &sampleMajor[offset + (k * 4 + i) * 4], 4);
  WriteFile(bin, channelMajor);
  std::string text = ReadFile(path);
  const size_t at = text.find("SortMode=\"BySample\"");
  ASSERT_NE(at, std::string::npos);
  // The header has to change together with the sample file: both orders have the same size, so the
  // file length cannot tell the reader which one it holds.
  text.replace(at, 19, "SortMode=\"ByChannel\"");
  WriteFile(path, text);

  int result = -1;
  auto r = OpenNative(path, result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetHelper()->GetFormatModeSort(), Qex::Format::Sort::ByChannel);
  // A window that starts inside the recording forces the reader to skip 100 values at the front of
  // each channel's block, and the length is cut to 512 - 100 = 412.
  r->GetTIT()->m_nViewStartSmpl = 100;
  r->GetTIT()->m_nViewLenSmpl = 500;  // past the end: 412 samples
  ASSERT_EQ(r->LoadData(), 0);
  ASSERT_EQ(r->GetTIT()->m_nLoadedSmpl, 412u);
  // Index 1 shows a wrong step between values and index 411 a wrong end: it is stored sample 511,
  // so sensor 3 must give 3511.
  for (int i = 0; i < 4; ++i)
    for (size_t k : {size_t(0), size_t(1), size_t(411)})
      EXPECT_EQ(SamplesOf(*r, i)[k], static_cast<float>(i * 1000 + 100 + k)) << i << ":" << k;
  // Closed before the header is changed on disk, so this recording is finished with the file when
  // the second open reads it.
  r->FileClose();

  text.replace(text.find("SortMode=\"ByChannel\""), 20, "SortMode=\"Diagonal\"");
  WriteFile(path, text);
  auto refused = OpenNative(path, result);
  EXPECT_EQ(result, QexFileInfoType::kErrUnsupported) << "a sort mode the reader does not know";
}

TEST(QexRecording, CloseWritesOnlyAChangedHeaderAndKeepsABackup) {
  const std::string dir = OneSecondRecordingDir();
  // A header opened under another name: the header path is still rec.qex.
  fs::copy_file(dir + "/rec.qex", dir + "/rec.xyz");
  int result = -1;
  auto r = OpenNative(dir + "/rec.xyz", result);
  ASSERT_EQ(result, 0);
  // Saves go to this path and not to the name passed to the open, which is why the checks below
  // look at rec.qex and rec.bak.
  EXPECT_EQ(r->GetHeaderPath(), dir + "/rec.qex");
  const std::string before = ReadFile(dir + "/rec.qex");
  // Only read: the header file stays as it was, with no backup.
  EXPECT_EQ(r->FileClose(), 0);
  EXPECT_EQ(ReadFile(dir + "/rec.qex"), before);
  EXPECT_FALSE(fs::exists(dir + "/rec.bak"));

  // The closed recording is replaced by a fresh one, so the change that follows starts from a
  // document just read from the file.
  r = OpenNative(dir + "/rec.qex", result);
  ASSERT_EQ(result, 0);
  // The node is added straight to the document without telling the recording, so the close has to
  // find the change itself. It returns 1 when it wrote the header and 0 when it had nothing to
  // write.
  r->GetHelper()->GetXMLDocRoot().append_child("Note").text().set("changed");
  EXPECT_EQ(r->FileClose(), 1);
  EXPECT_EQ(ReadFile(dir + "/rec.bak"), before);
  const std::string saved = ReadFile(dir + "/rec.qex");
  EXPECT_NE(saved.find("<Note>changed</Note>"), std::string::npos);
  // Nothing changed since: a second close writes nothing.
  EXPECT_EQ(r->FileClose(), 0);
  EXPECT_EQ(ReadFile(dir + "/rec.qex"), saved);
  EXPECT_EQ(ReadFile(dir + "/rec.bak"), before);
  // Nothing was left behind by the writes.
  for (auto const& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// A save while the recording is open (a tool storing into the header) and the
// close after it: the backup is the header as it stood before the first of
// them, comments and all, and a header whose backup cannot be kept stays.
TEST(QexRecording, EveryRewriteKeepsTheHeaderFoundAtTheOpenAsTheBackup) {
  const std::string dir = OneSecondRecordingDir();
  std::string original = ReadFile(dir + "/rec.qex");
  // A comment ahead of the root element is something an XML parser may drop. The backup can match
  // this text only if it is made from the file's bytes and not written out again from the parsed
  // document.
  original.insert(original.find("<DOC"), "<!-- added by hand -->\n");
  WriteFile(dir + "/rec.qex", original);

  int result = -1;
  auto r = OpenNative(dir + "/rec.qex", result);
  ASSERT_EQ(result, 0);
  r->GetHelper()->GetXMLDocRoot().append_child("Site").text().set("Lab");
  // The first rewrite since the open, and so the one that creates the backup.
  EXPECT_EQ(r->SaveData(), 1);
  EXPECT_EQ(ReadFile(dir + "/rec.bak"), original);
  EXPECT_NE(ReadFile(dir + "/rec.qex").find("<Site>Lab</Site>"), std::string::npos);
  // A second change makes the close write once more. If it took a new backup then, rec.bak would
  // hold the header with the Site element and the original would be lost.
  r->GetHelper()->GetXMLDocRoot().append_child("Note").text().set("later");
  EXPECT_EQ(r->FileClose(), 1);
  EXPECT_NE(ReadFile(dir + "/rec.qex").find("<Note>later</Note>"), std::string::npos);
  EXPECT_EQ(ReadFile(dir + "/rec.bak"), original);

  // A backup that cannot be written (a folder holds its name): the header is not written over.
  fs::remove(dir + "/rec.bak");
  // With a folder under the backup's name no file can be put there, whatever rights the test runs
  // with.
  fs::create_directory(dir + "/rec.bak");
  const std::string kept = ReadFile(dir + "/rec.qex");
  r = OpenNative(dir + "/rec.qex", result);
  ASSERT_EQ(result, 0);
  r->GetHelper()->GetXMLDocRoot().append_child("Note").text().set("lost");
  // Both the save and the close must report 0 here, although the document did change: keeping the
  // old header ranks above storing the new one.
  EXPECT_EQ(r->SaveData(), 0);
  EXPECT_EQ(r->FileClose(), 0);
  EXPECT_EQ(ReadFile(dir + "/rec.qex"), kept);
  for (auto const& e : fs::directory_iterator(dir))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(QexRecording, HeaderThatDoesNotParseIsNeverWrittenOver) {
  const std::string dir = OneSecondRecordingDir();
  std::string damaged = ReadFile(dir + "/rec.qex");
  // Half of the text leaves the root element without its end tag, so the parse fails while the
  // beginning still looks like a normal header.
  damaged.resize(damaged.size() / 2);
  WriteFile(dir + "/rec.qex", damaged);

  int result = 0;
  auto r = OpenNative(dir + "/rec.qex", result);
  EXPECT_EQ(result, QexFileInfoType::kErrHeader);
  EXPECT_TRUE(r->HeaderLoadFailed());
  r->FileClose();
  // Destroyed before the file is compared, so that a write from the destructor would be caught as
  // well as one from FileClose.
  r.reset();
  EXPECT_EQ(ReadFile(dir + "/rec.qex"), damaged);
  EXPECT_FALSE(fs::exists(dir + "/rec.bak"));
}

TEST(QexRecording, MissingSampleFileFailsWithTheReasonAndNoBoxOfItsOwn) {
  const std::string dir = OneSecondRecordingDir();
  fs::remove(dir + "/rec.bin");
  // Installed before the open, since a box shown during the open would otherwise go to the
  // previous sink and be missed.
  SeenBoxes seen;
  int result = 0;
  auto r = OpenNative(dir + "/rec.qex", result);
  EXPECT_EQ(result, QexFileInfoType::kErrSampleFile);
  // The program that opened it shows the reason once, with the file's name.
  EXPECT_TRUE(seen.boxes.empty());
  // The reason is taken from the recording after its open failed, so a caller must keep the object
  // until it has asked. The last part is the operating system's text for a missing file.
  EXPECT_EQ(tracecore::OpenFailure(r.get()),
            "Its sample file " + dir + "/rec.bin cannot be opened: No such file or directory.");
}

TEST(QexRecording, FailedSaveLeavesThePreviousRecordingWhole) {
  const std::string dir = MakeTempDir();
  const std::string path = dir + "/rec.qex";
  NativeSpec spec;
  spec.seconds = 1;
  ASSERT_EQ(WriteNative(path, spec), 0);
  const std::string header = ReadFile(path);
  const std::string samples = ReadFile(dir + "/rec.bin");

  // Same layout and length as the first recording but every sample is 5, so a sample file that was
  // replaced by mistake differs in content even though its size is the same.
  NativeSpec other = spec;
  other.value = [](int, long long) { return 5.0f; };
  {
    // A writer given up before its close: nothing of it reaches the files.
    auto source = NativeSource(other);
    QexFileInfoType w;
    PrepareWriter(w, path, other, *source);
    auto sensors = PhysicalSensors(*source);
    ASSERT_EQ(w.FileSave(path.c_str(), sensors, nullptr), 0);
    ASSERT_EQ(AppendAll(w, *source, sensors), 0);
    // With the samples appended but the writer not closed, a save must not publish the header on
    // its own: it would then describe samples that are not in place. The writer is destroyed at
    // the end of the block, before the files are compared.
    EXPECT_EQ(w.SaveData(), 0);
  }
  EXPECT_EQ(ReadFile(path), header);
  EXPECT_EQ(ReadFile(dir + "/rec.bin"), samples);

  {
    // A sample file that cannot take its place: the header stays as it was too.
    auto source = NativeSource(other);
    QexFileInfoType w;
    PrepareWriter(w, path, other, *source);
    auto sensors = PhysicalSensors(*source);
    ASSERT_EQ(w.FileSave(path.c_str(), sensors, nullptr), 0);
    ASSERT_EQ(AppendAll(w, *source, sensors), 0);
    // The good sample file is moved aside and a folder that is not empty takes its name, so the
    // new file can neither replace it nor have it removed as an empty folder.
    fs::rename(dir + "/rec.bin", dir + "/kept.bin");
    fs::create_directory(dir + "/rec.bin");
    WriteFile(dir + "/rec.bin/blocker", "x");
    // A result of 0 tells the caller that the recording was not stored; WriteNative accepts only 1
    // as success.
    EXPECT_EQ(w.FileClose(), 0);
    EXPECT_EQ(w.AfterSaveData(), 0);
  }
  EXPECT_EQ(ReadFile(path), header);
  EXPECT_EQ(ReadFile(dir + "/kept.bin"), samples);
}

TEST(QexRecording, CapabilitiesAnswerOnlyOnceAFileModeIsSet) {
  QexFileInfoType r;
  EXPECT_FALSE(r.IsFileCapableOf(Vx::File::SaveEventsTable));
  r.SetFileMode(1);
  // The same query gives false above and true below, so the answers depend on the file mode and
  // not just on the code asked for.
  for (unsigned int c : {0x101u, 0x102u, 0x104u, 0x120u, 0x201u, 0x202u, 0x204u, 0x220u, 0x401u, 0x402u,
                         0x404u, 0x410u, 0x420u, 0x801u, 0x802u, 0x804u, 0x820u})
    EXPECT_TRUE(r.IsFileCapableOf(static_cast<Vx::File::Caps>(c))) << std::hex << c;
  // Codes are matched as a whole and not bit by bit: 0x101 and 0x102 are both accepted, yet 0x103,
  // which combines them, is refused.
  for (unsigned int c : {0x103u, 0x110u, 0x400u, 0x808u, 0x1001u})
    EXPECT_FALSE(r.IsFileCapableOf(static_cast<Vx::File::Caps>(c))) << std::hex << c;
  EXPECT_TRUE(r.GetImpedanceVect(0).empty());
}

TEST(QexRecording, WithoutHelperEveryStepFailsWithItsCode) {
  // CreateObjects is deliberately not called, so there is no helper. Each step has to notice that
  // and return an error instead of using it.
  QexFileInfoType r;
  std::list<SensorType const*> none;
  EXPECT_EQ(r.BeforeOpen("x.qex"), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.AfterClose(), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.AfterSaveData(), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.SaveSensors(none), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.WriteSample(1.0), QexFileInfoType::kErrNoHelper);
  double d = 0;
  EXPECT_EQ(r.ReadSample(d), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.WriteHeaderXML("x.qex", "x", none, nullptr), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.WriteHeaderBIN("x", none), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.SaveEvents(), QexFileInfoType::kErrNoHelper);
  EXPECT_EQ(r.SaveProcessors(), QexFileInfoType::kErrNoHelper);
  // From here on the steps answer with a plain -1 rather than kErrNoHelper; callers that compare
  // codes depend on the difference.
  EXPECT_EQ(r.LoadSensors(), -1);
  EXPECT_EQ(r.LoadLength(), -1);
  EXPECT_EQ(r.DoLoadData(), -1);
  EXPECT_EQ(r.UpdateSamplesXML(), -1);
  EXPECT_EQ(r.LoadMontages(), -1);
  EXPECT_EQ(r.SaveMontages(), -1);
  EXPECT_FALSE(r.HasSpatialFilter("ICA"));
  // Has no result to check; the test passes if the call simply returns.
  r.CreateRecordingTime();
}

TEST(QexRecording, AppendDataDecimatesBySourceRateAndRefusesWhatItCannotDo) {
  const std::string dir = MakeTempDir();
  SyntheticSpec s;
  s.rate = 1000;
  s.seconds = 1;
  s.sensors = EEGSensors(2);
  SyntheticRecording source(s);
  ASSERT_EQ(source.Open(), 0);
  std::list<SensorType const*> sensors;
  source.GetTIT()->GetSensorsList(sensors, Sensor::Physical);

  QexFileInfoType w;
  w.SetMainFileName(dir + "/dec.qex");
  w.CreateObjects();
  std::list<SensorType const*> none;
  // CreateObjects alone does not open a sample file, so appending is refused until WriteHeaderBIN
  // has run.
  EXPECT_EQ(w.AppendData(&source, sensors, Signal::Decimation::First), QexFileInfoType::kErrSampleFile);
  ASSERT_EQ(w.WriteHeaderBIN((dir + "/dec.qex").c_str(), sensors), 0);
  EXPECT_EQ(w.AppendData(&source, sensors, Signal::Decimation::First), -1);  // no rate yet
  // The factor is the source rate divided by the writer's rate, here 1000 / 250 = 4.
  w.SetSR(250, true);

  TraceInfoType* t = source.GetTIT();
  t->m_nViewStartSmpl = 0;
  // Eight loaded samples at factor 4 with Decimation::First keep samples 0 and 4.
  t->m_nViewLenSmpl = 8;
  source.LoadData();
  EXPECT_EQ(w.AppendData(&source, sensors, Signal::Decimation::First), 0);  // factor 4: 2 samples
  // Fewer samples than the factor are loaded, so the factor is lowered to 3 and sample 0 is still
  // written; a short last page is not lost.
  t->m_nViewLenSmpl = 3;
  source.LoadData();
  EXPECT_EQ(w.AppendData(&source, sensors, Signal::Decimation::First), 0);  // factor 3: 1 sample
  // A writer rate above the source rate would need samples that do not exist, so the append is
  // refused and adds nothing to the file, as the size below confirms.
  w.SetSR(2000, true);
  EXPECT_EQ(w.AppendData(&source, sensors, Signal::Decimation::First), QexFileInfoType::kErrUnsupported);
  EXPECT_EQ(w.FileClose(), 0);  // no header document was built: only the sample file is written

  const std::string bytes = ReadFile(dir + "/dec.bin");
  // 32 bytes of header and 16 for each of 2 sensors make 64, followed by 2 + 1 = 3 samples of 2
  // four-byte values: 88 bytes in total.
  ASSERT_EQ(bytes.size(), 32u + 32u + 3u * 2u * 4u);
  std::vector<float> values(6);
  std::memcpy(values.data(), bytes.data() + 64, 24);
  // Sensor i, sample k holds i * 1000 + k.
  EXPECT_EQ(values, (std::vector<float>{0, 1000, 4, 1004, 0, 1000}));
}

TEST(QexRecording, SampleByValueAndTheRecordingPartWrittenTwice) {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.seconds = 1;
  spec.pauses = {{100, 120}};
  auto source = NativeSource(spec);
  QexFileInfoType w;
  PrepareWriter(w, dir + "/twice.qex", spec, *source);
  auto sensors = PhysicalSensors(*source);
  ASSERT_EQ(w.FileSave((dir + "/twice.qex").c_str(), sensors, nullptr), 0);
  // Written again, the recording's element keeps one of each attribute and list.
  std::list<SensorType const*> list = sensors;
  // FileSave has already written these elements once. This second pass must replace them, since
  // appending would double the pause and the sensors when the file is read back.
  ASSERT_EQ(w.WriteHeaderXML((dir + "/twice.qex").c_str(), (dir + "/twice.qex").c_str(), list, nullptr), 0);
  pugi::xml_node doc = w.GetHelper()->GetXMLDocRoot();
  pugi::xml_node rec = doc.child("Recording");
  int attributes = 0, pauses = 0, sensorElements = 0;
  for (pugi::xml_attribute a = rec.first_attribute(); a; a = a.next_attribute()) ++attributes;
  for (pugi::xml_node p = rec.child("Pause"); p; p = p.next_sibling("Pause")) ++pauses;
  for (pugi::xml_node s = doc.child("Sensor"); s; s = s.next_sibling("Sensor")) ++sensorElements;
  EXPECT_EQ(attributes, 2);
  EXPECT_EQ(pauses, 1);
  EXPECT_EQ(sensorElements, 4);
  // The order of the attributes is checked too, so a rewrite must put Month directly after Year
  // again.
  EXPECT_EQ(rec.child("Begin").attribute("Year").next_attribute().name(), std::string("Month"));

  // WriteSample takes one value at a time and knows no sensor, so the caller must supply the
  // file's order: all 4 sensors of one sample, then the next sample, 1024 calls in total.
  for (int k = 0; k < 256; ++k)
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.WriteSample(static_cast<double>(i * 10 + k)), 0);
  EXPECT_EQ(w.FileClose(), 1);

  int result = -1;
  auto r = OpenNative(dir + "/twice.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetTIT()->GetPauseList().size(), 1u);
  double value = -1;
  r->GetTIT()->m_nViewStartSmpl = 3;
  r->GetTIT()->m_nViewLenSmpl = 2;
  ASSERT_EQ(r->LoadData(), 0);
  // Index 1 of a window starting at 3 is sample 4, so sensor 2 gives 2 * 10 + 4 = 24.
  EXPECT_EQ(SamplesOf(*r, 2)[1], 24.0f);
  // One value at the stream's position, after the window just read.
  EXPECT_EQ(r->ReadSample(value), 0);
  // The window ended after sample 4, so the next value in the file is sample 5 of sensor 0: 0 * 10
  // + 5.
  EXPECT_EQ(value, 5.0);
}

TEST(QexRecording, OlderFormHeaderReadsAndWritesTheSubjectWhereItIsRead) {
  const std::string dir = MakeTempDir();
  // Here the version, rate, length and subject are child elements, where the newer form uses
  // attributes for the rate and the length. The reader has to accept both.
  WriteFile(dir + "/old.qex",
            "<?xml version=\"1.0\"?>\n<DOC><FileInfo><Version>95</Version></FileInfo>"
            "<Owner><FirstName>Old</FirstName><LastName>Form</LastName><Gender>F</Gender></Owner>"
            "<Recording><BaseSR>100</BaseSR><Samples>3</Samples></Recording>"
            "<Sensor Name=\"A\" AcqSR=\"100\" Attribute=\"Physical\"/></DOC>");
  const float values[3] = {1.5f, -2.5f, 3.5f};
  // Just 12 bytes of floats with nothing in front of them. Reading this with the 32-byte header
  // expected would leave no samples at all.
  WriteFile(dir + "/old.bin", std::string(reinterpret_cast<char const*>(values), sizeof values));
  int result = -1;
  auto r = OpenNative(dir + "/old.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetHelper()->GetFormatVersion(), 95u);
  EXPECT_EQ(r->GetHelper()->GetFormatModeFile(), Qex::Format::File::Headerless);
  EXPECT_STREQ(r->GetPatientFirstName(), "Old");
  EXPECT_STREQ(r->GetPatientGender(), "F");
  EXPECT_EQ(r->GetNumSamples(), 3u);
  // Must come before the FileSave below: the recording is later its own source, and AppendData
  // copies the samples already loaded in memory.
  ASSERT_EQ(r->LoadAllData(), 0);
  EXPECT_EQ(SamplesOf(*r, 0)[1], -2.5f);

  // Saved under a new name in the older form, the subject reads back.
  std::list<SensorType const*> sensors = PhysicalSensors(*r);
  ASSERT_EQ(r->FileSave((dir + "/copy.qex").c_str(), sensors, nullptr), 0);
  // Source and writer are the same object with the same rate, so no sample is dropped.
  EXPECT_EQ(r->AppendData(r.get(), sensors, Signal::Decimation::First), 0);
  EXPECT_EQ(r->FileClose(), 1);
  auto copy = OpenNative(dir + "/copy.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_STREQ(copy->GetPatientFirstName(), "Old");
  EXPECT_STREQ(copy->GetPatientLastName(), "Form");
  ASSERT_EQ(copy->LoadAllData(), 0);
  EXPECT_EQ(SamplesOf(*copy, 0)[2], 3.5f);
}

TEST(QexRecording, PausesAndMissingBeginFromAHandWrittenHeader) {
  const std::string dir = MakeTempDir();
  // There is no Begin element, so date and time come back as zeros while the open still succeeds.
  // The pauses are out of order on purpose, because which ones are kept depends on their order in
  // the header.
  WriteFile(dir + "/p.qex",
            "<DOC><FileInfo Version=\"100\"/><Recording BaseSR=\"10\" Samples=\"50\">"
            "<Pause VSB=\"60\" VSE=\"70\"/><Pause VSB=\"10\" VSE=\"20\"/><Pause VSB=\"55\" VSE=\"58\"/>"
            "<Pause VSB=\"30\" VSE=\"25\"/><FiducialPoint Name=\"Nz\" X=\"1.5\" Y=\"x\"/></Recording>"
            "<Sensor Name=\"A\" AcqSR=\"10\"/></DOC>");
  // 50 samples of one sensor at 4 bytes each, matching the length the header gives.
  WriteFile(dir + "/p.bin", std::string(200, '\0'));
  int result = -1;
  auto r = OpenNative(dir + "/p.qex", result);
  ASSERT_EQ(result, 0);
  EXPECT_EQ(r->GetFileRecordDate(), "0-0-0");
  EXPECT_EQ(r->GetFileRecordTime(), "0:0:0");
  // 60 is past the 50 samples and skipped; once 10 was taken, 55 is kept; 30..25 ends before it begins.
  XTimeList pauses = r->GetTIT()->GetPauseList();
  ASSERT_EQ(pauses.size(), 2u);
  auto points = r->GetFiducialPoints();
  ASSERT_EQ(points.count("Nz"), 1u);
  // Y is not a number and Z is missing; both become 0, and the point keeps its three coordinates.
  EXPECT_EQ(points["Nz"], (std::vector<double>{1.5, 0.0, 0.0}));
}

TEST(QexRecording, UpdateSamplesAndLengthFromTheDocument) {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.seconds = 1;
  ASSERT_EQ(WriteNative(dir + "/u.qex", spec), 0);
  int result = -1;
  auto r = OpenNative(dir + "/u.qex", result);
  ASSERT_EQ(result, 0);
  // The length changes in memory first and reaches the document only through UpdateSamplesXML.
  // Setting it to 1 afterwards proves that LoadLength really takes the 100 back from the document.
  r->GetTIT()->SetRecLenSmpl(100, 0);
  EXPECT_EQ(r->UpdateSamplesXML(), 0);
  EXPECT_STREQ(r->GetHelper()->GetXMLDocRoot().child("Recording").attribute("Samples").value(), "100");
  r->GetTIT()->SetRecLenSmpl(1, 0);
  EXPECT_EQ(r->LoadLength(), 0);
  EXPECT_EQ(r->GetNumSamples(), 100u);
}

TEST(QexRecording, TolerantOpenKeepsTheHeaderWhenTheSampleFileIsMissing) {
  const std::string dir = MakeTempDir();
  NativeSpec spec;
  spec.seconds = 2;
  spec.events = {{"Stim", Event::Class::Spot, 10, 10}};
  ASSERT_EQ(WriteNative(dir + "/rec.qex", spec), 0);
  fs::remove(dir + "/rec.bin");
  BoxRecorder boxes;
  int result = 0;
  // The tolerant open still reports an error, but it keeps what the header supplied: 4 sensors, 2
  // * 256 = 512 samples and the event. A caller therefore cannot take a nonzero result to mean an
  // empty recording in this mode.
  auto tolerant = OpenNative(dir + "/rec.qex", result, FileInfo::kModeTolerant);
  EXPECT_NE(result, 0);
  EXPECT_EQ(PhysicalSensors(*tolerant).size(), 4u);
  EXPECT_EQ(tolerant->GetNumSamples(), 512u);
  EXPECT_EQ(tolerant->GetEvMgr()->GetNumEvents(), 1u);
  EXPECT_NE(tolerant->LoadAllData(), 0);  // no samples, and no crash
  // The default mode on the same files is the counterpart: it fails too, and leaves no sensors
  // behind.
  auto strict = OpenNative(dir + "/rec.qex", result);
  EXPECT_NE(result, 0);
  EXPECT_TRUE(PhysicalSensors(*strict).empty());
}
