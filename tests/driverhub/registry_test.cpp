// The plug-in registry: scanning a program folder for drivers and viewers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driverhub/driverhub.h"
#include "plugin_folder.h"
#include "tracecore/recording/recording.h"

using namespace qextest;

namespace {

// Keeps the list's order, so comparing the result with a vector checks the order of the formats as
// well as which ones are there.
std::vector<std::string> Names(std::list<FileTypeDescr> const& formats) {
  std::vector<std::string> names;
  for (FileTypeDescr const& f : formats) names.push_back(f.GetName());
  return names;
}

}  // namespace

TEST(DriverRegistry, EmptyFolderGivesEmptyLists) {
  PluginFolder folder({});
  // Stands before the registry because the scan runs in the registry's constructor; boxes raised
  // there would otherwise go unrecorded.
  SeenBoxes seen;
  DriverRegistry registry(3);
  EXPECT_TRUE(registry.GetFormats().empty());
  EXPECT_TRUE(registry.GetViewers().empty());
  EXPECT_TRUE(registry.GetDrivers().empty());
  EXPECT_TRUE(seen.boxes.empty());
}

// The folder is met in the order Alpha, Native A, Beta, Native B. A native format goes to the
// front and any other to the back, which gives Native B, Native A, Alpha, Beta.
TEST(DriverRegistry, NativeFormatsComeFirstTheLaterFoundBeforeTheEarlier) {
  PluginFolder folder({{"a_alpha.qxd", "fake_alpha"},
                       {"b_native.qxd", "fake_native_a"},
                       {"c_beta.QXD", "fake_beta"},
                       {"d_native.Qxd", "fake_native_b"}});
  SeenBoxes seen;
  DriverRegistry registry(DriverRegistry::kDrivers);
  EXPECT_EQ(Names(registry.GetFormats()),
            (std::vector<std::string>{"Native B", "Native A", "Alpha", "Beta"}));
  EXPECT_EQ(registry.GetDrivers().size(), 4u);
  EXPECT_TRUE(seen.boxes.empty());

  // The lookup does not use the name in the folder: the library lies there as c_beta.QXD and is
  // still found as beta.qxd. An unknown name and a null pointer both give null.
  FileTypeDescr const* beta = registry.FindByDriverName("beta.qxd");
  ASSERT_NE(beta, nullptr);
  EXPECT_STREQ(beta->GetName(), "Beta");
  EXPECT_EQ(registry.FindByDriverName("Gamma.QXD"), nullptr);
  EXPECT_EQ(registry.FindByDriverName(nullptr), nullptr);
}

// Two libraries give two formats but one driver entry, because the formats keep their own spelling
// while drivers are matched without regard to case.
TEST(DriverRegistry, NamesDifferingInCaseShareOneDriverEntry) {
  PluginFolder folder({{"1.qxd", "fake_alpha"}, {"2.qxd", "fake_alpha_upper"}});
  DriverRegistry registry(DriverRegistry::kDrivers);
  EXPECT_EQ(Names(registry.GetFormats()), (std::vector<std::string>{"Alpha", "ALPHA"}));
  ASSERT_EQ(registry.GetDrivers().size(), 1u);
  // Objects of both formats come from the driver loaded later.
  for (FileTypeDescr const& f : registry.GetFormats()) {
    // The fake's constructor puts its driver's name into the record time, so the object itself
    // tells which library made it. It goes back through the registry, which lets a driver delete
    // it and clear the pointer.
    FileInfo* object = registry.CreateFileInfo(nullptr, nullptr, folder.dir + "x", f, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetFileRecordTime(), "ALPHA");
    EXPECT_EQ(registry.DeleteFileInfo(nullptr, &object), 0);
  }
}

// Seven files give five boxes, since the quiet driver and Alpha raise none. Three drivers are
// kept: nodescr, quiet and Alpha. NoInfo is listed but not kept, as it lacks the entry points that
// make and delete objects.
TEST(DriverRegistry, FailuresAreToldAndTheScanGoesOn) {
  PluginFolder folder({{"a_garbage.qxd", ""},
                       {"b_nodescr.qxd", "fake_nodescr"},
                       {"c_noinfo.qxd", "fake_noinfo"},
                       {"d_quiet.qxd", "fake_quiet"},
                       {"e_alpha.qxd", "fake_alpha"},
                       {"v_broken.qxv", "fake_viewer_broken"},
                       {"w_garbage.qxv", ""}});
  SeenBoxes seen;
  DriverRegistry registry(3);
  // Viewers are scanned first.
  ASSERT_EQ(seen.boxes.size(), 5u);
  EXPECT_EQ(seen.boxes[0].caption, folder.dir + "v_broken.qxv");
  EXPECT_EQ(seen.boxes[0].text, "GetProcAddress -> CreateFileViewerDescr Failed");
  EXPECT_EQ(seen.boxes[1].caption, "LFVD Error");
  // rfind with position 0 tests for a prefix. The error code after "0x" is left out of the
  // comparison.
  EXPECT_EQ(seen.boxes[1].text.rfind("LoadLibrary " + folder.dir + "w_garbage.qxv returned 0x", 0), 0u);
  EXPECT_EQ(seen.boxes[2].caption, "Error");
  EXPECT_EQ(seen.boxes[2].text.rfind("LFTD LoadLibrary " + folder.dir + "a_garbage.qxd returned 0x", 0), 0u);
  EXPECT_EQ(seen.boxes[3].caption, folder.dir + "b_nodescr.qxd");
  EXPECT_EQ(seen.boxes[3].text, "GetProcAddress -> CreateFileTypeDescr Failed");
  EXPECT_EQ(seen.boxes[4].caption, folder.dir + "c_noinfo.qxd");
  EXPECT_EQ(seen.boxes[4].text, "GetProcAddress -> Create/DeleteFileInfo Failed");
  for (auto const& b : seen.boxes) EXPECT_EQ(b.icon, platform::BoxIcon::Warning);

  // Listed: the drivers whose descriptor call gave 0; the quiet one failed silently.
  EXPECT_EQ(Names(registry.GetFormats()), (std::vector<std::string>{"NoInfo", "Alpha"}));
  EXPECT_TRUE(registry.GetViewers().empty());
  // Kept: every library with both recording entry points, descriptor or not.
  EXPECT_EQ(registry.GetDrivers().size(), 3u);

  // A listed format without a kept driver cannot make objects.
  seen.boxes.clear();
  // The lookup goes by the listed formats, so it succeeds even here; only making an object shows
  // that no driver stands behind the format.
  FileTypeDescr const* noInfo = registry.FindByDriverName("NoInfo.QXD");
  ASSERT_NE(noInfo, nullptr);
  EXPECT_EQ(registry.CreateFileInfo(nullptr, nullptr, "x", *noInfo, 1), nullptr);
  ASSERT_EQ(seen.boxes.size(), 1u);
  EXPECT_EQ(seen.boxes[0].caption, "Error!");
  EXPECT_EQ(seen.boxes[0].text, "Unable to load data driver");
}

TEST(DriverRegistry, ViewersAreListedOnlyWhenAsked) {
  PluginFolder folder({{"Raw.QXV", "fake_viewer"}, {"alpha.qxd", "fake_alpha"}});
  DriverRegistry both(3);
  ASSERT_EQ(both.GetViewers().size(), 1u);
  // Refers to an entry inside the registry's own list, so it must not be used after that registry
  // is gone.
  FileViewerDescr const& v = both.GetViewers().front();
  EXPECT_STREQ(v.GetName(), "EEG");
  EXPECT_STREQ(v.GetDescription(), "Fake Viewer");
  EXPECT_STREQ(v.GetMenuOpen(), "EEG Mode Open");
  EXPECT_EQ(v.m_sLibPath, folder.dir + "Raw.QXV");
  EXPECT_EQ(both.GetFormats().size(), 1u);

  DriverRegistry drivers(DriverRegistry::kDrivers);
  EXPECT_TRUE(drivers.GetViewers().empty());
  EXPECT_EQ(drivers.GetFormats().size(), 1u);
  DriverRegistry viewers(DriverRegistry::kViewers);
  EXPECT_EQ(viewers.GetViewers().size(), 1u);
  EXPECT_TRUE(viewers.GetFormats().empty());
}

TEST(DriverRegistry, ProcessRegistryListsTheNativeDriverFirstWithItsVersion) {
  std::list<FileTypeDescr> formats(1);
  formats.front().m_sName = "kept";
  // The caller's entry stays in front and the registry's formats are appended; the result counts
  // the whole list, so one kept entry and the native format already make 2.
  const int n = GetSupportedFilesList(formats);
  ASSERT_GE(n, 2);
  EXPECT_EQ(static_cast<size_t>(n), formats.size());
  EXPECT_STREQ(formats.front().GetName(), "kept");
  FileTypeDescr const& native = *std::next(formats.begin());
  EXPECT_STREQ(native.GetName(), "Qex File");
  EXPECT_EQ(native.m_sVersion.rfind("Version: ", 0), 0u);
  EXPECT_EQ(GetFTDFromDriverFileName2("qexformat.qxd"), &driverhub::Registry().GetFormats().front());

  // Unlike the formats, the viewers replace what the list held: the three blank entries passed in
  // are not counted in the result.
  std::list<FileViewerDescr> viewers(3);
  EXPECT_EQ(GetSupportedViewersList(viewers), static_cast<int>(driverhub::Registry().GetViewers().size()));
  EXPECT_EQ(viewers.size(), driverhub::Registry().GetViewers().size());
  // The flags can no longer change once the registry is made.
  EXPECT_FALSE(driverhub::SetRegistryFlags(1));
}
