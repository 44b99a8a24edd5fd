#include "syscore/recordingdialog.h"

#include <sys/stat.h>

#include <QAbstractFileIconProvider>
#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QCompleter>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <fstream>
#include <memory>
#include <unordered_set>

#include "platform/os/dirlist.h"
#include "syscore/filedialogs.h"
#include "syscore/msgbox.h"
#include "syscore/textconv.h"
#include "syscore/window.h"

namespace syscore {

// What the folder holds under a name that is not UTF-8.
struct ForeignFile {
  std::string name;  // the bytes
  QString shown;
  long long size = 0;
  long long modified = 0;
  bool matches = true;   // the name filter takes it
  mutable QString type;  // found when first shown

  bool operator==(ForeignFile const& other) const {
    return name == other.name && size == other.size && modified == other.modified && matches == other.matches;
  }
};

namespace {

// "caf\xE9.edf": the name with each byte that is not plain ASCII text spelled out.
QString SpelledBytes(std::string const& name) {
  QString out;
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F)
      out += QChar(c);
    else
      out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QChar('0'));
  }
  return out;
}

// The type Qt's own rows give a file: its MIME type's comment, found from
// the name and the first bytes.
QString TypeOf(std::string const& path, QString const& shown) {
  QByteArray head(16384, '\0');
  std::ifstream in(path, std::ios::binary);
  in.read(head.data(), head.size());
  head.resize(static_cast<qsizetype>(std::max<std::streamsize>(in.gcount(), 0)));
  const QMimeType mime = QMimeDatabase().mimeTypeForFileNameAndData(shown, head);
  return mime.comment().isEmpty() ? mime.name() : mime.comment();
}

// Whether the folder at `path` is one recording: an EGI MFF recording is a
// folder whose name ends in ".mff", its files inside.
bool IsRecordingFolder(QString const& path) {
  const QFileInfo info(QDir::cleanPath(path));
  return info.isDir() && info.fileName().endsWith(QStringLiteral(".mff"), Qt::CaseInsensitive);
}

}  // namespace

// Qt's file-system model with the folder's files that it leaves out appended
// after its own rows of the folder shown. Those rows belong to this model
// alone: they map to no index of the file-system model.
class ForeignNameRows : public QAbstractProxyModel {
 public:
  explicit ForeignNameRows(QObject* parent) : QAbstractProxyModel(parent) {}

  void setSourceModel(QAbstractItemModel* source) override;

  QModelIndex mapToSource(const QModelIndex& proxy) const override {
    if (!proxy.isValid() || IsAdded(proxy)) return QModelIndex();
    return createSourceIndex(proxy.row(), proxy.column(), proxy.internalPointer());
  }
  QModelIndex mapFromSource(const QModelIndex& source) const override {
    if (!source.isValid()) return QModelIndex();
    return createIndex(source.row(), source.column(), source.internalPointer());
  }
  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override {
    if (!child.isValid()) return QModelIndex();
    if (IsAdded(child)) return mapFromSource(m_folder);
    return mapFromSource(sourceModel()->parent(mapToSource(child)));
  }
  QModelIndex sibling(int row, int column, const QModelIndex& index) const override {
    return index.isValid() ? this->index(row, column, parent(index)) : QModelIndex();
  }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    if (!sourceModel() || IsAdded(parent) || parent.column() > 0) return 0;
    const QModelIndex source = mapToSource(parent);
    return sourceModel()->rowCount(source) + (IsFolder(source) ? static_cast<int>(m_files.size()) : 0);
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    if (!sourceModel() || IsAdded(parent)) return 0;
    return sourceModel()->columnCount(mapToSource(parent));
  }
  bool hasChildren(const QModelIndex& parent = QModelIndex()) const override {
    if (!sourceModel() || IsAdded(parent)) return false;
    const QModelIndex source = mapToSource(parent);
    return sourceModel()->hasChildren(source) || (IsFolder(source) && !m_files.empty());
  }
  bool canFetchMore(const QModelIndex& parent) const override {
    return sourceModel() && !IsAdded(parent) && sourceModel()->canFetchMore(mapToSource(parent));
  }
  void fetchMore(const QModelIndex& parent) override {
    if (sourceModel() && !IsAdded(parent)) sourceModel()->fetchMore(mapToSource(parent));
  }
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    return !IsAdded(index) && QAbstractProxyModel::setData(index, value, role);
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (ForeignFile const* file = FileAt(index))
      return Qt::ItemIsSelectable | Qt::ItemNeverHasChildren |
             (file->matches ? Qt::ItemIsEnabled : Qt::NoItemFlags);
    return QAbstractProxyModel::flags(index);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    return sourceModel() ? sourceModel()->headerData(section, orientation, role) : QVariant();
  }
  QMimeData* mimeData(const QModelIndexList& indexes) const override {
    for (QModelIndex const& index : indexes)
      if (IsAdded(index)) return nullptr;
    return QAbstractProxyModel::mimeData(indexes);
  }
  // Nothing is dropped on an added row: the file-system model would take it
  // for a drop on the top of the file system.
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override {
    return !IsAdded(parent) && QAbstractProxyModel::canDropMimeData(data, action, row, column, parent);
  }
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override {
    return !IsAdded(parent) && QAbstractProxyModel::dropMimeData(data, action, row, column, parent);
  }

  // The added file a row shows; null for the rows of the file-system model.
  ForeignFile const* FileAt(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return nullptr;
    auto const* file = static_cast<ForeignFile const*>(index.internalPointer());
    return m_known.count(file) ? file : nullptr;
  }
  bool IsAdded(const QModelIndex& index) const { return FileAt(index) != nullptr; }
  std::string PathOf(ForeignFile const& file) const { return m_folderBytes + file.name; }
  // The shown folder's path as bytes, ending in a separator.
  std::vector<std::unique_ptr<ForeignFile>> const& Files() const { return m_files; }
  QString const& Folder() const { return m_folderPath; }

  // Reads the shown folder again when it, the filter or the folder's files changed.
  void Refresh(bool reread);
  // The folder's files whose names are not UTF-8; with `everyName`, also those
  // the name filter hides.
  std::vector<std::unique_ptr<ForeignFile>> ReadFolder(QString const& folder, bool everyName = false) const;

 private:
  QFileSystemModel* FileSystem() const { return qobject_cast<QFileSystemModel*>(sourceModel()); }
  bool IsFolder(const QModelIndex& source) const { return m_folder.isValid() && source == m_folder; }
  int FirstAddedRow() const { return sourceModel()->rowCount(m_folder); }
  QModelIndex IndexOf(ForeignFile const* file, int column) const;
  // The filter settings that decide which files show.
  QString FilterKey() const;
  void SetFiles(std::vector<std::unique_ptr<ForeignFile>> files);
  void DropFiles();
  bool FolderWithin(const QModelIndex& parent, int first, int last) const;

  QPersistentModelIndex m_folder;  // of the file-system model
  QString m_folderPath;
  std::string m_folderBytes;  // ends with '/'
  QString m_filterKey;
  std::vector<std::unique_ptr<ForeignFile>> m_files;
  std::unordered_set<ForeignFile const*> m_known;
  QList<QMetaObject::Connection> m_links;
  // The persistent indexes across a layout change of the file-system model.
  struct Kept {
    QPersistentModelIndex source;
    ForeignFile const* file = nullptr;
    int column = 0;
  };
  QModelIndexList m_layoutFrom;
  std::vector<Kept> m_layoutKept;
};

QModelIndex ForeignNameRows::index(int row, int column, const QModelIndex& parent) const {
  if (!sourceModel() || row < 0 || column < 0 || IsAdded(parent)) return QModelIndex();
  const QModelIndex source = mapToSource(parent);
  const int own = sourceModel()->rowCount(source);
  if (row < own) return mapFromSource(sourceModel()->index(row, column, source));
  const size_t added = static_cast<size_t>(row - own);
  if (!IsFolder(source) || added >= m_files.size() || column >= sourceModel()->columnCount(source))
    return QModelIndex();
  return createIndex(row, column, m_files[added].get());
}

QModelIndex ForeignNameRows::IndexOf(ForeignFile const* file, int column) const {
  for (size_t i = 0; i < m_files.size(); ++i)
    if (m_files[i].get() == file)
      return createIndex(FirstAddedRow() + static_cast<int>(i), column, m_files[i].get());
  return QModelIndex();
}

QVariant ForeignNameRows::data(const QModelIndex& index, int role) const {
  ForeignFile const* file = FileAt(index);
  if (!file) return QAbstractProxyModel::data(index, role);
  if (role == RecordingOpenDialog::kPathBytesRole) return QByteArray::fromStdString(PathOf(*file));
  if (role == Qt::ToolTipRole)
    return QStringLiteral(
               "%1\nThis file's name is not in UTF-8: %2 stands for each byte that is not text "
               "(the name's bytes: %3).")
        .arg(file->shown, QString(QChar(0xFFFD)), SpelledBytes(file->name));
  QFileSystemModel* fs = FileSystem();
  switch (index.column()) {
    case 0:
      if (role == Qt::DisplayRole || role == Qt::EditRole || role == QFileSystemModel::FileNameRole)
        return file->shown;
      if (role == QFileSystemModel::FilePathRole) return QDir(m_folderPath).filePath(file->shown);
      if (role == Qt::DecorationRole && fs && fs->iconProvider())
        return fs->iconProvider()->icon(QAbstractFileIconProvider::File);
      break;
    case 1:
      if (role == Qt::DisplayRole) return QLocale::system().formattedDataSize(file->size);
      if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignTrailing | Qt::AlignVCenter);
      break;
    case 2:
      if (role == Qt::DisplayRole) {
        if (file->type.isNull()) file->type = TypeOf(PathOf(*file), file->shown);
        return file->type;
      }
      break;
    case 3:
      if (role == Qt::DisplayRole)
        return QLocale::system().toString(QDateTime::fromSecsSinceEpoch(file->modified),
                                          QLocale::ShortFormat);
      break;
    default:
      break;
  }
  return QVariant();
}

void ForeignNameRows::setSourceModel(QAbstractItemModel* source) {
  beginResetModel();
  for (auto const& link : m_links) disconnect(link);
  m_links.clear();
  m_files.clear();
  m_known.clear();
  m_folder = QPersistentModelIndex();
  m_folderPath.clear();
  m_folderBytes.clear();
  QAbstractProxyModel::setSourceModel(source);
  if (source) {
    using M = QAbstractItemModel;
    m_links << connect(source, &M::dataChanged, this,
                       [this](const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
                         Q_EMIT dataChanged(mapFromSource(from), mapFromSource(to), roles);
                       });
    m_links << connect(source, &M::headerDataChanged, this, &M::headerDataChanged);
    m_links << connect(source, &M::rowsAboutToBeInserted, this,
                       [this](const QModelIndex& parent, int first, int last) {
                         beginInsertRows(mapFromSource(parent), first, last);
                       });
    m_links << connect(source, &M::rowsInserted, this, [this] { endInsertRows(); });
    m_links << connect(source, &M::rowsAboutToBeRemoved, this,
                       [this](const QModelIndex& parent, int first, int last) {
                         // The shown folder itself going: its added rows go first.
                         if (FolderWithin(parent, first, last)) DropFiles();
                         beginRemoveRows(mapFromSource(parent), first, last);
                       });
    m_links << connect(source, &M::rowsRemoved, this, [this] { endRemoveRows(); });
    m_links << connect(source, &M::rowsAboutToBeMoved, this,
                       [this](const QModelIndex& from, int first, int last, const QModelIndex& to, int row) {
                         beginMoveRows(mapFromSource(from), first, last, mapFromSource(to), row);
                       });
    m_links << connect(source, &M::rowsMoved, this, [this] { endMoveRows(); });
    m_links << connect(source, &M::columnsAboutToBeInserted, this,
                       [this](const QModelIndex& parent, int first, int last) {
                         beginInsertColumns(mapFromSource(parent), first, last);
                       });
    m_links << connect(source, &M::columnsInserted, this, [this] { endInsertColumns(); });
    m_links << connect(source, &M::columnsAboutToBeRemoved, this,
                       [this](const QModelIndex& parent, int first, int last) {
                         beginRemoveColumns(mapFromSource(parent), first, last);
                       });
    m_links << connect(source, &M::columnsRemoved, this, [this] { endRemoveColumns(); });
    m_links << connect(source, &M::modelAboutToBeReset, this, [this] {
      beginResetModel();
      m_files.clear();
      m_known.clear();
      m_folder = QPersistentModelIndex();
    });
    m_links << connect(source, &M::modelReset, this, [this] {
      endResetModel();
      Refresh(true);
    });
    // The file-system model sorts, and applies a new name filter, as a layout
    // change of a folder whose row count may change with it: the added rows
    // stay after its own.
    m_links << connect(
        source, &M::layoutAboutToBeChanged, this,
        [this](const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint) {
          QList<QPersistentModelIndex> mapped;
          for (auto const& p : parents) mapped << QPersistentModelIndex(mapFromSource(p));
          Q_EMIT layoutAboutToBeChanged(mapped, hint);
          m_layoutFrom = persistentIndexList();
          m_layoutKept.clear();
          for (QModelIndex const& index : m_layoutFrom) {
            Kept kept;
            kept.file = FileAt(index);
            kept.column = index.column();
            if (!kept.file) kept.source = QPersistentModelIndex(mapToSource(index));
            m_layoutKept.push_back(kept);
          }
        });
    m_links << connect(
        source, &M::layoutChanged, this,
        [this](const QList<QPersistentModelIndex>& parents, QAbstractItemModel::LayoutChangeHint hint) {
          QModelIndexList to;
          for (Kept const& kept : m_layoutKept)
            to << (kept.file ? IndexOf(kept.file, kept.column) : mapFromSource(kept.source));
          changePersistentIndexList(m_layoutFrom, to);
          m_layoutFrom.clear();
          m_layoutKept.clear();
          QList<QPersistentModelIndex> mapped;
          for (auto const& p : parents) mapped << QPersistentModelIndex(mapFromSource(p));
          Q_EMIT layoutChanged(mapped, hint);
          Refresh(false);
        });
    if (QFileSystemModel* fs = FileSystem()) {
      m_links << connect(fs, &QFileSystemModel::rootPathChanged, this, [this] { Refresh(true); });
      m_links << connect(fs, &QFileSystemModel::directoryLoaded, this, [this](QString const& path) {
        if (path == m_folderPath) Refresh(true);
      });
    }
  }
  endResetModel();
  Refresh(true);
}

bool ForeignNameRows::FolderWithin(const QModelIndex& parent, int first, int last) const {
  for (QModelIndex at = m_folder; at.isValid(); at = at.parent())
    if (at.parent() == parent && at.row() >= first && at.row() <= last) return true;
  return false;
}

QString ForeignNameRows::FilterKey() const {
  QFileSystemModel* fs = FileSystem();
  if (!fs) return QString();
  return fs->nameFilters().join(QChar('/')) + QChar('|') + QString::number(fs->filter().toInt()) +
         (fs->nameFilterDisables() ? QStringLiteral("|d") : QStringLiteral("|h"));
}

std::vector<std::unique_ptr<ForeignFile>> ForeignNameRows::ReadFolder(QString const& folder,
                                                                      bool everyName) const {
  std::vector<std::unique_ptr<ForeignFile>> files;
  QFileSystemModel* fs = FileSystem();
  if (!fs || folder.isEmpty() || !(fs->filter() & QDir::Files)) return files;
  const Qt::CaseSensitivity cs =
      (fs->filter() & QDir::CaseSensitive) ? Qt::CaseSensitive : Qt::CaseInsensitive;
  std::vector<QRegularExpression> patterns;
  for (QString const& pattern : fs->nameFilters())
    patterns.push_back(QRegularExpression::fromWildcard(pattern, cs));
  std::string bytes = QFile::encodeName(folder).toStdString();
  if (bytes.empty() || bytes.back() != '/') bytes += '/';
  for (platform::FolderFile const& entry : platform::ListFolderFiles(bytes)) {
    // Qt lists every name that is UTF-8 itself.
    if (IsValidUtf8(entry.name)) continue;
    if (entry.name.front() == '.' && !(fs->filter() & QDir::Hidden)) continue;
    auto file = std::make_unique<ForeignFile>();
    file->name = entry.name;
    file->shown = QString::fromStdString(ReadableUtf8(entry.name));
    file->size = entry.size;
    file->modified = entry.modified;
    file->matches = patterns.empty() ||
                    std::any_of(patterns.begin(), patterns.end(),
                                [&](QRegularExpression const& p) { return p.match(file->shown).hasMatch(); });
    if (!file->matches && !fs->nameFilterDisables() && !everyName) continue;
    files.push_back(std::move(file));
  }
  return files;
}

void ForeignNameRows::Refresh(bool reread) {
  QFileSystemModel* fs = FileSystem();
  if (!fs) return;
  const QString folder = fs->rootPath();
  const QModelIndex folderIndex = folder.isEmpty() ? QModelIndex() : fs->index(folder);
  const QString key = FilterKey();
  const bool sameFolder = m_folder.isValid() && folderIndex == m_folder && folder == m_folderPath;
  if (sameFolder && !reread && key == m_filterKey) return;
  std::vector<std::unique_ptr<ForeignFile>> files;
  if (folderIndex.isValid()) files = ReadFolder(folder);
  m_filterKey = key;
  if (sameFolder && files.size() == m_files.size() &&
      std::equal(files.begin(), files.end(), m_files.begin(),
                 [](auto const& a, auto const& b) { return *a == *b; }))
    return;
  DropFiles();
  m_folder = QPersistentModelIndex(folderIndex);
  m_folderPath = folder;
  m_folderBytes = QFile::encodeName(folder).toStdString();
  if (m_folderBytes.empty() || m_folderBytes.back() != '/') m_folderBytes += '/';
  SetFiles(std::move(files));
}

void ForeignNameRows::SetFiles(std::vector<std::unique_ptr<ForeignFile>> files) {
  if (files.empty() || !m_folder.isValid()) return;
  const int first = FirstAddedRow();
  beginInsertRows(mapFromSource(m_folder), first, first + static_cast<int>(files.size()) - 1);
  m_files = std::move(files);
  for (auto const& file : m_files) m_known.insert(file.get());
  endInsertRows();
}

void ForeignNameRows::DropFiles() {
  if (m_files.empty()) return;
  const int first = FirstAddedRow();
  beginRemoveRows(mapFromSource(m_folder), first, first + static_cast<int>(m_files.size()) - 1);
  m_files.clear();
  m_known.clear();
  endRemoveRows();
}

RecordingOpenDialog::RecordingOpenDialog(QWidget* parent, const QString& caption, const QString& folder,
                                         const QString& filter)
    : QFileDialog(parent, caption, folder, filter) {
  // The rows are added to the widget dialog's views.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setAcceptMode(QFileDialog::AcceptOpen);
  setFileMode(QFileDialog::ExistingFile);
  m_rows = new ForeignNameRows(this);
  setProxyModel(m_rows);
  m_views[0] = findChild<QListView*>(QStringLiteral("listView"));
  m_views[1] = findChild<QTreeView*>(QStringLiteral("treeView"));
  for (QAbstractItemView* view : m_views) {
    if (!view) continue;
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
  }
  if (m_views[0] && m_views[0]->selectionModel())
    connect(m_views[0]->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { SelectionChanged(); });
  if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
    m_open = buttons->button(QDialogButtonBox::Open);
    if (m_open) m_open->installEventFilter(this);
  }
  if (auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    connect(box, &QLineEdit::textChanged, this, [this] { KeepOpenEnabled(); });
    connect(box, &QLineEdit::textEdited, this, [this] { m_completed.clear(); });
    if (QCompleter* completer = box->completer()) {
      connect(completer, qOverload<const QModelIndex&>(&QCompleter::highlighted), this,
              [this](const QModelIndex& index) { Completed(index); });
      connect(completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
              [this](const QModelIndex& index) { Completed(index); });
    }
  }
  OpenWide(this);
}

RecordingOpenDialog::~RecordingOpenDialog() = default;

void RecordingOpenDialog::SelectionChanged() {
  // Qt puts the names of the selected files in the file-name box, except
  // those of the added rows: the box gets them all here, as Qt writes them.
  QStringList names;
  bool added = false;
  auto* fs = qobject_cast<QFileSystemModel*>(m_rows->sourceModel());
  for (QModelIndex const& row : m_views[0]->selectionModel()->selectedRows()) {
    if (m_rows->IsAdded(row))
      added = true;
    else if (fs && fs->isDir(m_rows->mapToSource(row)))
      continue;
    names << row.data().toString();
  }
  if (!added) return;
  if (names.size() > 1)
    for (QString& name : names) name = QChar('"') + name + QChar('"');
  // Not while the user types there. Qt selects every file of its own that a
  // text put in the box names, and an added row may show the name of one
  // (a UTF-8 "a\xEF\xBF\xBD.qex" beside a Latin-1 "a\xE9.qex"): the
  // selection stays the rows clicked.
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (box && !box->hasFocus() && box->isVisible()) {
    const QSignalBlocker quiet(box);
    box->setText(names.join(QChar(' ')));
  }
  KeepOpenEnabled();
}

void RecordingOpenDialog::Completed(const QModelIndex& index) {
  m_completed.clear();
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  QCompleter* completer = box ? box->completer() : nullptr;
  if (!completer || !index.isValid()) return;
  // The index is the completion list's; the row it shows is the dialog's model's.
  QModelIndex row = index;
  if (auto* list = qobject_cast<QAbstractProxyModel*>(completer->completionModel()))
    if (index.model() == list) row = list->mapToSource(index);
  if (ForeignFile const* file = m_rows->FileAt(row)) m_completed = m_rows->PathOf(*file);
}

std::vector<std::string> RecordingOpenDialog::AddedChoice(bool* several) const {
  if (several) *several = false;
  std::vector<std::string> paths;
  auto* fs = qobject_cast<QFileSystemModel*>(m_rows->sourceModel());
  // The selected rows come first, as Qt takes them: typing in the box
  // deselects the rows it does not name.
  bool added = false;
  for (QModelIndex const& row : m_views[0]->selectionModel()->selectedRows()) {
    if (ForeignFile const* file = m_rows->FileAt(row)) {
      added = true;
      paths.push_back(m_rows->PathOf(*file));
    } else if (fs && !fs->isDir(m_rows->mapToSource(row))) {
      paths.push_back(QFile::encodeName(row.data(QFileSystemModel::FilePathRole).toString()).toStdString());
    }
  }
  if (added) return paths;
  paths.clear();
  // A name typed or completed in the box: an added file's, unless a file the
  // folder lists bears it.
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString typed = box ? box->text().trimmed() : QString();
  if (typed.isEmpty() || typed.contains(QChar('/')) || typed.contains(QChar('"'))) return paths;
  if (QFileInfo::exists(QDir(m_rows->Folder()).filePath(typed))) return paths;
  // Several files may show this name ("a\xE8.edf" and "a\xE9.edf"): the one
  // taken from the completion list, else none but in words. A typed name is
  // taken whatever filter is shown, as Qt takes the names it lists: a file
  // the filter hides is looked for in the folder itself.
  std::vector<std::string> named;
  for (auto const& file : m_rows->Files())
    if (file->shown == typed) named.push_back(m_rows->PathOf(*file));
  if (named.empty())
    for (auto const& file : m_rows->ReadFolder(m_rows->Folder(), true))
      if (file->shown == typed) named.push_back(m_rows->PathOf(*file));
  if (named.size() > 1 && !m_completed.empty() &&
      std::find(named.begin(), named.end(), m_completed) != named.end())
    named = {m_completed};
  if (named.size() == 1) return named;
  if (named.size() > 1 && several) *several = true;
  return paths;
}

std::vector<std::string> RecordingOpenDialog::QuotedChoice() const {
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (fileMode() != QFileDialog::ExistingFiles || !box) return {};
  const QString text = box->text();
  std::vector<QString> names;
  for (qsizetype at = 0; at < text.size();) {
    if (text[at].isSpace()) {
      ++at;
      continue;
    }
    // Outside the quotes only blanks stand between the names.
    if (text[at] != QChar('"')) return {};
    const qsizetype end = text.indexOf(QChar('"'), at + 1);
    if (end < 0) return {};
    if (end > at + 1) names.push_back(text.mid(at + 1, end - at - 1));
    at = end + 1;
  }
  if (names.empty()) return {};
  std::vector<std::string> paths;
  const QDir folder(m_rows->Folder());
  for (QString const& name : names) {
    const QString path = QDir::isAbsolutePath(name) ? name : folder.filePath(name);
    if (QFileInfo(path).isFile()) {
      paths.push_back(QFile::encodeName(QDir::cleanPath(path)).toStdString());
      continue;
    }
    // A name that is not UTF-8, as the list shows it: the one file showing it.
    std::vector<std::string> shown;
    for (auto const& file : m_rows->Files())
      if (file->shown == name) shown.push_back(m_rows->PathOf(*file));
    if (shown.size() != 1) return {};
    paths.push_back(shown.front());
  }
  return paths;
}

std::string RecordingOpenDialog::RecordingFolderAt(const QModelIndex& row) const {
  if (!row.isValid() || m_rows->IsAdded(row)) return {};
  const QString path = row.sibling(row.row(), 0).data(QFileSystemModel::FilePathRole).toString();
  return IsRecordingFolder(path) ? QFile::encodeName(QDir::cleanPath(path)).toStdString() : std::string();
}

std::string RecordingOpenDialog::RecordingFolderChoice() const {
  if (fileMode() == QFileDialog::Directory) return {};
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  const QString typed = box ? box->text().trimmed() : QString();
  if (!typed.isEmpty()) {
    if (typed.contains(QChar('"'))) return {};
    const QString path = QDir::isAbsolutePath(typed) ? typed : QDir(directory()).filePath(typed);
    return IsRecordingFolder(path) ? QFile::encodeName(QDir::cleanPath(path)).toStdString() : std::string();
  }
  // Qt writes no folder's name in the box: a folder clicked leaves it empty.
  const QModelIndexList rows = m_views[0]->selectionModel()->selectedRows();
  return rows.size() == 1 ? RecordingFolderAt(rows.front()) : std::string();
}

void RecordingOpenDialog::KeepOpenEnabled() {
  // Qt finds no file of an added row's name and switches Open off.
  if (!m_open || m_open->isEnabled()) return;
  bool several = false;
  if (!AddedChoice(&several).empty() || several) m_open->setEnabled(true);
}

bool RecordingOpenDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == m_open && event->type() == QEvent::EnabledChange) {
    if (!m_open->isEnabled()) QTimer::singleShot(0, this, [this] { KeepOpenEnabled(); });
    return false;
  }
  // Qt takes an activated row that is no file of its own for a folder, and
  // would go to the top of the file system: an added row is chosen instead.
  for (QAbstractItemView* view : m_views) {
    if (!view) continue;
    if (watched == view && event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_rows->IsAdded(view->currentIndex())) {
        accept();
        return true;
      }
      // Qt goes into every folder the list activates: one that is a recording is chosen.
      if (key == Qt::Key_Return || key == Qt::Key_Enter)
        if (std::string folder = RecordingFolderAt(view->currentIndex()); !folder.empty()) {
          m_chosen = {std::move(folder)};
          QDialog::accept();
          return true;
        }
    } else if (watched == view->viewport() && event->type() == QEvent::MouseButtonDblClick) {
      const QModelIndex at = view->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      if (m_rows->IsAdded(at) && (at.flags() & Qt::ItemIsEnabled)) {
        accept();
        return true;
      }
      if (std::string folder = RecordingFolderAt(at); !folder.empty()) {
        m_chosen = {std::move(folder)};
        QDialog::accept();
        return true;
      }
    }
  }
  return QFileDialog::eventFilter(watched, event);
}

void RecordingOpenDialog::accept() {
  m_chosen.clear();
  bool several = false;
  std::vector<std::string> added = AddedChoice(&several);
  if (several) {
    platform::BoxRequest box;
    box.caption = windowTitle().toStdString();
    box.text = "Several files show the name \"" +
               findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text().trimmed().toStdString() +
               "\" (their names are not in UTF-8). Choose the file in the list.";
    box.icon = platform::BoxIcon::Warning;
    MSWindow window(this);
    ShowBox(box, &window);
    return;
  }
  if (!added.empty()) {
    m_chosen = std::move(added);
    QDialog::accept();
    return;
  }
  // Qt would go into a folder that is one recording.
  if (std::string folder = RecordingFolderChoice(); !folder.empty()) {
    m_chosen = {std::move(folder)};
    QDialog::accept();
    return;
  }
  // Qt drops some of several names typed in quotes (one given with its
  // folder, or names set apart by more than a blank) without a word.
  if (std::vector<std::string> quoted = QuotedChoice(); !quoted.empty()) {
    m_chosen = std::move(quoted);
    QDialog::accept();
    return;
  }
  const QString suffix = defaultSuffix();
  CompleteTypedName();
  QFileDialog::accept();
  // The paths as the dialog closed on them: read later, they would take the
  // default suffix given back below.
  if (result() == QDialog::Accepted && !isVisible())
    for (QString const& file : selectedFiles()) m_chosen.push_back(QFile::encodeName(file).toStdString());
  setDefaultSuffix(suffix);
}

void RecordingOpenDialog::CompleteTypedName() {
  auto* box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (!box || fileMode() == QFileDialog::Directory) return;
  // Qt selects the rows of what is typed as it is typed, the default suffix
  // added, and takes the selected rows over the text: the rows go, and the
  // text is set again so that the selection follows the name now meant.
  auto Retype = [this, box](QString const& text) {
    for (QAbstractItemView* view : m_views)
      if (view && view->selectionModel()) view->selectionModel()->clearSelection();
    box->clear();
    box->setText(text);
  };
  const QString typed = box->text().trimmed();
  if (typed.isEmpty() || typed.contains(QChar('"')) || QFileInfo(typed).fileName().contains(QChar('.')))
    return;
  const QString path = QDir::isAbsolutePath(typed) ? typed : QDir(directory()).filePath(typed);
  const QFileInfo info(path);
  if (info.isDir()) return;
  // The extensions of the filter's masks ("*.edf"), in its order.
  QStringList extensions;
  const QString filter = selectedNameFilter();
  const qsizetype open = filter.lastIndexOf(QChar('(')), close = filter.lastIndexOf(QChar(')'));
  const QString masks = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
  for (QString const& mask : masks.split(QChar(' '), Qt::SkipEmptyParts)) {
    if (!mask.startsWith(QStringLiteral("*.")) || mask.size() < 3) continue;
    const QString ext = mask.mid(2);
    if (!ext.contains(QChar('*')) && !ext.contains(QChar('?'))) extensions << ext;
  }
  const QDir folder = info.dir();
  const QStringList names = folder.entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files);
  for (QString const& ext : extensions)
    for (QString const& name : names)
      if (name.compare(info.fileName() + QChar('.') + ext, Qt::CaseInsensitive) == 0) {
        Retype(QDir::isAbsolutePath(typed) ? folder.filePath(name)
               : QFileInfo(typed).path() == QStringLiteral(".")
                   ? name
                   : QFileInfo(typed).path() + QChar('/') + name);
        return;
      }
  // No such file: the typed file itself, or the name with the filter's first
  // extension, which the dialog then reports missing under that name.
  setDefaultSuffix(info.isFile() || extensions.isEmpty() ? QString() : extensions.front().toLower());
  Retype(typed);
}

std::vector<std::string> RecordingOpenDialog::ChosenPaths() const {
  if (!m_chosen.empty()) return m_chosen;
  std::vector<std::string> paths;
  for (QString const& file : selectedFiles()) paths.push_back(QFile::encodeName(file).toStdString());
  return paths;
}

std::string RecordingOpenDialog::ChosenPath() const {
  const std::vector<std::string> paths = ChosenPaths();
  return paths.empty() ? std::string() : paths.front();
}

namespace {

bool Choose(QWidget* owner, const QString& caption, const QString& folder, const QStringList& filters,
            bool several, std::vector<std::string>& paths, int* filterIndex) {
  RecordingOpenDialog dialog(owner, caption);
  if (several) dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setNameFilters(filters);
  if (filterIndex && *filterIndex >= 1 && *filterIndex <= filters.size())
    dialog.selectNameFilter(filters.at(*filterIndex - 1));
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted) return false;
  paths = dialog.ChosenPaths();
  if (paths.empty()) return false;
  if (filterIndex) *filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

}  // namespace

bool RecordingOpenDialog::ChooseFile(QWidget* owner, const QString& caption, const QString& folder,
                                     const QStringList& filters, std::string& path, int* filterIndex) {
  std::vector<std::string> paths;
  if (!Choose(owner, caption, folder, filters, false, paths, filterIndex)) return false;
  path = paths.front();
  return true;
}

bool RecordingOpenDialog::ChooseFiles(QWidget* owner, const QString& caption, const QString& folder,
                                      const QStringList& filters, std::vector<std::string>& paths,
                                      int* filterIndex) {
  std::vector<std::string> chosen;
  if (!Choose(owner, caption, folder, filters, true, chosen, filterIndex)) return false;
  paths = std::move(chosen);
  return true;
}

RecordingSaveDialog::RecordingSaveDialog(QWidget* parent, const QString& caption, std::string const& offered,
                                         const QStringList& filters)
    : QFileDialog(parent, caption) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  // Qt would ask about the file of the decoded name; accept() asks about the real one.
  setOption(QFileDialog::DontConfirmOverwrite, true);
  setAcceptMode(QFileDialog::AcceptSave);
  setNameFilters(filters);
  const size_t slash = offered.rfind('/');
  m_folderBytes = slash == std::string::npos ? std::string() : offered.substr(0, slash + 1);
  m_nameBytes = slash == std::string::npos ? offered : offered.substr(slash + 1);
  const size_t dot = m_nameBytes.rfind('.');
  m_stemBytes = dot == std::string::npos || dot == 0 ? m_nameBytes : m_nameBytes.substr(0, dot);
  m_folder = QDir::cleanPath(QFileInfo(QString::fromStdString(ReadableUtf8(
                                           m_folderBytes.empty() ? std::string(".") : m_folderBytes)))
                                 .absoluteFilePath());
  m_shown = QString::fromStdString(ReadableUtf8(m_nameBytes));
  m_shownStem = QString::fromStdString(ReadableUtf8(m_stemBytes));
  if (!m_folderBytes.empty()) setDirectory(m_folder);
  if (!m_nameBytes.empty()) selectFile(m_shown);
  OpenWide(this);
}

std::string RecordingSaveDialog::RealPath(QString const& chosen) const {
  const QFileInfo info(chosen);
  const QString name = info.fileName();
  if (!m_nameBytes.empty() && QDir::cleanPath(info.absolutePath()) == m_folder) {
    if (name == m_shown) return m_folderBytes + m_nameBytes;
    // The offered name with the extension of another format, as choosing a
    // filter gives it.
    if (name.size() > m_shownStem.size() && name.startsWith(m_shownStem) &&
        name[m_shownStem.size()] == QChar('.'))
      return m_folderBytes + m_stemBytes + name.mid(m_shownStem.size()).toStdString();
  }
  return QFile::encodeName(chosen).toStdString();
}

void RecordingSaveDialog::accept() {
  m_chosen.clear();
  const QStringList files = selectedFiles();
  // A folder typed in the box is gone into, as Qt does.
  if (files.isEmpty() || QFileInfo(files.front()).isDir()) {
    QFileDialog::accept();
    return;
  }
  const std::string path = RealPath(files.front());
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return;
    platform::BoxRequest box;
    box.caption = windowTitle().toStdString();
    box.text =
        ReadableUtf8(path.substr(path.rfind('/') + 1)) + " already exists.\nDo you want to replace it?";
    box.icon = platform::BoxIcon::Warning;
    box.buttons = platform::BoxButtons::YesNo;
    box.defaultAnswer = platform::BoxAnswer::No;
    MSWindow window(this);
    if (ShowBox(box, &window) != platform::BoxAnswer::Yes) return;
  }
  m_chosen = path;
  QFileDialog::accept();
}

bool RecordingSaveDialog::ChooseFile(QWidget* owner, const QString& caption, std::string const& offered,
                                     const QStringList& filters, std::string& path, int* filterIndex,
                                     const QString& defaultSuffix) {
  RecordingSaveDialog dialog(owner, caption, offered, filters);
  if (!defaultSuffix.isEmpty()) dialog.setDefaultSuffix(defaultSuffix);
  if (dialog.exec() != QDialog::Accepted || dialog.ChosenPath().empty()) return false;
  path = dialog.ChosenPath();
  if (filterIndex) *filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
  return true;
}

}  // namespace syscore
