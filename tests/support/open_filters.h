#pragma once
// What the open dialog of recordings offers, the workbench's and every
// tool's: all recordings first and chosen, each format's own entry, all
// files last; the entry chosen last offered at the next open.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QString>
#include <QStringList>
#include <string>

#include "support/test_modal.h"

namespace qextest {

struct OfferedFilters {
  QStringList entries;
  QString selected;  // as the dialog shows
};

// Answers the next file dialog: notes what it offers, chooses the entry that
// holds `entry` in its box as a user does (none: the one it shows), and picks
// `path` there; an empty path cancels the dialog.
inline void AnswerOpenDialog(OfferedFilters& seen, std::string const& path, QString const& entry = {}) {
  AnswerNextModal<QFileDialog>([&seen, path, entry](QFileDialog* dialog) {
    seen.entries = dialog->nameFilters();
    seen.selected = dialog->selectedNameFilter();
    if (path.empty()) {
      dialog->reject();
      return;
    }
    if (!entry.isEmpty()) EXPECT_TRUE(ChooseFileDialogFilter(dialog, entry)) << entry.toStdString();
    SelectFile(dialog, path);
    static_cast<QDialog*>(dialog)->accept();
  });
}

// The entries of a dialog that opens recordings of every format.
inline void ExpectEveryRecordingOffered(OfferedFilters const& seen) {
  ASSERT_GE(seen.entries.size(), 3);
  EXPECT_TRUE(seen.entries.first().startsWith("All recordings (")) << seen.entries.first().toStdString();
  for (char const* mask : {"*.QEX", "*.EDF", "*.VHDR", "*.DAT"})
    EXPECT_TRUE(seen.entries.first().contains(mask, Qt::CaseInsensitive))
        << mask << " in " << seen.entries.first().toStdString();
  EXPECT_EQ(seen.entries.last(), "All files (*)");
  EXPECT_TRUE(seen.entries.contains("EDF (European Data Format) File (*.EDF)"))
      << seen.entries.join(" | ").toStdString();
}

}  // namespace qextest
