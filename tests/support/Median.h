#pragma once
// The middle value of a benchmark's timings (the upper one of an even count), and their spread.
#include <algorithm>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
inline double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The quotients a[i] / b[i] of paired timings.
inline std::vector<double> quotienten(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> q;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        q.push_back(a[i] / b[i]);
    return q;
}
