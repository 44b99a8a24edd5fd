/*
 * Runs the main dialog, which loads a recording and opens the tools that work on it. Button1Click,
 * also reached through OpenFiles, lets the loader replace the recording, after which the path box
 * and the buttons are brought into line with it. The processor, event and classification handlers
 * fetch the current recording anew at each click. Classification forms come from two replaceable
 * factories, with a bare classifier panel as the fallback. The loader borrows the platform and
 * user objects that the dialog owns.
 */
#include "trainer/dataloader.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "formkit/events/evententry.h"
#include "formkit/filters/processorsform.h"
#include "syscore/platformobject.h"
#include "syscore/user.h"
#include "toolkit/versionlabel.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/recording.h"
#include "tracecore/recording/traceinfo.h"
#include "trainer/classifierpanel.h"

namespace {

TFormDataLoader::FormFactory& ErpFactory() {
  // Built on first use, so a factory can be registered during static initialisation in any order.
  // The reference lets the setter and OpenClassification share one object.
  static TFormDataLoader::FormFactory f;
  return f;
}
TFormDataLoader::FormFactory& CspFactory() {
  static TFormDataLoader::FormFactory f;
  return f;
}

// Until a classification form is registered, a button opens the classifier
// panel on its own, so that plug-ins can be added, configured and inspected.
class PanelOnlyForm : public QDialog {
 public:
  // The layout and panel are parented to the dialog and go away with it.
  PanelOnlyForm(QWidget* owner, const char* caption, bool erp) : QDialog(owner) {
    setWindowTitle(caption);
    auto* root = new QVBoxLayout(this);
    auto* panel = new ClassifierPanel(this, erp);
    root->addWidget(panel);
    panel->LoadBuilders();
    resize(760, 620);
  }
};

// The program's picture: a stylised trace over a grid.
class Picture : public QWidget {
 public:
  explicit Picture(QWidget* parent) : QWidget(parent) { setFixedSize(150, 150); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 210, 230), 1));
    for (int i = 0; i <= 150; i += 25) {
      p.drawLine(i, 0, i, 150);
      p.drawLine(0, i, 150, i);
    }
    QPainterPath path;
    path.moveTo(0, 75);
    // A sine under a bell curve centred on x = 75: the envelope is 1 there and about 0.06 at the
    // edges, so y stays between 45 and 105.
    for (int x = 0; x <= 150; ++x)
      path.lineTo(x, 75 - 30 * std::sin(x / 9.0) * std::exp(-((x - 75) * (x - 75)) / 2000.0));
    p.setPen(QPen(QColor(30, 80, 160), 2));
    p.drawPath(path);
  }
};

}  // namespace

// Takes effect at the next click; an empty factory brings back the bare panel.
void TFormDataLoader::SetErpFormFactory(FormFactory f) { ErpFactory() = std::move(f); }
void TFormDataLoader::SetCspFormFactory(FormFactory f) { CspFactory() = std::move(f); }

TFormDataLoader::TFormDataLoader(QWidget* owner)
    : QDialog(owner),
      m_platform(std::make_unique<WinPlatform>()),
      m_user(std::make_unique<UserType>("", "", 40)) {
  setWindowTitle("Classifier Manager");
  // Created after the platform and user objects because it receives plain pointers to them.
  m_loader = std::make_unique<toolkit::RecordingLoader>(this, m_platform.get(), m_user.get());

  auto* root = new QHBoxLayout(this);
  root->addWidget(new Picture(this), 0, Qt::AlignTop);
  auto* right = new QVBoxLayout;
  root->addLayout(right, 1);
  auto* fileRow = new QHBoxLayout;
  Button1 = new QPushButton("Load File...", this);
  ebFileIn = new QLineEdit(this);
  ebFileIn->setObjectName("ebFileIn");
  ebFileIn->setMinimumWidth(360);
  fileRow->addWidget(Button1);
  fileRow->addWidget(ebFileIn, 1);
  right->addLayout(fileRow);
  auto* grid = new QGridLayout;
  BtnProcessors = new QPushButton("Processors...", this);
  BtnEvents = new QPushButton("Events...", this);
  P300ClassButton = new QPushButton("ERP Classifiers", this);
  BCIButton = new QPushButton("EEG (CSP) Classifiers", this);
  grid->addWidget(BtnProcessors, 0, 0);
  grid->addWidget(BtnEvents, 0, 1);
  grid->addWidget(P300ClassButton, 1, 0);
  grid->addWidget(BCIButton, 1, 1);
  right->addLayout(grid);
  right->addStretch(1);
  auto* bottom = new QHBoxLayout;
  BitBtn1 = new QPushButton("Close", this);
  lblVersion = toolkit::MakeVersionLabel(this);
  bottom->addWidget(BitBtn1);
  bottom->addStretch(1);
  bottom->addWidget(lblVersion);
  right->addLayout(bottom);
  // Measured once the layout is complete, so the size hint covers all the widgets; 620 x 200 is
  // the lower limit.
  setFixedSize(sizeHint().expandedTo(QSize(620, 200)));

  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(BtnProcessors, &QPushButton::clicked, this, [this] {
    // The cast yields null for no recording or for one of another type, and the click then does
    // nothing.
    if (auto* eeg = dynamic_cast<EEGFileInfoType*>(Recording())) ViewProcessors(this, eeg);
  });
  connect(BtnEvents, &QPushButton::clicked, this, [this] {
    FileInfo* rec = Recording();
    // EditEvent takes references, so both objects must exist before they are dereferenced.
    if (!rec || !rec->GetEvMgr() || !rec->GetTIT()) return;
    EditEvent(nullptr, nullptr, *rec->GetEvMgr(), *rec->GetTIT(), nullptr,
              rec->IsFileCapableOf(static_cast<Vx::File::Caps>(0x801)));
  });
  connect(P300ClassButton, &QPushButton::clicked, this, [this] { OpenClassification(true); });
  connect(BCIButton, &QPushButton::clicked, this, [this] { OpenClassification(false); });
  connect(BitBtn1, &QPushButton::clicked, this, &QDialog::close);
  UpdateButtons();
}

// Runs before the members are destroyed, while the objects lent to the loader still exist.
TFormDataLoader::~TFormDataLoader() { m_loader->Close(); }

void TFormDataLoader::UpdateButtons() {
  const bool loaded = Recording() != nullptr;
  for (QPushButton* b : {BtnProcessors, BtnEvents, P300ClassButton, BCIButton}) b->setEnabled(loaded);
}

void TFormDataLoader::Button1Click() {
  const auto outcome = m_loader->Load();
  // The box names the recording loaded, never a file that was refused.
  if (outcome != toolkit::RecordingLoader::Outcome::NoFormats)
    ebFileIn->setText(Recording() ? QString::fromStdString(m_loader->Path()) : QString());
  // Needed after every outcome, since the load may have changed whether there is a recording.
  UpdateButtons();
}

void TFormDataLoader::OpenClassification(bool erp) {
  FileInfo* rec = Recording();
  if (!rec) return;
  FormFactory& factory = erp ? ErpFactory() : CspFactory();
  // The form receives the raw recording pointer. exec blocks until the form closes, and the
  // unique_ptr then deletes it rather than leaving it to the parent dialog.
  std::unique_ptr<QDialog> form(
      factory ? factory(this, m_user.get(), rec)
              : new PanelOnlyForm(this, erp ? "ERP Classifiers" : "EEG (CSP) Classifiers", erp));
  // A factory may return null, in which case nothing opens.
  if (form) form->exec();
}

bool TFormDataLoader::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) toolkit::RefreshVersionLabel(lblVersion);
  return QDialog::event(e);
}

void TFormDataLoader::keyPressEvent(QKeyEvent* e) {
  // QDialog would dismiss the window on the Cancel key (Escape); accepting the event here makes
  // the key do nothing.
  if (e->matches(QKeySequence::Cancel)) {
    e->accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TFormDataLoader::closeEvent(QCloseEvent* e) {
  // The recording is released before the base class handles the event, and the buttons are updated
  // to match.
  m_loader->Close();
  UpdateButtons();
  QDialog::closeEvent(e);
}

void TFormDataLoader::OpenFiles(std::vector<std::string> const& files) {
  if (files.empty()) return;
  // The answer must be in place before Button1Click, whose load uses it as the choice of file.
  // Only the first file is taken.
  m_loader->AnswerNextChoice(files.front());
  Button1Click();
}
