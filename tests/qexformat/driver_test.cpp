// The native driver's entry points.
#include <gtest/gtest.h>

#include "formats/qex/qexdriver.h"
#include "formats/qex/qexfileinfo.h"
#include "tracecore/recording/descriptors.h"

// The descriptor is filled with other values beforehand, so that anything the call fails to
// overwrite, such as the extension "old", shows up in the checks.
TEST(QexDriver, DescriptorReplacesEveryField) {
  FileTypeDescr d;
  d.m_sDriverFileName = "/some/where/QexFormat.qxd";
  d.m_sName = "old";
  d.AddExt("old");
  EXPECT_EQ(CreateFileTypeDescr(&d), 0);
  EXPECT_STREQ(d.GetName(), "Qex File");
  EXPECT_STREQ(d.GetDescription(), "Native Qex File");
  EXPECT_EQ(d.m_sDriverFileName, "QexFormat.QXD");
  EXPECT_EQ(d.m_nMode, 3);
  EXPECT_TRUE(d.IsExtComp("qex"));
  EXPECT_FALSE(d.IsExtComp("old"));
  EXPECT_EQ(CreateFileTypeDescr(nullptr), -10);
}

TEST(QexDriver, CreateAndDeleteRecordingObjects) {
  FileInfo* a = CreateFileInfo(nullptr);
  FileInfo* b = CreateFileInfo(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_NE(dynamic_cast<QexFileInfoType*>(a), nullptr);
  // The object is passed by the address of its pointer, which lets the call reset the caller's
  // pointer to null. Calling again is then harmless, whereas a null address is an error, -10.
  EXPECT_EQ(DeleteFileInfo(nullptr, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(DeleteFileInfo(nullptr, &a), 0);  // a null object is accepted
  EXPECT_EQ(DeleteFileInfo(nullptr, nullptr), -10);
  EXPECT_EQ(DeleteFileInfo(nullptr, &b), 0);
}
