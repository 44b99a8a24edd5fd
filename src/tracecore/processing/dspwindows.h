#pragma once
// Symmetric tapering windows for spectral work on blocks of samples. The first
// and last entries are the two ends of one period (denominator n - 1), as
// numpy's hamming, hanning and blackman. Each function resizes the vector to n
// entries and returns n; a one-point window is {1}.

#include <vector>

unsigned long long Hamming(std::vector<double>& w, unsigned long long n);
unsigned long long Hanning(std::vector<double>& w, unsigned long long n);
unsigned long long Blackman(std::vector<double>& w, unsigned long long n);
