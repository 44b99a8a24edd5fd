#include "tools/concatenator/joinerui.h"

#include <QBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "syscore/msgbox.h"
#include "syscore/recordingdialog.h"
#include "syscore/window.h"
#include "toolkit/versionlabel.h"

namespace joiner {

platform::BoxAnswer ShowBox(QWidget* owner, std::string const& caption, std::string const& text,
                            platform::BoxIcon icon, platform::BoxButtons buttons) {
  platform::BoxRequest box;
  box.caption = caption;
  box.text = text;
  box.icon = icon;
  box.buttons = buttons;
  box.defaultAnswer = buttons == platform::BoxButtons::YesNo ? platform::BoxAnswer::Yes : platform::BoxAnswer::Ok;
  MSWindow window(owner);
  return syscore::ShowBox(box, &window);
}

bool AskQexSavePath(QWidget* owner, std::string const& proposal, std::string& path) {
  return syscore::RecordingSaveDialog::ChooseFile(owner, "Save", proposal, {"Qex File Format (*.qex)"}, path,
                                                  nullptr, "qex");
}

ProgressRow AddProgressRow(QWidget* owner, QBoxLayout* row) {
  ProgressRow r{new QProgressBar(owner), toolkit::MakeVersionLabel(owner), new QPushButton("Close", owner)};
  r.progress->setObjectName("pgConvert");
  r.progress->setValue(0);
  r.close->setObjectName("BitBtnClose");
  row->addWidget(r.progress, 1);
  row->addWidget(r.version);
  row->addWidget(r.close);
  return r;
}

}  // namespace joiner
