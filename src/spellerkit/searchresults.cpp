/*
 * Turns rated codings into a sortable read-only table and rated values into a histogram.
 * SetResults replaces the rows, sort reorders them in place, and data passes the display text on
 * to Cell. HasFigure is the one test of whether an efficiency can be shown, and the cells, the
 * sort keys and NoFigureReason all rely on it. MakeHistogram stands apart from the model and works
 * on its own copy of the values.
 */
#include "spellerkit/searchresults.h"

#include <QString>
#include <algorithm>
#include <cmath>

#include "toolkit/numbertext.h"

namespace speller {

// Symbols A, B, C with undo 1 give "A[B]C". A null entry adds no text of its own, and a negative
// undo matches no position.
std::string PermutationText(const Vx::LogicalSequence& order, int undo) {
  std::string text;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string t = order[i] ? order[i]->GetText() : std::string();
    text += static_cast<int>(i) == undo ? "[" + t + "]" : t;
  }
  return text;
}

namespace {

// Zero is ruled out along with NaN and infinity because the cost column divides by the efficiency.
bool HasFigure(double efficiency) { return std::isfinite(efficiency) && efficiency > 0; }

QString Fixed(double value, int precision, int digits) {
  return QString::fromStdString(toolkit::FloatToStrF(value, toolkit::NumberFormat::Fixed, precision, digits));
}

}  // namespace

std::string NoFigureReason(const Vx::TEncoder& encoder, double efficiency) {
  if (HasFigure(efficiency)) return {};
  if (!encoder.GetUndoSymbol())
    return encoder.GetName() +
           " has no undo symbol: an error of the matrix cannot be taken back, so the encoder has no "
           "efficiency and no selection cost.";
  return "The matrix gives " + encoder.GetName() + " no efficiency: its errors cannot be undone.";
}

SearchResultsModel::SearchResultsModel(const char* costCaption, QObject* parent)
    : QAbstractTableModel(parent), m_costCaption(costCaption) {}

int SearchResultsModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SearchResultsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

// The row is not checked here, so direct callers must pass an existing one; data checks it before
// calling.
QString SearchResultsModel::Cell(int row, int column) const {
  const SearchResult& r = m_rows[static_cast<std::size_t>(row)];
  switch (column) {
    case 0:
      return QString::fromStdString(r.name);
    case 1:
      return r.index > 0 ? QString::number(r.index) : QString("-");
    case 2:
      return QString::fromStdString(r.ssa);
    case 3:
      return QString::fromStdString(r.order);
    case 4:
      return HasFigure(r.efficiency) ? Fixed(r.efficiency, 6, 6) : QString("-");
    case 5:
      // The cost is the reciprocal of the efficiency: 0.25 is shown as a cost of 4.
      return HasFigure(r.efficiency) ? Fixed(1.0 / r.efficiency, 4, 3) : QString("-");
  }
  return {};
}

QVariant SearchResultsModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  if (role == Qt::DisplayRole) return Cell(index.row(), index.column());
  if (role == Qt::ToolTipRole && index.column() >= 4) {
    const std::string& why = m_rows[static_cast<std::size_t>(index.row())].why;
    if (!why.empty()) return QString::fromStdString(why);
  }
  if (role == Qt::TextAlignmentRole && index.column() >= 4)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

QVariant SearchResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::ToolTipRole && section == 3)
    return QString("The logical symbols in their order, the undo symbol in [ ]");
  if (role != Qt::DisplayRole) return {};
  static const char* names[] = {"Name", "Index", "SSA", "LSA", "Efficiency"};
  return section < 5 ? QVariant(names[section]) : QVariant(m_costCaption);
}

// Reorders m_rows itself, so a row number taken earlier may then mean another result. SetResults
// does not sort again: new rows stay in the order given until the next call.
void SearchResultsModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column > 5) return;
  m_sortColumn = column;
  auto key = [column](const SearchResult& a, const SearchResult& b) {
    switch (column) {
      case 0:
        return a.name < b.name;
      case 1:
        return a.index < b.index;
      case 2:
        return QString::fromStdString(a.ssa).compare(QString::fromStdString(b.ssa), Qt::CaseInsensitive) < 0;
      case 3:
        return QString::fromStdString(a.order).compare(QString::fromStdString(b.order), Qt::CaseInsensitive) <
               0;
      // Rows without a figure go last, after every rated one.
      case 4:
        return HasFigure(a.efficiency) && (!HasFigure(b.efficiency) || a.efficiency < b.efficiency);
      default:
        // Compares costs, which run against the efficiencies: 0.5 and 0.25 cost 2 and 4, so 0.5
        // comes first when ascending.
        return HasFigure(a.efficiency) &&
               (!HasFigure(b.efficiency) || 1.0 / a.efficiency < 1.0 / b.efficiency);
    }
  };
  beginResetModel();
  if (order == Qt::AscendingOrder)
    std::stable_sort(m_rows.begin(), m_rows.end(), key);
  else
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [&key](const SearchResult& a, const SearchResult& b) { return key(b, a); });
  endResetModel();
}

void SearchResultsModel::Clear() { SetResults({}); }

void SearchResultsModel::SetResults(std::vector<SearchResult> results) {
  beginResetModel();
  m_rows = std::move(results);
  endResetModel();
}

Histogram MakeHistogram(std::vector<double> values, long long iterations) {
  Histogram h;
  // NaN has no place in an ordering and would break the sort below, so values that are not finite
  // go first. They count in no statistic either.
  values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
               values.end());
  if (values.empty()) return h;
  std::sort(values.begin(), values.end());
  h.valid = true;
  h.min = values.front();
  h.max = values.back();
  // The bin count follows the iterations, not the number of values left: 1000 iterations give
  // 1000^0.4 = 15.8, cut to 15. Raising the count to at least 1 keeps negative numbers out of pow.
  int bins = static_cast<int>(std::pow(static_cast<double>(std::max(iterations, 1LL)), 0.4));
  // Equal values (or a count too small for two bins) make one bin of their own.
  if (h.max == h.min || bins < 1) bins = 1;
  h.width = (h.max - h.min) / bins;
  h.counts.assign(static_cast<std::size_t>(bins), 0);
  double sum = 0;
  for (double v : values) {
    // With equal values the width is 0 and the division must be skipped.
    int b = h.width > 0 ? static_cast<int>(std::floor((v - h.min) / h.width)) : 0;
    // The largest value lands one past the end: for 0 to 10 in two bins the width is 5 and 10 / 5
    // = 2, which is moved back to bin 1.
    b = std::clamp(b, 0, bins - 1);
    ++h.counts[static_cast<std::size_t>(b)];
    sum += v;
  }
  for (int b = 0; b < bins; ++b) h.centres.push_back(b * h.width + h.min + 0.5 * h.width);
  const double n = static_cast<double>(values.size());
  h.mean = sum / n;
  // With an even count this is the upper of the two middle values, not their mean: the third of
  // four.
  h.median = values[values.size() / 2];
  if (values.size() >= 2) {
    double ss = 0;
    for (double v : values) ss += (v - h.mean) * (v - h.mean);
    // Dividing by n - 1 gives the sample deviation, which needs two values: 1 and 3 have mean 2,
    // ss = 2 and sd = 1.41.
    h.sd = std::sqrt(ss / (n - 1));
    h.sdValid = true;
  }
  return h;
}

}  // namespace speller
