#include "formkit/helpers/formlistener.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "formkit/helpers/columnfit.h"

namespace {
// The side-bar pages share one look: no frame, the window colour, and the
// page fills its holder (the holder's layout does the filling).
void ShapeAsPage(QWidget* w, char const* name, int width, int height) {
  w->setObjectName(QString::fromLatin1(name));
  w->setWindowFlag(Qt::FramelessWindowHint, true);
  w->setAutoFillBackground(true);
  w->setBackgroundRole(QPalette::Window);
  w->resize(width, height);
}
}  // namespace

TFormListener::TFormListener(QWidget* parent) : QWidget(parent) {
  ShapeAsPage(this, "FormListener", 219, 628);
}

TFormListener::~TFormListener() = default;

FormFlagListener::FormFlagListener(TFormListener* page, char const* name, ManagedFlag* flag)
    : FlagListener(name, flag), m_page(page) {}

FormFlagListener::FormFlagListener(TFormListener* page, char const* name, ManagedFlag& flag)
    : FlagListener(name, flag), m_page(page) {}

FormFlagListener& FormFlagListener::operator=(FormFlagListener const& other) {
  if (this != &other) {
    FlagListener::operator=(other);
    m_page = other.m_page;
  }
  return *this;
}

void FormFlagListener::PerformAction() {
  if (m_page) m_page->SomethingChanged();
}

TFormSideBarBase::TFormSideBarBase(QWidget* parent) : TFormListener(parent) {
  ShapeAsPage(this, "FormSideBarBase", 252, 618);
}

TFormSideBarBase::~TFormSideBarBase() = default;

namespace formkit {
QTreeWidget* MakeReportList(QWidget* parent, char const* name, QStringList const& columns,
                            std::initializer_list<int> widths) {
  auto* list = new QTreeWidget(parent);
  list->setObjectName(QString::fromUtf8(name));
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setHeaderLabels(columns);
  int column = 0;
  for (int width : widths) list->setColumnWidth(column++, width);
  FitColumnsToText(list);
  return list;
}

void FitColumnsToText(QTreeView* list) {
  QHeaderView* header = list->header();
  // A stretched last column would take only the room left and cut its text.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(QHeaderView::ResizeToContents);
}
}  // namespace formkit
