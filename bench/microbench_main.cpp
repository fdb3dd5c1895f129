// The microbenchmarks' entry: Google Benchmark's console output, then each
// benchmark's time as a ratio to its group's baseline measured in the same
// run. A benchmark named "group/case" belongs to "group"; its baseline is the
// case whose name begins with "baseline".

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as Google Benchmark's own reporter does.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With repetitions, the median stands for the benchmark.
      bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
      bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!single && !median) continue;
      std::string name = run.run_name.str();
      double ns = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      std::size_t slash = name.rfind('/');
      std::string group = slash == std::string::npos ? name : name.substr(0, slash);
      std::string which = slash == std::string::npos ? "" : name.substr(slash + 1);
      if (!times_.contains(group)) order_.push_back(group);
      times_[group].emplace_back(which, ns);
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    bool header = false;
    for (const std::string& group : order_) {
      const auto& cases = times_[group];
      const std::pair<std::string, double>* baseline = nullptr;
      for (const auto& c : cases) {
        if (c.first.rfind("baseline", 0) == 0) baseline = &c;
      }
      if (baseline == nullptr || baseline->second <= 0) continue;
      if (!header) {
        std::printf("\nreal time as a ratio to the group's baseline, measured in the same run\n");
        header = true;
      }
      std::printf("%s  (%s: %.1f ns)\n", group.c_str(), baseline->first.c_str(), baseline->second);
      for (const auto& [which, ns] : cases) {
        if (&which == &baseline->first) continue;
        std::printf("  %-36s %12.1f ns %10.2fx\n", which.c_str(), ns, ns / baseline->second);
      }
    }
  }

 private:
  std::vector<std::string> order_;
  std::map<std::string, std::vector<std::pair<std::string, double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
