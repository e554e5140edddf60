#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kavrel {

// The console output as usual, and for every benchmark the figures the
// summary needs: the median over the repetitions (or the single run when
// there is only one) and its counters.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double Microseconds = 0; // real time: what the user waits, disk included
        double CpuMicroseconds = 0;
        std::map<std::string, double> Counters;
        bool IsMedian = false;
    };

    explicit MedianReporter(OutputOptions options);

    void ReportRuns(const std::vector<Run>& reports) override;

    // Null when the benchmark did not run or failed.
    const Result* Find(const std::string& name) const;
    double Counter(const std::string& name, const std::string& counter) const;
    const std::vector<std::string>& Failures() const { return m_failures; }

private:
    std::map<std::string, Result> m_results;
    std::vector<std::string> m_failures;
};

} // namespace kavrel
