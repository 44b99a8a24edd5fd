// The driver as the programs meet it: found and made by the plug-in manager.
#include <gtest/gtest.h>

#include "bva_fixture.h"
#include "driverhub/driverhub.h"
#include "driverhub/driverregistry.h"
#include "support/test_support.h"
#include "syscore/filepath.h"
#include "tracecore/averaging/trialinfo.h"
#include "tracecore/recording/descriptors.h"
#include "tracecore/recording/patient.h"

namespace {

TEST(BvaPlugin, IsListedWithItsDescriptor) {
  // The lookup goes by the driver's file name, the same name from which the next test has its
  // object made.
  FileTypeDescr const* d = GetFTDFromDriverFileName2("VhdrImport.QXD");
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->GetName(), "Brain Vision Analyser File");
  EXPECT_STREQ(d->GetDescription(), "Brain Vision Analyser File");
  EXPECT_EQ(d->m_nMode, 0xC003);
  EXPECT_TRUE(d->IsExtComp("vhdr"));
}

TEST(BvaPlugin, OpensTheRealFileThroughThePluginManager) {
  const std::string path = qextest::RealRecordingPath("brainvision/test.vhdr");
  QEX_SKIP_OR_FAIL_WITHOUT(path);
  PatientRecord patient;
  DataRecord data;
  data.SetFilePath(FilePath(path.c_str()));
  // The manager hands out a raw pointer, which DeleteEEGFileInfo takes back by its address after
  // the file is closed. The checks in between are EXPECTs, so a wrong value is reported without
  // ending the test before the close and the delete.
  FileInfo* object = CreateEEGFileInfo2(nullptr, nullptr, "VhdrImport.QXD", 1, &patient, &data);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->FileOpen(path.c_str(), 0), 0);
  EXPECT_EQ(object->GetSR(), 1000u);
  EXPECT_EQ(object->GetNumSamples(), 7900u);
  for (unsigned int caps : {0x101u, 0x401u, 0x402u, 0x404u, 0x420u})
    EXPECT_FALSE(object->IsFileCapableOf(static_cast<Vx::File::Caps>(caps)));
  EXPECT_EQ(object->FileClose(), 0);
  EXPECT_EQ(DeleteEEGFileInfo(nullptr, &object), 0);
}

}  // namespace
