// The recording-object factory: creation through the drivers, the set-up by
// mode, patient and data record, and deletion through the driver used last.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "driverhub/driverhub.h"
#include "formats/qex/qexfileinfo.h"
#include "plugin_folder.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/patient.h"

using namespace qextest;
namespace fs = std::filesystem;

namespace {

// The record is returned by value, and callers keep it in a named local because the factory calls
// take its address.
DataRecord Data(std::string const& path, char const* date = "") {
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  data.SetRecordDate(date);
  return data;
}

}  // namespace

TEST(RecordingFactory, NativeObjectForReadingWithPatientAndDate) {
  PatientRecord patient;
  patient.SetLastName("Byron");
  patient.SetBirthDate("1815");
  patient.SetGender("F");
  DataRecord data = Data("/tmp/rec.qex", "7-3-2021");
  // The driver name is spelled in another case than in the next test, yet both must find the
  // native driver.
  FileInfo* object = CreateEEGFileInfo2(nullptr, nullptr, "qexformat.QXD", 1, &patient, &data);
  ASSERT_NE(object, nullptr);
  auto* native = dynamic_cast<QexFileInfoType*>(object);
  ASSERT_NE(native, nullptr);
  EXPECT_NE(native->GetHelper(), nullptr);  // CreateObjects ran
  EXPECT_EQ(object->GetMainFileName(), "/tmp/rec.qex");
  EXPECT_EQ(object->GetFileRecordDate(), "7-3-2021");
  // With no first name set, the full name keeps the separating space in front, while the first
  // name alone stays empty.
  EXPECT_STREQ(native->GetPatientName(), " Byron");
  EXPECT_STREQ(native->GetPatientFirstName(), "");
  EXPECT_STREQ(native->GetPatientGender(), "F");
  EXPECT_EQ(driverhub::Registry().GetCreatedObjects().back(), object);

  // This copy serves only for comparing addresses; the object behind it is gone after the deletion
  // and must not be read.
  FileInfo* kept = object;
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, &object), 0);
  EXPECT_EQ(object, kept);  // the caller's pointer is left as it was
  for (FileInfo* f : driverhub::Registry().GetCreatedObjects()) EXPECT_NE(f, kept);
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, nullptr), -10);
}

// Mode 0 skips the helper that mode 1 creates, but the record date still reaches the object.
TEST(RecordingFactory, ModeZeroGivesTheBareObjectAndEmptyNamesSetNothing) {
  PatientRecord patient;
  // Only the birth date is filled in, with no last or first name, and it must not show up on the
  // object.
  patient.SetBirthDate("1815");
  DataRecord data = Data("/tmp/bare.qex", "1-1-2000");
  FileInfo* object = CreateEEGFileInfo2(nullptr, nullptr, "QexFormat.qxd", 0, &patient, &data);
  ASSERT_NE(object, nullptr);
  auto* native = dynamic_cast<QexFileInfoType*>(object);
  EXPECT_EQ(native->GetHelper(), nullptr);
  EXPECT_STREQ(native->GetPatientBirthDate(), "");
  EXPECT_EQ(object->GetFileRecordDate(), "1-1-2000");
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, &object), 0);

  // The object hands back this very address, so the struct has to outlive it.
  MoreFileInfo more;
  FileInfo* withMore = CreateEEGFileInfo4(nullptr, nullptr, "QexFormat.qxd", 2, &more, &patient, &data);
  ASSERT_NE(withMore, nullptr);
  EXPECT_EQ(withMore->GetMoreInfo(), &more);
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, &withMore), 0);

  EXPECT_EQ(CreateEEGFileInfo2(nullptr, nullptr, "NoSuchDriver.qxd", 1, &patient, &data), nullptr);
}

TEST(RecordingFactory, UnknownFormatShowsTheMessageAndLeavesAnEmptyEntry) {
  // Must exist before the creation calls, since it only collects boxes shown while it lives.
  SeenBoxes seen;
  FileTypeDescr handMade("Hand Made", "hmd", "HandMade.qxd", 1, "");
  DataRecord data = Data("/tmp/x.hmd");
  // The registry is shared by the whole test program, so the check counts from the present size
  // instead of a fixed number.
  const size_t before = driverhub::Registry().GetDrivers().size();
  // Two tries give two message boxes but only one new driver entry, so the second try reuses the
  // entry left by the first.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(CreateEEGFileInfo3(nullptr, nullptr, &handMade, 1, nullptr, &data), nullptr);
  ASSERT_EQ(seen.boxes.size(), 2u);
  EXPECT_EQ(seen.boxes[1].caption, "Error!");
  EXPECT_EQ(seen.boxes[1].text, "Unable to load data driver");
  EXPECT_EQ(driverhub::Registry().GetDrivers().size(), before + 1);
  EXPECT_EQ(CreateEEGFileInfo3(nullptr, nullptr, nullptr, 1, nullptr, &data), nullptr);
}

TEST(RecordingFactory, DeletionGoesThroughTheDriverUsedLast) {
  // The folder comes before the registry so that the program folder already points at the links
  // when the registry is built.
  PluginFolder folder({{"alpha.qxd", "fake_alpha"}, {"beta.qxd", "fake_beta"}});
  DriverRegistry registry(DriverRegistry::kDrivers);
  FileTypeDescr const* alpha = registry.FindByDriverName("Alpha.QXD");
  FileTypeDescr const* beta = registry.FindByDriverName("Beta.QXD");
  ASSERT_TRUE(alpha && beta);

  // Before any creation nothing can be deleted.
  FileInfo* stray = nullptr;
  EXPECT_EQ(registry.DeleteFileInfo(nullptr, &stray), -10);

  const std::string a = folder.dir + "a.rec";
  const std::string b = folder.dir + "b.rec";
  // Creation order matters: Beta comes second and so is the driver used last, which the deletions
  // below depend on.
  FileInfo* fromAlpha = registry.CreateFileInfo(nullptr, nullptr, a, *alpha, 0);
  FileInfo* fromBeta = registry.CreateFileInfo(nullptr, nullptr, b, *beta, 0);
  ASSERT_TRUE(fromAlpha && fromBeta);
  EXPECT_EQ(fromAlpha->GetMainFileName(), a);
  EXPECT_EQ(registry.GetCreatedObjects().size(), 2u);

  EXPECT_EQ(registry.DeleteFileInfo(nullptr, &fromAlpha), 0);
  // The registry's own deletion clears the caller's pointer, unlike DeleteEEGFileInfo, which
  // leaves it unchanged.
  EXPECT_EQ(fromAlpha, nullptr);
  // The marker beside a.rec names Beta although Alpha made the object, which shows which driver
  // did the deleting.
  EXPECT_TRUE(fs::exists(a + ".deleted-by-Beta"));
  EXPECT_TRUE(fs::exists(a + ".destroyed"));
  EXPECT_EQ(registry.GetCreatedObjects().size(), 1u);
  EXPECT_EQ(registry.DeleteFileInfo(nullptr, &fromBeta), 0);
  EXPECT_TRUE(registry.GetCreatedObjects().empty());
}

TEST(RecordingFactory, FailedSetUpDestroysTheObject) {
  PluginFolder folder({{"alpha.qxd", std::string("fake_alpha")}});
  DriverRegistry registry(DriverRegistry::kDrivers);
  FileTypeDescr const* alpha = registry.FindByDriverName("Alpha.QXD");
  ASSERT_NE(alpha, nullptr);
  // The variable holds for the whole process, so it is unset right after the call, before any
  // check and before later tests create objects.
  setenv("QEX_FAKE_FILL_FAILS", "1", 1);
  FileInfo* object = registry.CreateFileInfo(nullptr, nullptr, folder.dir + "f.rec", *alpha, 2);
  unsetenv("QEX_FAKE_FILL_FAILS");
  EXPECT_EQ(object, nullptr);
  // A failed creation returns null and leaves nothing listed, so the caller has nothing to delete.
  EXPECT_TRUE(registry.GetCreatedObjects().empty());
  // The driver's set-up renamed the object before it failed.
  EXPECT_TRUE(fs::exists(folder.dir + "f.rec.filled.destroyed"));
}
