#pragma once

#include "medianreporter.h"

#include <QTemporaryDir>

#include <ostream>

namespace kavrel {

class BenchHarness;

// Undo and redo through the main window: of a pixel toggle, with its
// repaints, against one durable byte write (pwrite + fdatasync), and of a
// 256 MiB Merge Block against a bare copy of the same bytes, with the
// memory the process grows by while it undoes and redoes.
class UndoBenchmarks {
public:
    // Registers the benchmarks; `harness` must outlive the run.
    explicit UndoBenchmarks(BenchHarness& harness);

    // Empty when the large image and block could be made.
    QString Error() const { return m_error; }
    void PrintSummary(std::ostream& out, const MedianReporter& results) const;

private:
    QTemporaryDir m_folder;
    QString m_error;
};

} // namespace kavrel
