#include "formkit/helpers/listrows.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "widgets/widgetextras/pdialog.h"

namespace formkit {

void GridLineDelegate::paint(QPainter* painter, QStyleOptionViewItem const& option,
                             QModelIndex const& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  painter->save();
  painter->setPen(option.palette.color(QPalette::Mid));
  painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
  painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
  painter->restore();
}

void LayOutListDialog(QDialog* dialog, QTreeWidget* list, std::initializer_list<QWidget*> boxes) {
  auto* ok = new QPushButton("OK", dialog);
  widgetextras::SetItemId(ok, 1);
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", dialog);
  widgetextras::SetItemId(cancel, 2);
  auto* side = new QVBoxLayout;
  for (QWidget* box : boxes) side->addWidget(box);
  side->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  side->addLayout(buttons);
  auto* layout = new QHBoxLayout(dialog);
  layout->addWidget(list, 1);
  layout->addLayout(side);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

std::vector<int> ChosenRows(QTreeWidget const* list) {
  std::vector<int> rows;
  QTreeWidgetItem const* current = list->currentItem();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem const* item = list->topLevelItem(i);
    if (item->isSelected() || item == current) rows.push_back(i);
  }
  return rows;
}

void PrepareReportList(QTreeWidget* list) {
  list->setRootIsDecorated(false);
  list->setAllColumnsShowFocus(true);
  list->setItemDelegate(new GridLineDelegate(list));
  QPalette palette = list->palette();
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  list->setPalette(palette);
}

ChannelGroup GroupOfType(int type) {
  if (type & 0x20000) return ChannelGroup::EEG;
  if (type & 0x40000) return ChannelGroup::Polygraphic;
  return ChannelGroup::Other;
}

void SelectRowsOfGroups(QTreeWidget* list, std::vector<int> const& types, bool eeg, bool poly, bool others) {
  list->clearSelection();
  bool first = true;
  for (size_t i = 0; i < types.size() && static_cast<int>(i) < list->topLevelItemCount(); ++i) {
    const ChannelGroup group = GroupOfType(types[i]);
    const bool pick = (group == ChannelGroup::EEG && eeg) || (group == ChannelGroup::Polygraphic && poly) ||
                      (group == ChannelGroup::Other && others);
    if (!pick) continue;
    QTreeWidgetItem* item = list->topLevelItem(static_cast<int>(i));
    // The focused row counts as chosen: give the focus to a chosen row.
    if (first) list->setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    first = false;
    item->setSelected(true);
  }
}

}  // namespace formkit
