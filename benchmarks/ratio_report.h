// The console report, followed by the figures that matter: each frame's cost as a ratio to
// copying one page, the allocation count and the replay runner's own share.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kelmo::bench {

class ratio_report : public benchmark::ConsoleReporter {
  public:
    explicit ratio_report(OutputOptions options) : ConsoleReporter(options) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

  private:
    struct figure {
        double cpu_ns = 0;
        bool from_median = false;
        std::map<std::string, double> counters;
    };
    std::map<std::string, figure> figures_;
};

} // namespace kelmo::bench
