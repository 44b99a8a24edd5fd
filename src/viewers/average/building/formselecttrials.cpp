#include "viewers/average/building/formselecttrials.h"

#include <QAction>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>

#include "formkit/helpers/screenfit.h"
#include "tracecore/averaging/average.h"
#include "tracecore/events/eventtypes.h"
#include "tracecore/recording/xtime.h"

namespace {

constexpr int kStripWidth = 382;
constexpr int kStripHeight = 23;

// Text order without regard to case (so "Trial 1000" sorts before "Trial 999").
class TrialItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(QTreeWidgetItem const& other) const override {
    const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
    return text(c).compare(other.text(c), Qt::CaseInsensitive) < 0;
  }
};

QIcon Mark(bool rejected) {
  QPixmap p(16, 16);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setBrush(rejected ? QColor(220, 0, 0) : QColor(0, 170, 0));
  g.setPen(Qt::NoPen);
  g.drawEllipse(2, 2, 12, 12);
  return QIcon(p);
}

}  // namespace

TFormSelectTrials::TFormSelectTrials(QWidget* parent, AverageTypeBase* average)
    : QDialog(parent), m_average(average) {
  setObjectName(QStringLiteral("FormSelectTrials"));
  setWindowTitle(QStringLiteral("Single Trials Selection"));
  // The list as tall as the screen leaves room for.
  formkit::FitToScreen(this, QSize(581, 739));
  auto* layout = new QGridLayout(this);
  lvTrials = new QTreeWidget(this);
  lvTrials->setObjectName(QStringLiteral("lvTrials"));
  lvTrials->setHeaderLabels({QStringLiteral("Trial index"), QStringLiteral("Artifact rejected"),
                             QStringLiteral("User rejected"), QStringLiteral("Event Type"),
                             QStringLiteral("Event Time")});
  const int widths[] = {140, 90, 90, 120, 100};
  for (int c = 0; c < 5; ++c) lvTrials->setColumnWidth(c, widths[c]);
  lvTrials->setRootIsDecorated(false);
  lvTrials->setSelectionMode(QAbstractItemView::ExtendedSelection);
  lvTrials->setSelectionBehavior(QAbstractItemView::SelectRows);
  lvTrials->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvTrials->setContextMenuPolicy(Qt::CustomContextMenu);
  lvTrials->header()->setSectionsClickable(true);
  layout->addWidget(lvTrials, 0, 0, 1, 4);

  PopupMenu1 = new QMenu(this);
  UserAcceptSelected1 = PopupMenu1->addAction(QStringLiteral("User Accept Selected"));
  UserRejectSelected1 = PopupMenu1->addAction(QStringLiteral("User Reject Selected"));
  connect(UserAcceptSelected1, &QAction::triggered, this, [this] { UserAcceptSelected1Click(); });
  connect(UserRejectSelected1, &QAction::triggered, this, [this] { UserRejectSelected1Click(); });
  connect(lvTrials, &QWidget::customContextMenuRequested, this,
          [this](QPoint const& at) { PopupMenu1->popup(lvTrials->viewport()->mapToGlobal(at)); });
  connect(lvTrials->header(), &QHeaderView::sectionClicked, this, [this](int c) { lvTrialsColumnClick(c); });

  auto edit = [this](char const* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    e->setMaximumWidth(90);
    return e;
  };
  auto strip = [this](char const* name) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromLatin1(name));
    l->setFixedSize(kStripWidth, kStripHeight);
    return l;
  };
  layout->addWidget(new QLabel(QStringLiteral("Rejected Trials"), this), 1, 0);
  layout->addWidget(new QLabel(QStringLiteral("Count"), this), 1, 2);
  ebArtifactRejected = edit("ebArtifactRejected");
  ebUserRejected = edit("ebUserRejected");
  ebTotalRejected = edit("ebTotalRejected");
  ebTotalAccepted = edit("ebTotalAccepted");
  ImageArtifact = strip("ImageArtifact");
  ImageUser = strip("ImageUser");
  ImageTotal = strip("ImageTotal");
  int row = 2;
  for (auto [label, e, s] :
       {std::tuple{"by Artifact", ebArtifactRejected, ImageArtifact},
        std::tuple{"by User", ebUserRejected, ImageUser}, std::tuple{"Total", ebTotalRejected, ImageTotal}}) {
    layout->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    layout->addWidget(s, row, 1);
    layout->addWidget(e, row, 2);
    ++row;
  }
  layout->addWidget(new QLabel(QStringLiteral("Accepted Trials"), this), row, 0);
  layout->addWidget(ebTotalAccepted, row, 2);
  ++row;
  BitBtnOK = new QPushButton(QStringLiteral("OK"), this);
  BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
  BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
  BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
  layout->addWidget(BitBtnOK, row, 1, Qt::AlignRight);
  layout->addWidget(BitBtn2, row, 2);
  connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

  // The rows are made once, with the form.
  FillList();
}

void TFormSelectTrials::FillList() {
  lvTrials->clear();
  m_bits.clear();
  const size_t n = m_average ? m_average->GetNumTrials() : 0;
  for (size_t c = 0; c < n; ++c) {
    TrialInfo const* trial = m_average->GetTrial(c);
    if (!trial) break;
    m_bits.push_back(trial->GetDiscard());
    auto* item = new TrialItem(lvTrials);
    char caption[32];
    std::snprintf(caption, sizeof caption, "Trial %03u", static_cast<unsigned>(c + 1));
    item->setText(0, QString::fromLatin1(caption));
    item->setData(0, Qt::UserRole, static_cast<qulonglong>(c));
    item->setText(3, trial->GetType() ? QString::fromStdString(trial->GetType()->GetLabel()) : QString());
    item->setText(4, trial->GetTrigger()
                         ? QString::fromStdString(trial->GetTrigger()->GetString(XTime::dtTimeMs))
                         : QString());
    item->setTextAlignment(1, Qt::AlignCenter);
    item->setTextAlignment(2, Qt::AlignCenter);
    item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
  }
  UpdateCounts();
}

void TFormSelectTrials::UpdateCounts() {
  unsigned artifact = 0, user = 0, any = 0;
  const size_t n = m_bits.size();
  QPixmap pa(kStripWidth, kStripHeight), pu(kStripWidth, kStripHeight), pt(kStripWidth, kStripHeight);
  const QColor light(144, 255, 144);
  for (QPixmap* p : {&pa, &pu, &pt}) p->fill(light);
  QPainter ga(&pa), gu(&pu), gt(&pt);
  const double w = n ? static_cast<double>(kStripWidth) / static_cast<double>(n) : 0.0;
  for (int r = 0; r < lvTrials->topLevelItemCount(); ++r) {
    QTreeWidgetItem* item = lvTrials->topLevelItem(r);
    const auto i = static_cast<size_t>(item->data(0, Qt::UserRole).toULongLong());
    const int bits = m_bits[i];
    item->setIcon(0, Mark(bits != 0));
    item->setText(1, (bits & 2) ? QStringLiteral("R") : QString());
    item->setText(2, (bits & 4) ? QStringLiteral("R") : QString());
    if (bits & 4) ++user;
    if (bits & 2) ++artifact;
    if (bits) ++any;
    // The bands stay in trial order, whatever the list's order.
    const int left = static_cast<int>(std::floor(static_cast<double>(i) * w));
    const int right = static_cast<int>(std::floor(static_cast<double>(i + 1) * w + 1.0));
    const QRect band(left, 0, right - left, kStripHeight);
    if (bits & 2) ga.fillRect(band, Qt::red);
    if (bits & 4) gu.fillRect(band, QColor(128, 128, 128));
    if (bits)
      gt.fillRect(band, (bits & 6) == 6 ? QColor(Qt::black)
                        : (bits & 2)    ? QColor(Qt::red)
                                        : QColor(128, 128, 128));
  }
  ga.end();
  gu.end();
  gt.end();
  ImageArtifact->setPixmap(pa);
  ImageUser->setPixmap(pu);
  ImageTotal->setPixmap(pt);
  // A count of the trials: "3/10".
  auto count = [n](unsigned v) { return QStringLiteral("%1/%2").arg(v).arg(n); };
  ebArtifactRejected->setText(count(artifact));
  ebUserRejected->setText(count(user));
  ebTotalRejected->setText(count(any));
  ebTotalAccepted->setText(count(static_cast<unsigned>(n) - any));
}

void TFormSelectTrials::SetSelected(bool reject) {
  for (QTreeWidgetItem* item : lvTrials->selectedItems()) {
    int& bits = m_bits[static_cast<size_t>(item->data(0, Qt::UserRole).toULongLong())];
    bits = reject ? bits | 4 : bits & ~4;
  }
  UpdateCounts();
}

void TFormSelectTrials::lvTrialsColumnClick(int column) {
  m_sortColumn = column;
  lvTrials->sortItems(column, Qt::AscendingOrder);
}

void TFormSelectTrials::accept() {
  for (size_t i = 0; m_average && i < m_bits.size(); ++i)
    if (TrialInfo* trial = m_average->GetTrial(i)) trial->SetDiscard(m_bits[i]);
  QDialog::accept();
}

bool SelectTrials(QWidget* parent, AverageTypeBase* average) {
  TFormSelectTrials form(parent, average);
  return form.exec() == QDialog::Accepted;
}
