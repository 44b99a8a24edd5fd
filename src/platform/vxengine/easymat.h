#pragma once
#include <cstddef>
#include <vector>

// A rectangular matrix kept as a sequence of rows of T.
template <typename T>
class EasyMat : public std::vector<std::vector<T>> {
 public:
  EasyMat() = default;
  EasyMat(std::size_t rows, std::size_t cols, const T& value = T())
      : std::vector<std::vector<T>>(rows, std::vector<T>(cols, value)) {}

  std::size_t GetRowCount() const { return this->size(); }
  std::size_t GetColCount() const { return this->empty() ? 0 : this->front().size(); }
  void Resize(std::size_t rows, std::size_t cols, const T& value = T()) {
    this->assign(rows, std::vector<T>(cols, value));
  }
  // True when every row has the same length.
  bool IsRectangular() const {
    for (const auto& row : *this)
      if (row.size() != GetColCount()) return false;
    return true;
  }
};
