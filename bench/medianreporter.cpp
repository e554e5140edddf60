/*
 * Records, for each benchmark function name, the time and counters of its median run, or of a
 * single iteration run until a median arrives, while passing every report on unchanged to the
 * console output. A failed run goes into the failure list and never into the results, so Find
 * returns null for it. Find and Counter only read what ReportRuns stored, so they are meant to be
 * called after the benchmarks have run.
 */
#include "medianreporter.h"

namespace kavrel {

MedianReporter::MedianReporter(OutputOptions options)
    : ConsoleReporter(options)
{
}

void MedianReporter::ReportRuns(const std::vector<Run>& reports)
{
    for (const Run& run : reports) {
        const std::string& name = run.run_name.function_name;
        if (run.error_occurred) {
            m_failures.push_back(name + ": " + run.error_message);
            continue;
        }
        // A median always overwrites the stored entry. A plain iteration run is stored only while
        // no median is held under that name, so a later single run never replaces a median.
        const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        const bool isSingle = run.run_type == Run::RT_Iteration;
        auto found = m_results.find(name);
        if (!isMedian && !(isSingle && (found == m_results.end() || !found->second.IsMedian)))
            continue;
        Result result;
        // The run's times come in its own time unit, and the multiplier is units per second. For
        // kMillisecond the multiplier is 1e3, so the factor is 1e6 / 1e3 = 1e3, and 2.5 ms becomes
        // 2500 us.
        const double toMicroseconds = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        result.Microseconds = run.GetAdjustedRealTime() * toMicroseconds;
        result.CpuMicroseconds = run.GetAdjustedCPUTime() * toMicroseconds;
        for (const auto& [counter, value] : run.counters)
            result.Counters[counter] = value.value;
        result.IsMedian = isMedian;
        m_results[name] = result;
    }
    ConsoleReporter::ReportRuns(reports);
}

const MedianReporter::Result* MedianReporter::Find(const std::string& name) const
{
    const auto found = m_results.find(name);
    return found == m_results.end() ? nullptr : &found->second;
}

double MedianReporter::Counter(const std::string& name, const std::string& counter) const
{
    const Result* result = Find(name);
    if (!result)
        return 0;
    const auto found = result->Counters.find(counter);
    return found == result->Counters.end() ? 0 : found->second;
}

} // namespace kavrel
