/*
 * Checks how the FormKit module and its globals come and go as the entry point is called. The
 * steps share g_pModule, g_pIntl and g_moduleFlags, so their order matters: the pointer checks
 * come before the detach that clears them, and the last lines need that detach to have happened.
 */
#include <gtest/gtest.h>

#include "formkit/formkit.h"
#include "widgets/widgetextras/pmodule.h"

using formkit::g_moduleFlags;
using formkit::g_pIntl;
using formkit::g_pModule;

TEST(FormKitEntry, ModuleLivesFromAttachToDetach) {
  PModule* module = FormKitModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(g_pModule, module);
  EXPECT_EQ(g_pIntl, &module->Intl());
  EXPECT_EQ(g_moduleFlags, 0xFFFF);
  EXPECT_STREQ(module->GetName(), "FormKit");
  EXPECT_EQ(module->GetMsg2("TFilterDlgClient", "Caption"), "Filter Settings");

  EXPECT_EQ(formkit::DllEntryPoint(nullptr, FormKitEntry::kProcessAttach, nullptr), 1);
  EXPECT_EQ(g_pModule, module) << "a second attach keeps the module";
  EXPECT_EQ(formkit::DllEntryPoint(nullptr, FormKitEntry::kThreadAttach, nullptr), 1);

  EXPECT_EQ(formkit::DllEntryPoint(nullptr, FormKitEntry::kProcessDetach, nullptr), 1);
  EXPECT_EQ(g_pModule, nullptr);
  EXPECT_EQ(g_pIntl, nullptr);
  // Both pointers are already null here, so a repeated detach must cope with null and still return
  // 1.
  EXPECT_EQ(formkit::DllEntryPoint(nullptr, FormKitEntry::kProcessDetach, nullptr), 1)
      << "nothing left to free";

  // A missing text is its key; the dialogs still get a module on first use.
  ASSERT_NE(FormKitModule(), nullptr);
  EXPECT_EQ(FormKitModule()->GetMsg2("Nowhere", "Some key"), "Some key");
}
