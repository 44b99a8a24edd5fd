#pragma once
// Walks through every k-element subset of the indexes 0 .. n - 1 in
// lexicographic order. Only n and k are kept: the current subset lives in the
// caller's array, which starts as 0, 1, ..., k - 1 and is advanced by Next.

#include <vector>

class Combinations {
 public:
  // A k of 0 counts as 1 and an n of 0 as 2.
  Combinations(unsigned int n, unsigned int k) {
    if (k == 0) k = 1;
    if (n == 0) n = 2;
    Store(n, k);
  }

  // Takes n and k when 1 <= k <= n; otherwise keeps the previous ones and
  // returns false.
  bool Init(unsigned int n, unsigned int k) {
    if (k - 1 >= n) return false;  // unsigned: also rejects k == 0
    Store(n, k);
    return true;
  }

  // Advances the subset to the next one; false, leaving it unchanged, when it
  // already holds the last one (or holds fewer than k entries).
  bool Next(std::vector<unsigned int>& indices) const {
    if (indices.size() < m_k) return false;
    const unsigned int last = m_kMinus1;
    if (indices[last] < m_nMinus1) {
      ++indices[last];
      return true;
    }
    if (indices[last] > m_nMinus1 || m_k == 1) return false;
    // The last position is at its ceiling: find the rightmost position below
    // its own ceiling (n - k + b), raise it and restart the tail after it.
    unsigned int ceiling = m_nMinus1;
    for (unsigned int b = last; b-- > 0;) {
      ceiling = ceiling > 0 ? ceiling - 1 : 0;
      if (indices[b] != ceiling) {
        ++indices[b];
        for (unsigned int j = b + 1; j <= last; ++j) indices[j] = indices[j - 1] + 1;
        return true;
      }
    }
    return false;
  }

  unsigned int GetN() const { return m_n; }
  unsigned int GetK() const { return m_k; }

 private:
  void Store(unsigned int n, unsigned int k) {
    m_k = k;
    m_kMinus1 = k - 1;
    m_n = n;
    m_nMinus1 = n - 1;
  }

  unsigned int m_k = 1;
  unsigned int m_kMinus1 = 0;
  unsigned int m_n = 2;
  unsigned int m_nMinus1 = 1;
};
