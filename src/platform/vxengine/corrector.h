#pragma once
#include <vector>

#include "platform/vxengine/confusionmatrix.h"

namespace Vx {

// How a speller user mends the classifier's mistakes, and what each outcome
// costs. For asked row r and output column c (the N symbols, then the
// abstention), with p the performance matrix, U the undo row, E_r the expected
// selections to enter r and E their mean (see GetESC):
//   EOM Sel     p_rc                  the selection itself
//   EOM ReSel   p_rc E_r  (c != r)    entering r again afterwards
//   EOM Undo    p_rc E_U  (c a wrong ordinary symbol)   undoing it
//   EOM PrevSel p_rU E    (c = U != r, standard only)   re-entering the symbol
//                                     an unwanted undo took back
//   EOM         their sum; each row sums to E_r, the super-tax of the row.
// Every figure is NaN when the walk never ends (see GetESC).
class ErrorCorrector {
 public:
  virtual ~ErrorCorrector();
  virtual EasyMat<double> GetEOM(const ConfusionMatrix& cm, int undoRow) const;
  virtual EasyMat<double> GetEOMSel(const ConfusionMatrix& cm, int undoRow) const;
  virtual EasyMat<double> GetEOMReSel(const ConfusionMatrix& cm, int undoRow) const;
  virtual EasyMat<double> GetEOMPrevSel(const ConfusionMatrix& cm, int undoRow) const;
  virtual EasyMat<double> GetEOMUndo(const ConfusionMatrix& cm, int undoRow) const;
  // E_r for every row (E_U for the undo row).
  virtual std::vector<double> GetSuperTaxVector(const ConfusionMatrix& cm, int undoRow) const;
  // Whether an unwanted undo takes back the previous symbol (standard) or is
  // noticed and ignored (smart).
  virtual bool UndoCancelsPrevious() const = 0;

 protected:
  enum class Part { All, Sel, ReSel, PrevSel, Undo };
  EasyMat<double> Overtime(const ConfusionMatrix& cm, int undoRow, Part part) const;
};

// Every error is undone; an unwanted undo takes back the symbol before it.
class StandardCorrector : public ErrorCorrector {
 public:
  StandardCorrector();
  ~StandardCorrector() override;
  bool UndoCancelsPrevious() const override;
};

// As the standard one, but an unwanted undo is recognised and costs only itself.
class SmartCorrector : public ErrorCorrector {
 public:
  SmartCorrector();
  ~SmartCorrector() override;
  bool UndoCancelsPrevious() const override;
};

namespace detail {
// The costs of the walk: E_U, E_r per row (NaN for rows without trials) and
// their mean E; false when the walk never ends.
struct WalkCosts {
  double undo = 0.0;
  std::vector<double> rows;
  double mean = 0.0;
};
bool SolveWalk(const ConfusionMatrix& cm, int undoRow, bool equiprobable, bool undoCancelsPrevious,
               WalkCosts& out);
// The same with the weights of the mean given, one a row; rows without
// trials or weight are left out of the mean.
bool SolveWalk(const ConfusionMatrix& cm, int undoRow, const std::vector<double>& weights,
               bool undoCancelsPrevious, WalkCosts& out);

// What the walk's costs are made of apart from the weights, so that many
// weightings of one matrix are rated cheaply: E_U, and for each row E_s =
// a_s + b_s E. A row is skipped (the undo row, no trials), usable, or ends
// the walk when it is weighted (never right, or errors without an undo row).
struct WalkTerms {
  enum Row : unsigned char { Skip, Usable, Endless };
  double undo = 0.0;
  std::vector<double> a, b;
  std::vector<Row> rows;
};
// False when the matrix has no usable shape or selecting undo never ends.
bool PrepareWalk(const ConfusionMatrix& cm, int undoRow, bool undoCancelsPrevious, WalkTerms& out);
// E for one weight a row (n of them); NaN when the walk never ends or
// nothing is weighted.
double MeanWalkCost(const WalkTerms& terms, const double* weights, std::size_t n);
}  // namespace detail

}  // namespace Vx
