#pragma once
// The middle value of a benchmark's timings (the upper one of an even count), and their spread.
#include <algorithm>
#include <cstdio>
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

// Prints paired start timings: each side's median and spread (in ms), the ratio of the medians and
// the spread of the ratios within a pair.
inline void paareDrucken(const char* a, const std::vector<double>& as, const char* b, const std::vector<double>& bs)
{
    const std::vector<double> r = quotienten(as, bs);
    std::printf("    %-16s median %7.1f ms (min %7.1f, max %7.1f)\n"
                "    %-16s median %7.1f ms (min %7.1f, max %7.1f)\n"
                "    ratio of the medians %.2f; ratio within a pair: median %.2f (min %.2f, max %.2f)\n",
                a, median(as), minimum(as), maximum(as), b, median(bs), minimum(bs), maximum(bs), median(as) / median(bs),
                median(r), minimum(r), maximum(r));
}
