#include "formkit/helpers/formlistener.h"

#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QTreeWidget>
#include <algorithm>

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

namespace {
// Gives the name column the room the other columns leave, never less than a
// short name's width (a narrow list then scrolls sideways), and shows a name
// cell's whole text as its tooltip when the cell has none of its own.
class NameColumn : public QObject {
 public:
  NameColumn(QTreeView* list, int column, bool whole)
      : QObject(list), m_list(list), m_viewport(list->viewport()), m_column(column), m_whole(whole) {
    QHeaderView* header = list->header();
    header->setSectionResizeMode(column, QHeaderView::Interactive);
    // Fitted when Qt itself sizes the other columns (rows added one by one
    // resize them as Qt lays the list out), or when the model has just been
    // made again: never at a moment of its own, when a model waiting for its
    // refresh (events removed while the page is not shown) would be read.
    connect(header, &QHeaderView::sectionResized, this, [this](int section) {
      if (section != m_column) Fit();
    });
    list->viewport()->installEventFilter(this);
    Watch(list->model());
    // A view given another model later (a QTreeWidget never is).
    m_list->installEventFilter(this);
    Fit();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Compared by address only: the list may be going, its events still coming.
    if (watched == m_viewport && event->type() == QEvent::Resize) Fit();
    if (watched == m_viewport && event->type() == QEvent::ToolTip && qobject_cast<QTreeView*>(parent()))
      return Tip(static_cast<QHelpEvent*>(event));
    if (watched == m_list && event->type() == QEvent::Show && qobject_cast<QTreeView*>(parent())) {
      Watch(m_list->model());
      Fit();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void Watch(QAbstractItemModel* model) {
    if (!model || model == m_model) return;
    m_model = model;
    connect(model, &QAbstractItemModel::modelReset, this, [this] { Fit(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { Fit(); });
  }

  void Fit() {
    // While the list is being destroyed it is no longer a tree view: its
    // header and viewport may still send their last signals and events.
    if (m_fitting || !qobject_cast<QTreeView*>(parent())) return;
    m_fitting = true;
    FitNow();
    m_fitting = false;
  }

  void FitNow() {
    QHeaderView* header = m_list->header();
    if (m_column >= header->count()) return;
    int others = 0;
    for (int c = 0; c < header->count(); ++c)
      if (c != m_column && !header->isSectionHidden(c)) others += header->sectionSize(c);
    const int content = std::max(static_cast<QAbstractItemView*>(m_list)->sizeHintForColumn(m_column),
                                 header->sectionSizeHint(m_column));
    // The names of a BrainVision marker ("Stimulus/S253") stay whole.
    const int shortName = m_list->fontMetrics().horizontalAdvance(QStringLiteral("Stimulus/S255")) + 8;
    const int least =
        std::max(m_whole ? content : std::min(content, shortName), header->sectionSizeHint(m_column));
    const int width = std::max(m_list->viewport()->width() - others, least);
    if (width != header->sectionSize(m_column)) header->resizeSection(m_column, width);
  }

  bool Tip(QHelpEvent* help) {
    const QModelIndex index = m_list->indexAt(help->pos());
    if (!index.isValid() || index.column() != m_column || !index.data(Qt::ToolTipRole).isNull()) return false;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) {
      QToolTip::hideText();
      help->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, m_list->viewport(), m_list->visualRect(index));
    }
    return true;
  }

  QTreeView* m_list;
  QObject const* m_viewport;
  int m_column;
  bool m_whole;
  QAbstractItemModel* m_model = nullptr;
  bool m_fitting = false;
};
}  // namespace

void FitColumnsBesideName(QTreeView* list, int nameColumn) {
  FitColumnsToText(list);
  list->setTextElideMode(Qt::ElideRight);
  new NameColumn(list, nameColumn, false);
}
void FitColumnsKeepingNames(QTreeView* list, int nameColumn) {
  FitColumnsToText(list);
  new NameColumn(list, nameColumn, true);
}
void WidenToColumns(QTreeView* list, int columns, int mostChars) {
  QHeaderView* header = list->header();
  const int most = list->fontMetrics().averageCharWidth() * mostChars;
  const int count = columns < 0 ? header->count() : std::min(columns, header->count());
  int width = 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < count; ++c) {
    if (header->isSectionHidden(c)) continue;
    const int text =
        std::max(static_cast<QAbstractItemView*>(list)->sizeHintForColumn(c), header->sectionSizeHint(c));
    width += std::min(text, most);
  }
  list->setMinimumWidth(std::max(list->minimumWidth(), width));
}
}  // namespace formkit
